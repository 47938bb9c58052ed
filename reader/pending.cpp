// Reader operations still to be built; each answers that it cannot read the document yet.
#include "reader/reader_object.h"

namespace imbrel {

ZelResult ZEL_STDCALL CIB30Agent_IZelReader::SetStorage(IZelUnknown*) noexcept { return kZelErr_NotThisFormat; }
ZelResult ZEL_STDCALL CIB30Agent_IZelReader::GetOptions(IZelPropertyBag**) noexcept { return kZelErr_NotThisFormat; }
ZelResult ZEL_STDCALL CIB30Agent_IZelReader::CanReadFile(const void*, void*) noexcept { return kZelErr_NotThisFormat; }
ZelResult ZEL_STDCALL CIB30Agent_IZelReader::GetLayerProperties(std::int32_t, void*, IZelPropertyBag**) noexcept {
    return kZelErr_InvalidArgument;
}
ZelResult ZEL_STDCALL CIB30Agent_IZelReader::SelectLayer(IZelPropertyBag*) noexcept { return kZelErr_NotThisFormat; }

}  // namespace imbrel
