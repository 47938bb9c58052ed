// Memory the system maps for one use alone, its pages faulted in as they are first written.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hostapp {

// Owns one mapping of at least `bytes` bytes (none when the system refuses); unmapped when it goes.
class FreshPages {
public:
    FreshPages() = default;
    explicit FreshPages(std::size_t bytes);
    ~FreshPages();
    FreshPages(FreshPages&& other) noexcept;
    FreshPages& operator=(FreshPages&& other) noexcept;
    FreshPages(const FreshPages&) = delete;
    FreshPages& operator=(const FreshPages&) = delete;

    std::uint8_t* Bytes() const { return bytes_; }

private:
    std::uint8_t* bytes_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace hostapp
