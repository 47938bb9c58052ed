// The host service provider: the memory-block service by query, new factories and tables by request.
#pragma once

#include "host/zel_object_services.h"
#include "hostapp/object_life.h"

namespace hostapp {

class Host;

class ServiceProvider final : public IZelServiceProvider {
public:
    explicit ServiceProvider(Host& host);

    ZelResult ZEL_STDCALL QueryInterface(const ZelGuid* interfaceId, void** out) override;
    std::uint32_t ZEL_STDCALL AddRef() override;
    std::uint32_t ZEL_STDCALL Release() override;
    ZelResult ZEL_STDCALL CreateInstance(const ZelGuid* classId, const ZelGuid* interfaceId, void** out) override;

    const ObjectLife& Life() const { return life_; }

private:
    Host& host_;
    ObjectLife life_;
};

}  // namespace hostapp
