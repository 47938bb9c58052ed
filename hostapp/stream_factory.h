// The host's stream factory: streams on this host's storages and on file specifications.
#pragma once

#include "hostapp/host.h"

namespace hostapp {

// Opens streams for a caller that holds either a storage object or a file specification. Those two
// calls do the work; the other creating, copying and deleting calls are here because the interface
// requires them, and they answer Unsupported. The host is held by reference and must outlive the
// factory, while life_ carries the count behind AddRef and Release and tells the two working calls
// whether the factory is still usable.
class StreamFactory final : public IZelStreamFactory {
public:
    explicit StreamFactory(Host& host);
    ZelResult ZEL_STDCALL QueryInterface(const ZelGuid* interfaceId, void** out) override;
    std::uint32_t ZEL_STDCALL AddRef() override;
    std::uint32_t ZEL_STDCALL Release() override;
    ZelResult ZEL_STDCALL CreateMemoryStream(IZelByteStream** out) override;
    ZelResult ZEL_STDCALL CreateTemporaryStream(IZelByteStream** out) override;
    ZelResult ZEL_STDCALL CreateSubStream(IZelByteStream* parent, std::int32_t offset, std::int32_t length,
                                          IZelByteStream** out) override;
    ZelResult ZEL_STDCALL CreateStorage(const void* fileSpecification, IZelUnknown** out) override;
    ZelResult ZEL_STDCALL CopyStream(IZelByteStream* from, IZelByteStream* to) override;
    ZelResult ZEL_STDCALL DeleteFile(const void* fileSpecification) override;
    ZelResult ZEL_STDCALL CreateStreamOnStorage(IZelUnknown* storage, StreamFormatSpec* spec,
                                                IZelByteStream** out) override;
    ZelResult ZEL_STDCALL CreateStreamOnPath(const void* fileSpecification, IZelByteStream** out) override;

private:
    Host& host_;
    ObjectLife life_;
};

}  // namespace hostapp
