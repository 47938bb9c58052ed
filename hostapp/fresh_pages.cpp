// Mappings of fresh pages: mmap on Linux, VirtualAlloc on Windows.
#include "hostapp/fresh_pages.h"

#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace hostapp {

// Takes zero-filled pages straight from the system and gives them back when the owner goes; moving
// hands the mapping on and leaves the source empty. A size of 0 becomes 1 because the system calls
// reject an empty mapping, and a refused mapping leaves Bytes() null.
FreshPages::FreshPages(std::size_t bytes) : size_(bytes == 0 ? 1 : bytes) {
#ifdef _WIN32
    bytes_ = static_cast<std::uint8_t*>(VirtualAlloc(nullptr, size_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
#else
    void* const mapped = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    bytes_ = mapped == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(mapped);
#endif
}

FreshPages::~FreshPages() {
    if (bytes_ == nullptr) return;
#ifdef _WIN32
    // MEM_RELEASE requires a size of 0 and frees the whole reservation.
    VirtualFree(bytes_, 0, MEM_RELEASE);
#else
    munmap(bytes_, size_);
#endif
}

FreshPages::FreshPages(FreshPages&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)), size_(std::exchange(other.size_, 0)) {}

FreshPages& FreshPages::operator=(FreshPages&& other) noexcept {
    if (this != &other) {
        // Takes over the present mapping and unmaps it at the end of this block; overwriting
        // bytes_ directly would leak it.
        FreshPages gone(std::move(*this));
        bytes_ = std::exchange(other.bytes_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

}  // namespace hostapp
