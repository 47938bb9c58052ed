// The host's property-bag factory: a new empty bag per request.
#pragma once

#include "hostapp/host.h"

namespace hostapp {

class BagFactory final : public IZelPropertyBagFactory {
public:
    explicit BagFactory(Host& host);
    ZelResult ZEL_STDCALL QueryInterface(const ZelGuid* interfaceId, void** out) override;
    std::uint32_t ZEL_STDCALL AddRef() override;
    std::uint32_t ZEL_STDCALL Release() override;
    ZelResult ZEL_STDCALL CreateBag(IZelPropertyBag** out) override;

private:
    Host& host_;
    ObjectLife life_;
};

}  // namespace hostapp
