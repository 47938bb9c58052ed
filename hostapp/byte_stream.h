// What every host byte stream shares: open state, position, refusals and misuse checks.
#pragma once

#include <cstdint>

#include "hostapp/host.h"

namespace hostapp {

class ByteStream : public IZelByteStream {
public:
    // length: the bytes the stream can read; positions beyond the largest int32 are never reached.
    ByteStream(Host& host, std::int64_t length);
    virtual ~ByteStream() = default;
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;

    ZelResult ZEL_STDCALL QueryInterface(const ZelGuid* interfaceId, void** out) override;
    std::uint32_t ZEL_STDCALL AddRef() override;
    std::uint32_t ZEL_STDCALL Release() override;
    ZelResult ZEL_STDCALL Open(std::int32_t mode, std::int32_t flags) override;
    ZelResult ZEL_STDCALL Close() override;
    ZelResult ZEL_STDCALL Read(void* buffer, std::int32_t count, std::int32_t* actual) override;
    ZelResult ZEL_STDCALL Write(const void* data, std::int32_t count, std::int32_t* actual) override;
    ZelResult ZEL_STDCALL GetLength(std::int32_t* length) override;
    ZelResult ZEL_STDCALL GetPosition(std::int32_t* position) override;
    ZelResult ZEL_STDCALL SetPosition(std::int32_t position) override;

protected:
    // Copies count bytes, all within the length, from position on; fewer only on a read error.
    virtual std::int32_t CopyOut(std::int64_t position, std::uint8_t* to, std::int32_t count) = 0;
    // Gives back what the stream holds once the last reference is gone.
    virtual void LastReleased() {}

    Host& host_;

private:
    // Usable and open; otherwise the misuse is counted and the call's answer is left in result.
    bool ReadyToUse(Call call, ZelResult* result);

    ObjectLife life_;
    std::int64_t length_;
    std::int64_t position_ = 0;
    bool open_ = false;
    int closes_ = 0;
};

}  // namespace hostapp
