// The placement loops: one loop per kind of placement, chosen once per row, none branching per pixel.
#include "pixels/placement.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "pixels/row_clearing.h"
#include "pixels/wide_placement.h"

namespace imbrel {
namespace {

// One span: `count` pixels from `pixel` on, `step` bytes apart; source samples `stride` bytes apart
// (0 repeats one sample). `pixel` points at byte `offset` of the first pixel.
struct Span {
    std::uint8_t* pixel;
    std::int32_t step;
    std::int32_t offset;
    const std::uint8_t* source;
    std::int32_t stride;
    std::int32_t count;

    // The wide routines take the start of the pixel and the offset separately, while the scalar
    // loops write straight through `pixel`.
    std::uint8_t* FirstPixel() const noexcept { return pixel - offset; }
};

// The span without its first `placed` pixels.
Span After(Span s, std::int32_t placed) noexcept {
    // With a stride of 0 the source stays on its one sample. Widening to size_t keeps long spans
    // from overflowing a 32-bit product.
    s.pixel += static_cast<std::size_t>(placed) * s.step;
    s.source += static_cast<std::size_t>(placed) * s.stride;
    s.count -= placed;
    return s;
}

constexpr std::uint8_t Invert8(std::uint8_t v, bool inverted) noexcept {
    return inverted ? static_cast<std::uint8_t>(255 - v) : v;
}

template <std::int32_t N>
using Fixed = std::integral_constant<std::int32_t, N>;

// Runs write(pixel, sample) over the span. The usual pixel steps and source strides become
// constants of the loop, so that it steps without a multiply and unrolls.
template <class Write>
void EachPixel(const Span& s, Write write) noexcept {
    // `step` and `stride` arrive either as Fixed types, whose value is part of the type, or as
    // plain integers; the same loop body is instantiated for each combination.
    auto run = [&](auto step, auto stride) {
        std::uint8_t* pixel = s.pixel;
        const std::uint8_t* source = s.source;
        for (std::int32_t i = 0; i < s.count; ++i, pixel += step, source += stride) write(pixel, source);
    };
    auto withStride = [&](auto step) {
        // 0 is a fill, 1 is 8-bit samples and 2 is 16-bit ones.
        switch (s.stride) {
            case 0: run(step, Fixed<0>{}); break;
            case 1: run(step, Fixed<1>{}); break;
            case 2: run(step, Fixed<2>{}); break;
            default: run(step, s.stride); break;
        }
    };
    switch (s.step) {
        case 1: withStride(Fixed<1>{}); break;
        case 2: withStride(Fixed<2>{}); break;
        case 3: withStride(Fixed<3>{}); break;
        case 4: withStride(Fixed<4>{}); break;
        default: withStride(s.step); break;
    }
}

template <bool Inverted>
void Store8(Span s) noexcept {
    // Samples that are contiguous on both sides need no loop; inversion rules out a plain copy.
    if (!Inverted && s.step == 1 && s.stride == 1) {
        std::memcpy(s.pixel, s.source, static_cast<std::size_t>(s.count));
        return;
    }
    if (s.step == 1 && s.stride == 0) {
        std::memset(s.pixel, Invert8(s.source[0], Inverted), static_cast<std::size_t>(s.count));
        return;
    }
    // StoreWide's result is used as the number of leading pixels already done, and the scalar loop
    // finishes the rest. The other wide calls below follow the same pattern.
    s = After(s, StoreWide(s.FirstPixel(), s.step, s.offset, s.source, s.stride, s.count, Inverted));
    EachPixel(s, [](std::uint8_t* pixel, const std::uint8_t* source) { *pixel = Invert8(*source, Inverted); });
}

// A row not cleared yet, written whole: each pixel as clearing leaves it, with its sample.
template <bool Inverted>
void Store8IntoCleared(Span s, const std::uint8_t* cleared) noexcept {
    s = After(s, StoreIntoClearedWide(s.FirstPixel(), s.step, s.offset, cleared, s.source, s.stride, s.count, Inverted));
    std::uint8_t* pixel = s.FirstPixel();
    const std::uint8_t* source = s.source;
    for (std::int32_t i = 0; i < s.count; ++i, pixel += s.step, source += s.stride) {
        // `cleared` is the pattern of one pixel and is not advanced. It must be copied before the
        // sample is set, or it would overwrite it.
        std::memcpy(pixel, cleared, static_cast<std::size_t>(s.step));
        pixel[s.offset] = Invert8(*source, Inverted);
    }
}

template <bool Inverted>
void Multiply8(Span s) noexcept {
    // The existing sample is an input here, so the row must already be cleared or stored. A sample
    // of 128 scaled by 128 becomes 64, scaling by 255 changes nothing, and an inverted target
    // scales by 255 minus the source.
    s = After(s, MultiplyWide(s.FirstPixel(), s.step, s.offset, s.source, s.stride, s.count, Inverted));
    EachPixel(s, [](std::uint8_t* pixel, const std::uint8_t* source) {
        *pixel = MulDiv255(*pixel, Invert8(*source, Inverted));
    });
}

std::uint16_t Sample16(const std::uint8_t* source, bool inverted) noexcept {
    // Decoded samples come most significant byte first and Put16 writes the least significant
    // first: source bytes 0x12, 0x34 are read as 0x1234 and stored as 0x34, 0x12.
    const auto v = static_cast<std::uint16_t>(source[0] << 8 | source[1]);
    return inverted ? static_cast<std::uint16_t>(65535 - v) : v;
}

void Put16(std::uint8_t* pixel, std::uint16_t v) noexcept {
    pixel[0] = static_cast<std::uint8_t>(v);
    pixel[1] = static_cast<std::uint8_t>(v >> 8);
}

template <bool Inverted>
void Store16(Span s) noexcept {
    // Even contiguous samples go through the loop, as a plain copy would leave the bytes in the
    // wrong order.
    EachPixel(s, [](std::uint8_t* pixel, const std::uint8_t* source) { Put16(pixel, Sample16(source, Inverted)); });
}

template <bool Inverted>
void Multiply16(Span s) noexcept {
    EachPixel(s, [](std::uint8_t* pixel, const std::uint8_t* source) {
        // Read back in the order Put16 writes. For example, 32768 scaled by 32768 gives 16384.
        const auto a = static_cast<std::uint16_t>(pixel[0] | pixel[1] << 8);
        Put16(pixel, MulDiv65535(a, Sample16(source, Inverted)));
    });
}

void ExpandTable(Span s, const std::uint8_t* table) noexcept {
    EachPixel(s, [table](std::uint8_t* pixel, const std::uint8_t* source) {
        // Entries are three adjacent bytes, so index 2 reads bytes 6 to 8, and the largest index,
        // 255, ends at byte 767 of the 768.
        const std::uint8_t* entry = table + 3 * *source;
        pixel[0] = entry[0];
        pixel[1] = entry[1];
        pixel[2] = entry[2];
    });
}

void ExpandBitmap(Span s) noexcept {
    EachPixel(s, [](std::uint8_t* pixel, const std::uint8_t* source) {
        const std::uint8_t level = *source != 0 ? 255 : 0;
        pixel[0] = level;
        pixel[1] = level;
        pixel[2] = level;
    });
}

// Ink taken off `Count` colour samples, never below 0. Taking inks off one after the other gives
// max(0, 255 - the sum of the inks) from white in whatever order the channels come.
template <int Count>
void SubtractInk(Span s) noexcept {
    // `Count` also picks the wide routine: one sample for a single ink, three for black.
    s = After(s, Count == 1 ? SubtractInkWide(s.FirstPixel(), s.step, s.offset, s.source, s.stride, s.count)
                            : SubtractBlackWide(s.FirstPixel(), s.step, s.offset, s.source, s.stride, s.count));
    EachPixel(s, [](std::uint8_t* pixel, const std::uint8_t* source) {
        const std::uint8_t ink = *source;
        // Inks of 200 and 100 taken from 255 give 55 and then 0; in the other order 155 and then
        // 0.
        for (int j = 0; j < Count; ++j) pixel[j] = pixel[j] > ink ? static_cast<std::uint8_t>(pixel[j] - ink) : 0;
    });
}

// Bytes the placement writes from its offset on.
std::int32_t WrittenBytes(const PixelFrame& frame, Placement placement) noexcept {
    switch (placement) {
        case Placement::Store:
        case Placement::Multiply:
            return frame.outputSampleBytes;
        // These two bytes are counted within the staged values, not within the delivered pixel.
        case Placement::StageLab:
            return 2;
        case Placement::SubtractInk:
            return 1;
        case Placement::ExpandTable:
        case Placement::ExpandBitmap:
        case Placement::SubtractBlack:
            return 3;
        case Placement::Skip:
        case Placement::CopyBits:
            break;
    }
    // Zero makes PlaceSpan drop the span; CopyBits has been dealt with before this count is asked
    // for.
    return 0;
}

// An 8-bit store of a whole row that nothing has written yet clears it in the same pass, so the
// row is written once instead of cleared and then written again.
bool StoresWholeRow(const PixelFrame& frame, const SampleTarget& target, std::int32_t start,
                    std::int32_t count) noexcept {
    // The offset is checked here because this path bypasses the later bounds test. At a step of 1
    // the store itself covers the whole pixel, leaving nothing to combine with clearing.
    return target.placement == Placement::Store && frame.outputSampleBytes == 1 && start == 0 &&
           count == frame.columns && frame.step > 1 && target.offset >= 0 && target.offset < frame.step;
}

void PlaceSpan(const PixelFrame& frame, const SampleTarget& target, std::int32_t row, std::int32_t start,
               const std::uint8_t* source, std::int32_t stride, std::int32_t count) noexcept {
    // Rows outside the image and empty or negative spans are ignored without an error.
    if (count <= 0 || row < 0 || row >= frame.rows) return;
    // Widened before multiplying: row 50000 of 60000-byte rows starts at byte 3000000000, beyond a
    // signed 32-bit number.
    std::uint8_t* const rowStart = frame.block + static_cast<std::size_t>(row) * frame.rowBytes;
    if (frame.clearing != nullptr) {
        // A non-null result is the cleared pixel pattern and commits this call to writing the
        // entire row, so Before is not called for it. A null one falls through to ordinary
        // clearing.
        const std::uint8_t* cleared =
            StoresWholeRow(frame, target, start, count) ? frame.clearing->TakeFresh(row) : nullptr;
        if (cleared != nullptr) {
            const Span span{rowStart + target.offset, frame.step, target.offset, source, stride, count};
            target.inverted ? Store8IntoCleared<true>(span, cleared) : Store8IntoCleared<false>(span, cleared);
            return;
        }
        // This has to precede every write below, as Multiply and the ink placements work on what
        // the pixel already holds. A Skip target passes here too, before it is dropped.
        frame.clearing->Before(row);
    }
    if (target.placement == Placement::CopyBits) {
        // Copies a whole delivered row whatever `count` and `stride` say, so `source` must hold
        // `rowBytes` bytes; a span starting further right writes nothing.
        if (start == 0) std::memcpy(rowStart, source, static_cast<std::size_t>(frame.rowBytes));
        return;
    }
    const std::int32_t written = WrittenBytes(frame, target.placement);
    if (target.placement == Placement::StageLab) {
        // With 6 staged bytes a pixel, an offset of 4 fits its two bytes exactly and 5 is refused.
        if (frame.labSamples == nullptr || target.offset < 0 || target.offset + written > kStagedLabBytes) return;
        // Staged rows are packed without padding, independently of `rowBytes`: with 100 columns,
        // row 2 starts at byte 1200.
        std::uint8_t* const staged = frame.labSamples + static_cast<std::size_t>(row) * frame.columns * kStagedLabBytes;
        Store16<false>({staged + static_cast<std::size_t>(start) * kStagedLabBytes + target.offset, kStagedLabBytes,
                        target.offset, source, stride, count});
        return;
    }
    // Keeps a placement inside its own pixel. In a 4-byte pixel a three-byte expansion fits at
    // offset 0 or 1, but at 2 it would reach the next pixel and is dropped.
    if (written == 0 || target.offset < 0 || target.offset + written > frame.step) return;
    const Span span{rowStart + static_cast<std::size_t>(start) * frame.step + target.offset, frame.step, target.offset,
                    source, stride, count};
    // Only Store and Multiply have 16-bit forms; the expansions and ink placements write single
    // bytes.
    const bool wide = frame.outputSampleBytes == 2;
    switch (target.placement) {
        case Placement::Store:
            if (wide) {
                target.inverted ? Store16<true>(span) : Store16<false>(span);
            } else {
                target.inverted ? Store8<true>(span) : Store8<false>(span);
            }
            break;
        case Placement::Multiply:
            if (wide) {
                target.inverted ? Multiply16<true>(span) : Multiply16<false>(span);
            } else {
                target.inverted ? Multiply8<true>(span) : Multiply8<false>(span);
            }
            break;
        case Placement::ExpandTable:
            if (frame.colorTable != nullptr) ExpandTable(span, frame.colorTable);
            break;
        case Placement::ExpandBitmap:
            ExpandBitmap(span);
            break;
        case Placement::SubtractInk:
            SubtractInk<1>(span);
            break;
        case Placement::SubtractBlack:
            SubtractInk<3>(span);
            break;
        // These have returned by now and are listed so that the switch names every placement.
        case Placement::Skip:
        case Placement::CopyBits:
        case Placement::StageLab:
            break;
    }
}

}  // namespace

void PlaceChannelRow(const PixelFrame& frame, const SampleTarget& target, std::int32_t row,
                     const std::uint8_t* source, std::int32_t length, std::int32_t start) noexcept {
    // Cut before `start` is adjusted, so that `columns - length` below cannot be negative. With
    // 100 columns, 30 samples at column 90 are moved to column 70; a negative start becomes 0 with
    // no samples skipped.
    length = std::min(length, frame.columns);
    if (length <= 0) return;
    start = std::max(start, 0);
    if (start > frame.columns - length) start = frame.columns - length;
    PlaceSpan(frame, target, row, start, source, frame.sourceSampleBytes, length);
}

void FillSpan(const PixelFrame& frame, const SampleTarget& target, std::int32_t row, std::uint16_t value,
              std::int32_t start, std::int32_t end) noexcept {
    // Unlike a channel row, a fill is cut at both ends and not moved. An end at or before the
    // start gives a count that PlaceSpan ignores.
    start = std::max(start, 0);
    end = std::min(end, frame.columns);
    // Laid out like a decoded 16-bit sample, high byte first. The 8-bit placements read just the
    // first byte, which for v * 257 is v itself: 128 becomes 0x8080 and is read as 128.
    const std::uint8_t sample[2] = {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    PlaceSpan(frame, target, row, start, sample, 0, end - start);
}

}  // namespace imbrel
