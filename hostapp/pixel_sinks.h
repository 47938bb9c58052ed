// Pixel sinks of the stand-in host: one that records every call for tests, one that collects the image.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "hostapp/host.h"

namespace hostapp {

// Common base: reference counting, host accounting and refusals of sink calls.
class SinkBase : public IZelPixelSink {
public:
    explicit SinkBase(Host& host);
    virtual ~SinkBase();
    ZelResult ZEL_STDCALL QueryInterface(const ZelGuid* interfaceId, void** out) override;
    std::uint32_t ZEL_STDCALL AddRef() override;
    std::uint32_t ZEL_STDCALL Release() override;
    ZelResult ZEL_STDCALL SetProgress(std::int32_t done, std::int32_t total) override;
    ZelResult ZEL_STDCALL Abort() override;

    std::uint32_t References() const { return life_.References(); }

protected:
    // 0 when the call may go on; otherwise the answer: a refusal, or a call on a released sink.
    ZelResult Admit(Call call);

    Host& host_;

private:
    ObjectLife life_;
};

struct SinkEvent {
    Call call = Call::BeginImage;
    std::int32_t layoutCode = 0;               // BeginImage
    std::int32_t constants[3] = {0, 0, 0};     // BeginImage's 1, 0, 1
    AlphaDescription alpha{};                  // BeginImage, as received
    PixelDescription pixels{};                 // BeginImage and SetPixelDescription, as received
    std::int32_t row = 0;                      // PutRow
    std::vector<std::uint8_t> rowData;         // PutRow: rowBytes bytes copied from the address
    ZelResult answer = 0;                      // what the sink answered
};

// Records every call; can rewrite targetKind in BeginImage and answer any call with any code.
class RecordingSink final : public SinkBase {
public:
    explicit RecordingSink(Host& host);
    ZelResult ZEL_STDCALL BeginImage(std::int32_t layoutCode, AlphaDescription* alpha, std::int32_t one,
                                     PixelDescription* pixels, std::int32_t zero, std::int32_t alsoOne,
                                     std::int32_t* out) override;
    ZelResult ZEL_STDCALL SetPixelDescription(PixelDescription* pixels) override;
    ZelResult ZEL_STDCALL PutRow(std::int32_t row, const void* address, std::int32_t rowBytes) override;
    ZelResult ZEL_STDCALL EndImage() override;

    // The targetKind written in BeginImage, if any.
    std::optional<std::int32_t> targetKind;
    // Answer the n-th call (1-based) of a kind with a code; other calls answer 0.
    void AnswerAt(Call call, std::uint64_t n, ZelResult answer);

    const std::vector<SinkEvent>& Events() const { return events_; }
    std::vector<const SinkEvent*> EventsOf(Call call) const;
    // The rows delivered, one after the other.
    std::vector<std::uint8_t> Pixels() const;

private:
    ZelResult Answer(SinkEvent event);
    std::vector<SinkEvent> events_;
    std::map<Call, std::map<std::uint64_t, ZelResult>> answers_;
    std::map<Call, std::uint64_t> counts_;
};

// The image a CollectingSink received.
struct CollectedImage {
    PixelDescription pixels{};  // as SetPixelDescription gave it
    AlphaDescription alpha{};   // as BeginImage left it
    std::int32_t layoutCode = 0;
    std::vector<std::uint8_t> bytes;  // rows × rowBytes
    std::int32_t rowsReceived = 0;
    bool ended = false;
};

// Collects the delivered image into memory; asks for a target kind when told to. Calls out of the
// protocol's order (rows before the description, rows out of order or of another size) are refused.
class CollectingSink final : public SinkBase {
public:
    explicit CollectingSink(Host& host);
    ZelResult ZEL_STDCALL BeginImage(std::int32_t layoutCode, AlphaDescription* alpha, std::int32_t one,
                                     PixelDescription* pixels, std::int32_t zero, std::int32_t alsoOne,
                                     std::int32_t* out) override;
    ZelResult ZEL_STDCALL SetPixelDescription(PixelDescription* pixels) override;
    ZelResult ZEL_STDCALL PutRow(std::int32_t row, const void* address, std::int32_t rowBytes) override;
    ZelResult ZEL_STDCALL EndImage() override;

    std::optional<std::int32_t> targetKind;
    const CollectedImage& Image() const { return image_; }

private:
    CollectedImage image_;
    bool begun_ = false;
    bool described_ = false;
};

}  // namespace hostapp
