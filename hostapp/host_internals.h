// The host's own objects behind Host::Inner(), and helpers shared by the service implementations.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hostapp/allocator.h"
#include "hostapp/host.h"
#include "hostapp/memory_blocks.h"
#include "hostapp/service_provider.h"

namespace hostapp {

using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;
using SharedPieces = std::shared_ptr<const HeldPieces>;

struct Host::Internals {
    explicit Internals(Host& host);

    // A new transient object. Its memory stays with the host after the last Release, so that
    // calls through a stale reference are counted instead of touching freed memory.
    template <class T, class... Args>
    T* Make(Args&&... args) {
        auto object = std::make_shared<T>(std::forward<Args>(args)...);
        T* made = object.get();
        kept.push_back(std::move(object));
        return made;
    }

    ServiceProvider provider;
    HostAllocator allocator;
    HostMemoryBlocks blocks;
    Registry registry;
    std::vector<std::unique_ptr<HostInstance>> instances;
    std::map<std::string, SharedBytes> memoryFiles;
    std::vector<std::shared_ptr<void>> kept;  // last, so it goes first: nothing in it outlives the rest
};

// Counts a call of a slot the plug-in is not expected to use.
ZelResult Unsupported(Host& host);
// Counts a misuse and answers kZelErr_InvalidArgument.
ZelResult Misused(Host& host);
// QueryInterface of a host object that answers for IZelUnknown and for its own interface id.
ZelResult QueryOwn(Host& host, IZelUnknown* self, const ZelGuid& own, const ZelGuid* asked, void** out);

}  // namespace hostapp
