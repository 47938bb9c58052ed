// Storages of this host and the streams they open.
#include "hostapp/storages.h"

#include "hostapp/file_stream.h"
#include "hostapp/memory_stream.h"
#include "hostapp/sparse_stream.h"

namespace hostapp {

// Each storage holds a source of bytes and opens streams on it through NewStream. The memory and
// sparse storages pass their shared pointer on, so their streams use the same bytes, not a copy;
// the file storage passes a path. Identity and reference counting sit in the Storage base.
Storage::Storage(Host& host) : host_(host), life_(host, ObjectLife::Kind::Transient) {}

ZelResult ZEL_STDCALL Storage::QueryInterface(const ZelGuid* interfaceId, void** out) {
    return QueryOwn(host_, this, kHostStorageId, interfaceId, out);
}

std::uint32_t ZEL_STDCALL Storage::AddRef() { return life_.AddRef(); }
std::uint32_t ZEL_STDCALL Storage::Release() { return life_.Release(); }

MemoryStorage::MemoryStorage(Host& host, SharedBytes bytes) : Storage(host), bytes_(std::move(bytes)) {}

ZelResult MemoryStorage::NewStream(IZelByteStream** out) {
    *out = host_.Inner().Make<MemoryStream>(host_, bytes_);
    return kZelOk;
}

SparseStorage::SparseStorage(Host& host, SharedPieces pieces, std::int64_t length)
    : Storage(host), pieces_(std::move(pieces)), length_(length) {}

ZelResult SparseStorage::NewStream(IZelByteStream** out) {
    *out = host_.Inner().Make<SparseStream>(host_, pieces_, length_);
    return kZelOk;
}

FileStorage::FileStorage(Host& host, std::string path) : Storage(host), path_(std::move(path)) {}

ZelResult FileStorage::NewStream(IZelByteStream** out) {
    *out = FileStream::Create(host_, path_);
    // The file is looked for at each call, so a storage can exist for a path that cannot be
    // opened.
    return *out != nullptr ? kZelOk : kNoSuchFile;
}

}  // namespace hostapp
