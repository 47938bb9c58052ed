// Property bags made through the host's factory, filled value by value.
#include "reader/property_bags.h"

#include "reader/host_objects.h"

namespace imbrel {

// Gets the host's property-bag factory, has it make one bag and releases the factory whether or
// not that worked. PutValues then fills such a bag in array order. Values put before a failure
// stay in the bag, so the caller decides whether to release it.
ZelResult CreatePropertyBag(IZelServiceProvider* services, IZelPropertyBag** bag) noexcept {
    *bag = nullptr;
    void* factory = nullptr;
    ZelResult result =
        services->CreateInstance(&zel_id::kHostServicesClass, &zel_id::kPropertyBagFactory, &factory);
    // CreateBag's result replaces the factory's, so the cleanup below covers a failure of either
    // step.
    if (result == 0) result = static_cast<IZelPropertyBagFactory*>(factory)->CreateBag(bag);
    ReleaseHostObject<IZelPropertyBagFactory>(factory);
    if (result != 0 && *bag != nullptr) {
        (*bag)->Release();
        *bag = nullptr;
    }
    return result;
}

ZelResult PutValues(IZelPropertyBag* bag, const BagEntry* values, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i) {
        const ZelResult result = bag->PutValue(values[i].type, values[i].data, values[i].size, values[i].key);
        if (result != 0) return result;
    }
    return 0;
}

}  // namespace imbrel
