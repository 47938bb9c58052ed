// The host's movable memory blocks and their accounting.
#include "hostapp/memory_blocks.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "hostapp/host_internals.h"

namespace hostapp {
namespace {

// Blocks this large come from pages of their own when the host hands out fresh blocks.
constexpr std::size_t kFreshBlockBytes = 1 << 20;

}  // namespace

// The permanent kind starts the count at 1, the host's own reference, so balanced AddRef and
// Release calls from a plug-in bring it back to 1.
HostMemoryBlocks::HostMemoryBlocks(Host& host) : host_(host), life_(host, ObjectLife::Kind::Permanent) {}

ZelResult ZEL_STDCALL HostMemoryBlocks::QueryInterface(const ZelGuid* interfaceId, void** out) {
    return QueryOwn(host_, this, zel_id::kMemoryBlocks, interfaceId, out);
}

std::uint32_t ZEL_STDCALL HostMemoryBlocks::AddRef() { return life_.AddRef(); }
std::uint32_t ZEL_STDCALL HostMemoryBlocks::Release() { return life_.Release(); }

// Answers 0 for every refusal, which no block can have as its handle because handles start at 1.
// The request is counted before any check, so refused requests show in the accounting too.
ZelBlock ZEL_STDCALL HostMemoryBlocks::AllocateBlock(std::int32_t size) {
    Accounting& counts = host_.Counts();
    ++counts.blocksRequested;
    counts.largestBlockRequested = std::max<std::int64_t>(counts.largestBlockRequested, size);
    if (host_.Faults().ShouldRefuse(Call::AllocateBlock)) return 0;
    if (size < 0) return 0;
    const std::int64_t limit = host_.BlockLimit();
    // A limit of 0 or less means no limit. With a limit of 1000 and 900 bytes live, a request for
    // 100 passes and one for 101 is refused.
    if (limit > 0 && counts.liveBlockBytes + size > limit) return 0;
    // Handles are never reused, so a stale handle can never reach a newer block.
    if (lastHandle_ == std::numeric_limits<ZelBlock>::max()) return 0;
    // A machine out of memory refuses the block, as a real host does: nothing may be thrown
    // through the plug-in.
    const auto bytes = static_cast<std::size_t>(std::max(size, 1));
    Block made;
    if (host_.FreshBlocks() && bytes >= kFreshBlockBytes) {
        made.pages = FreshPages(bytes);
        made.bytes = made.pages.Bytes();
    } else {
        made.heap.reset(new (std::nothrow) std::uint8_t[bytes]);
        made.bytes = made.heap.get();
    }
    // Covers both sources: neither the heap nor the mapped pages gave an address.
    if (made.bytes == nullptr) return 0;
    // Fills the allocated length, so the single byte behind a block of size 0 gets the pattern
    // too. Without a pattern, heap bytes are left uninitialised.
    if (const auto fill = host_.BlockFill()) std::memset(made.bytes, *fill, bytes);
    made.size = size;
    const ZelBlock handle = lastHandle_ + 1;
    try {
        live_.emplace(handle, std::move(made));
    } catch (const std::bad_alloc&) {
        // Nothing has been counted yet and lastHandle_ has not moved, so the totals still match
        // the map; the storage goes with the local block.
        return 0;
    }
    lastHandle_ = handle;
    ++counts.liveBlocks;
    counts.liveBlockBytes += size;
    counts.peakBlockBytes = std::max(counts.peakBlockBytes, counts.liveBlockBytes);
    return handle;
}

HostMemoryBlocks::Block* HostMemoryBlocks::Find(ZelBlock block) {
    auto found = live_.find(block);
    if (found != live_.end()) return &found->second;
    ++host_.Counts().misuse;
    return nullptr;
}

// A second free of the same handle finds nothing and counts as misuse. The size and lock state
// must be read before the erase, which destroys the block that found points to.
ZelResult ZEL_STDCALL HostMemoryBlocks::FreeBlock(ZelBlock block) {
    Block* found = Find(block);
    if (found == nullptr) return kZelErr_InvalidArgument;
    Accounting& counts = host_.Counts();
    // lockedBlocks counts blocks, not locks, so a block freed with three locks held takes off one.
    if (found->locks > 0) --counts.lockedBlocks;
    --counts.liveBlocks;
    counts.liveBlockBytes -= found->size;
    live_.erase(block);
    return kZelOk;
}

// Locks nest: two locks make locks 2 but raise lockedBlocks once, and only the second unlock
// lowers it. The address stays the same until FreeBlock, whatever the lock count.
void* ZEL_STDCALL HostMemoryBlocks::LockBlock(ZelBlock block) {
    if (host_.Faults().ShouldRefuse(Call::LockBlock)) return nullptr;
    Block* found = Find(block);
    if (found == nullptr) return nullptr;
    if (found->locks++ == 0) ++host_.Counts().lockedBlocks;
    return found->bytes;
}

ZelResult ZEL_STDCALL HostMemoryBlocks::UnlockBlock(ZelBlock block) {
    Block* found = Find(block);
    if (found == nullptr) return kZelErr_InvalidArgument;
    // Stops the count from going below zero, which would upset the first-lock test in LockBlock.
    if (found->locks == 0) return Misused(host_);
    if (--found->locks == 0) --host_.Counts().lockedBlocks;
    return kZelOk;
}

ZelResult ZEL_STDCALL HostMemoryBlocks::ResizeBlock(ZelBlock, std::int32_t) { return Unsupported(host_); }

std::int32_t ZEL_STDCALL HostMemoryBlocks::BlockSize(ZelBlock) {
    Unsupported(host_);
    return 0;
}

ZelBlock ZEL_STDCALL HostMemoryBlocks::DuplicateBlock(ZelBlock) {
    Unsupported(host_);
    return 0;
}

}  // namespace hostapp
