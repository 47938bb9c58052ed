// The host's format table: knows the one format name of the plug-in.
#pragma once

#include "hostapp/host.h"

namespace hostapp {

class FormatTable final : public IZelFormatTable {
public:
    explicit FormatTable(Host& host);
    ZelResult ZEL_STDCALL QueryInterface(const ZelGuid* interfaceId, void** out) override;
    std::uint32_t ZEL_STDCALL AddRef() override;
    std::uint32_t ZEL_STDCALL Release() override;
    ZelResult ZEL_STDCALL LookUpFormat(const char* name, StreamFormatSpec* spec) override;

private:
    Host& host_;
    ObjectLife life_;
};

}  // namespace hostapp
