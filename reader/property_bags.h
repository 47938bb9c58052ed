// New property bags from the host's factory, and putting a list of values into one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/zel_object_services.h"

namespace imbrel {

// One value to put: the bag copies it during the call.
struct BagEntry {
    std::int32_t type;
    const void* data;
    std::int32_t size;
    const char* key;
};

// A new bag through the host's property-bag factory. *bag is written; on failure it is none
// (a bag the host left there is released) and the host's result is returned.
ZelResult CreatePropertyBag(IZelServiceProvider* services, IZelPropertyBag** bag) noexcept;

// Puts the values in order; the first failure ends it and is returned.
ZelResult PutValues(IZelPropertyBag* bag, const BagEntry* values, std::size_t count) noexcept;

}  // namespace imbrel
