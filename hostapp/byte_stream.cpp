// The shared behaviour of host byte streams.
#include "hostapp/byte_stream.h"

#include <algorithm>

#include "hostapp/host_internals.h"

namespace hostapp {

// Carries the state that host streams share: references, the open flag, the position and the
// number of closes. A subclass supplies the bytes through CopyOut and gives up its resources in
// LastReleased. Open has to come before Read, GetPosition and SetPosition, which all pass through
// ReadyToUse first. The last Release checks that the stream was closed exactly once.
ByteStream::ByteStream(Host& host, std::int64_t length)
    : host_(host), life_(host, ObjectLife::Kind::Transient), length_(std::min(length, kStreamReach)) {}

ZelResult ZEL_STDCALL ByteStream::QueryInterface(const ZelGuid* interfaceId, void** out) {
    // Streams have no published interface id; they answer for IZelUnknown only.
    return QueryOwn(host_, this, zel_id::kUnknown, interfaceId, out);
}

std::uint32_t ZEL_STDCALL ByteStream::AddRef() { return life_.AddRef(); }

std::uint32_t ZEL_STDCALL ByteStream::Release() {
    // Taken before the count drops, so that one more Release on an ended stream does not run the
    // close check and LastReleased again.
    const bool wasLive = !life_.Ended();
    const std::uint32_t count = life_.Release();
    if (!wasLive || count != 0) return count;
    if (closes_ != 1) ++host_.Counts().streamsNotClosedOnce;
    LastReleased();
    return count;
}

bool ByteStream::ReadyToUse(Call call, ZelResult* result) {
    if (!life_.Usable()) {
        *result = kZelErr_InvalidArgument;
        return false;
    }
    // The plan is asked before the open check: a refused call on a closed stream answers kRefused
    // and is not counted as misuse here.
    if (host_.Faults().ShouldRefuse(call)) {
        *result = kRefused;
        return false;
    }
    if (!open_) {
        *result = Misused(host_);
        return false;
    }
    return true;
}

ZelResult ZEL_STDCALL ByteStream::Open(std::int32_t, std::int32_t) {
    if (!life_.Usable()) return kZelErr_InvalidArgument;
    if (host_.Faults().ShouldRefuse(Call::Open)) return kRefused;
    if (open_) return Misused(host_);
    open_ = true;
    position_ = 0;
    ++host_.Counts().openStreams;
    return kZelOk;
}

ZelResult ZEL_STDCALL ByteStream::Close() {
    if (!life_.Usable()) return kZelErr_InvalidArgument;
    // Counted ahead of the open check, so a second Close still answers kZelOk but leaves closes_
    // at 2, which the last Release notes.
    ++closes_;
    // A stream whose Open failed may hold what a partly successful open took: it is closed too.
    if (!open_) return kZelOk;
    open_ = false;
    --host_.Counts().openStreams;
    return kZelOk;
}

ZelResult ZEL_STDCALL ByteStream::Read(void* buffer, std::int32_t count, std::int32_t* actual) {
    ZelResult result = kZelOk;
    if (!ReadyToUse(Call::Read, &result)) return result;
    // The sum is taken in 64 bits and cannot wrap: position 0x7FFFFFFF with count 1 gives
    // 0x80000000, which is past the reach. A null buffer is accepted when count is 0.
    if (count < 0 || (count > 0 && buffer == nullptr) || position_ + count > kStreamReach) return Misused(host_);
    // SetPosition accepts positions past the length. With length 100 and position 120 the
    // difference is -20, which becomes 0 here, so nothing is copied.
    const std::int64_t available = std::max<std::int64_t>(length_ - position_, 0);
    const auto wanted = static_cast<std::int32_t>(std::min<std::int64_t>(count, available));
    const std::int32_t copied = wanted > 0 ? CopyOut(position_, static_cast<std::uint8_t*>(buffer), wanted) : 0;
    position_ += copied;
    if (actual != nullptr) *actual = copied;
    // A short read keeps what it got: with length 100, position 90 and count 30, ten bytes are
    // delivered, the position moves to 100, actual is 10 and the answer is kZelErr_ReadFailed.
    return copied == count ? kZelOk : kZelErr_ReadFailed;
}

ZelResult ZEL_STDCALL ByteStream::GetPosition(std::int32_t* position) {
    ZelResult result = kZelOk;
    if (!ReadyToUse(Call::GetPosition, &result)) return result;
    if (position == nullptr) return Misused(host_);
    // Reads stop at the length, which never exceeds the largest int32.
    *position = static_cast<std::int32_t>(position_);
    return kZelOk;
}

ZelResult ZEL_STDCALL ByteStream::SetPosition(std::int32_t position) {
    ZelResult result = kZelOk;
    if (!ReadyToUse(Call::SetPosition, &result)) return result;
    if (position < 0) return Misused(host_);
    position_ = position;
    return kZelOk;
}

ZelResult ZEL_STDCALL ByteStream::Write(const void*, std::int32_t, std::int32_t*) { return Unsupported(host_); }
ZelResult ZEL_STDCALL ByteStream::GetLength(std::int32_t*) { return Unsupported(host_); }

}  // namespace hostapp
