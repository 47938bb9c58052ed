// A pixel sink that records every call it accepts, with copies of what it was given.
#include "hostapp/host_internals.h"
#include "hostapp/pixel_sinks.h"

namespace hostapp {

// Keeps a copy of each accepted sink call and answers it with success or a code planned
// beforehand. A call first passes the base class's Admit and then an argument check; whatever
// fails either leaves no event and does not advance the call numbers. The rest is copied into an
// event and handed to Answer, which numbers it within its kind, picks the code and stores both.
// The order of calls is not checked.
RecordingSink::RecordingSink(Host& host) : SinkBase(host) {}

// Numbers count accepted calls of that kind from the sink's creation, so a plan must be made
// before its call arrives. Planning the same call again replaces the code.
void RecordingSink::AnswerAt(Call call, std::uint64_t n, ZelResult answer) { answers_[call][n] = answer; }

ZelResult RecordingSink::Answer(SinkEvent event) {
    // With a code planned for PutRow 2, the first row gets n = 1 and kZelOk, the second n = 2 and
    // the code; both are recorded.
    const std::uint64_t n = ++counts_[event.call];
    const auto& planned = answers_[event.call];
    auto found = planned.find(n);
    event.answer = found == planned.end() ? kZelOk : found->second;
    events_.push_back(std::move(event));
    return events_.back().answer;
}

ZelResult ZEL_STDCALL RecordingSink::BeginImage(std::int32_t layoutCode, AlphaDescription* alpha, std::int32_t one,
                                                PixelDescription* pixels, std::int32_t zero, std::int32_t alsoOne,
                                                std::int32_t*) {
    if (const ZelResult admitted = Admit(Call::BeginImage); admitted != kZelOk) return admitted;
    if (alpha == nullptr || pixels == nullptr) return Misused(host_);
    SinkEvent event;
    event.call = Call::BeginImage;
    event.layoutCode = layoutCode;
    event.constants[0] = one;
    event.constants[1] = zero;
    event.constants[2] = alsoOne;
    event.alpha = *alpha;
    event.pixels = *pixels;
    // Written after the copy above, so the event keeps the value the caller sent. The caller sees
    // the change even when a failure code is planned.
    if (targetKind) alpha->targetKind = *targetKind;
    return Answer(std::move(event));
}

ZelResult ZEL_STDCALL RecordingSink::SetPixelDescription(PixelDescription* pixels) {
    if (const ZelResult admitted = Admit(Call::SetPixelDescription); admitted != kZelOk) return admitted;
    if (pixels == nullptr) return Misused(host_);
    SinkEvent event;
    event.call = Call::SetPixelDescription;
    event.pixels = *pixels;
    return Answer(std::move(event));
}

ZelResult ZEL_STDCALL RecordingSink::PutRow(std::int32_t row, const void* address, std::int32_t rowBytes) {
    if (const ZelResult admitted = Admit(Call::PutRow); admitted != kZelOk) return admitted;
    // An empty row may come with a null address; it is recorded with no data.
    if (rowBytes < 0 || (rowBytes > 0 && address == nullptr)) return Misused(host_);
    SinkEvent event;
    event.call = Call::PutRow;
    event.row = row;
    const auto* bytes = static_cast<const std::uint8_t*>(address);
    event.rowData.assign(bytes, bytes + rowBytes);
    return Answer(std::move(event));
}

ZelResult ZEL_STDCALL RecordingSink::EndImage() {
    if (const ZelResult admitted = Admit(Call::EndImage); admitted != kZelOk) return admitted;
    SinkEvent event;
    event.call = Call::EndImage;
    return Answer(std::move(event));
}

// The pointers lead into events_, so the next recorded call may invalidate them.
std::vector<const SinkEvent*> RecordingSink::EventsOf(Call call) const {
    std::vector<const SinkEvent*> found;
    for (const SinkEvent& event : events_) {
        if (event.call == call) found.push_back(&event);
    }
    return found;
}

// Joins rows in order of arrival, not by row number, and includes rows that were answered with a
// failure code.
std::vector<std::uint8_t> RecordingSink::Pixels() const {
    std::vector<std::uint8_t> pixels;
    for (const SinkEvent* row : EventsOf(Call::PutRow)) pixels.insert(pixels.end(), row->rowData.begin(), row->rowData.end());
    return pixels;
}

}  // namespace hostapp
