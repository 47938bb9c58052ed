// The host's stream factory.
#include "hostapp/stream_factory.h"

#include <cstring>

#include "hostapp/file_stream.h"
#include "hostapp/memory_stream.h"
#include "hostapp/storages.h"

namespace hostapp {

// Turns a storage or a file specification into a byte stream. Both creating calls check that the
// factory is still usable, then null *out, then let the fault plan refuse, and only then look at
// their other arguments. A storage makes its own stream; a path is looked up among the host's
// memory files first and on disk after that.
StreamFactory::StreamFactory(Host& host) : host_(host), life_(host, ObjectLife::Kind::Transient) {}

ZelResult ZEL_STDCALL StreamFactory::QueryInterface(const ZelGuid* interfaceId, void** out) {
    return QueryOwn(host_, this, zel_id::kStreamFactory, interfaceId, out);
}

std::uint32_t ZEL_STDCALL StreamFactory::AddRef() { return life_.AddRef(); }
std::uint32_t ZEL_STDCALL StreamFactory::Release() { return life_.Release(); }

ZelResult ZEL_STDCALL StreamFactory::CreateStreamOnStorage(IZelUnknown* storage, StreamFormatSpec* spec,
                                                           IZelByteStream** out) {
    if (!life_.Usable()) return kZelErr_InvalidArgument;
    if (out == nullptr) return Misused(host_);
    *out = nullptr;
    if (host_.Faults().ShouldRefuse(Call::CreateStream)) return kRefused;
    if (storage == nullptr || spec == nullptr) return Misused(host_);
    // The spec is noted before the storage is examined, so it is recorded even when the storage is
    // then turned down.
    host_.NoteStreamSpec(*spec);
    // Only this host's own storages can be opened; anything else was not handed out by it.
    void* found = nullptr;
    if (storage->QueryInterface(&kHostStorageId, &found) != kZelOk) return Misused(host_);
    auto* ours = static_cast<Storage*>(static_cast<IZelUnknown*>(found));
    // Storages of another host answer the same private id, so the owner is compared as well.
    const ZelResult result = &ours->Owner() == &host_ ? ours->NewStream(out) : Misused(host_);
    // Gives back the reference QueryInterface added, whichever branch was taken.
    ours->Release();
    return result;
}

ZelResult ZEL_STDCALL StreamFactory::CreateStreamOnPath(const void* fileSpecification, IZelByteStream** out) {
    if (!life_.Usable()) return kZelErr_InvalidArgument;
    if (out == nullptr) return Misused(host_);
    *out = nullptr;
    if (host_.Faults().ShouldRefuse(Call::CreateStream)) return kRefused;
    const auto* spec = static_cast<const FileSpecification*>(fileSpecification);
    // The null test must come first. The terminator must be found inside the array, because the
    // std::string below reads up to the first zero byte.
    if (spec == nullptr || spec->signature != kFileSpecificationSignature ||
        std::memchr(spec->path, 0, sizeof spec->path) == nullptr) {
        return Misused(host_);
    }
    const std::string path = spec->path;
    const auto& memoryFiles = host_.Inner().memoryFiles;
    // A memory file hides a disk file of the same path.
    if (auto file = memoryFiles.find(path); file != memoryFiles.end()) {
        *out = host_.Inner().Make<MemoryStream>(host_, file->second);
        return kZelOk;
    }
    *out = FileStream::Create(host_, path);
    return *out != nullptr ? kZelOk : kNoSuchFile;
}

ZelResult ZEL_STDCALL StreamFactory::CreateMemoryStream(IZelByteStream**) { return Unsupported(host_); }
ZelResult ZEL_STDCALL StreamFactory::CreateTemporaryStream(IZelByteStream**) { return Unsupported(host_); }
ZelResult ZEL_STDCALL StreamFactory::CreateSubStream(IZelByteStream*, std::int32_t, std::int32_t, IZelByteStream**) {
    return Unsupported(host_);
}
ZelResult ZEL_STDCALL StreamFactory::CreateStorage(const void*, IZelUnknown**) { return Unsupported(host_); }
ZelResult ZEL_STDCALL StreamFactory::CopyStream(IZelByteStream*, IZelByteStream*) { return Unsupported(host_); }
ZelResult ZEL_STDCALL StreamFactory::DeleteFile(const void*) { return Unsupported(host_); }

}  // namespace hostapp
