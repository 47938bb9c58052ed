// Storages of this host: over bytes in memory, over pieces of bytes, and over a file; the stream
// factory opens streams on them.
#pragma once

#include <string>

#include "hostapp/host_internals.h"

namespace hostapp {

// Private to this host: QueryInterface with it yields the Storage itself, with a reference.
constexpr ZelGuid kHostStorageId = {0x6D1E5A70, 0x2C4B, 0x4F1D, {0x9A, 0x3E, 0x51, 0x7C, 0x80, 0x22, 0x4B, 0x19}};

class Storage : public IZelUnknown {
public:
    explicit Storage(Host& host);
    virtual ~Storage() = default;
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    ZelResult ZEL_STDCALL QueryInterface(const ZelGuid* interfaceId, void** out) override;
    std::uint32_t ZEL_STDCALL AddRef() override;
    std::uint32_t ZEL_STDCALL Release() override;

    // A new stream over the storage's bytes, with one reference for the caller.
    virtual ZelResult NewStream(IZelByteStream** out) = 0;
    Host& Owner() const { return host_; }

protected:
    Host& host_;

private:
    ObjectLife life_;
};

class MemoryStorage final : public Storage {
public:
    MemoryStorage(Host& host, SharedBytes bytes);
    ZelResult NewStream(IZelByteStream** out) override;

private:
    SharedBytes bytes_;
};

class SparseStorage final : public Storage {
public:
    SparseStorage(Host& host, SharedPieces pieces, std::int64_t length);
    ZelResult NewStream(IZelByteStream** out) override;

private:
    SharedPieces pieces_;
    std::int64_t length_;
};

class FileStorage final : public Storage {
public:
    FileStorage(Host& host, std::string path);
    ZelResult NewStream(IZelByteStream** out) override;

private:
    std::string path_;
};

}  // namespace hostapp
