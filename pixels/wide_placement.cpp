// Sixteen pixels at a time: the samples are shuffled into their bytes of the pixels and blended
// with the bytes already there, so a round costs `step` wide stores instead of sixteen byte stores.
#include "pixels/wide_placement.h"

#if defined(__i386__) || defined(__x86_64__)
#define IMBREL_WIDE_PLACEMENT 1
#include <tmmintrin.h>

#include <array>
#endif

namespace imbrel {

#if IMBREL_WIDE_PLACEMENT
namespace {

constexpr std::int32_t kRound = 16;     // pixels per round
constexpr std::uint8_t kNothing = 0x80;  // a shuffle index that gives 0

// For the `step` vectors of one round: which source sample each byte takes (kNothing for none),
// and the bytes taken.
struct Pattern {
    std::uint8_t index[4][16];
    std::uint8_t taken[4][16];
};

// Bytes `first` to `last` of each pixel take the pixel's sample.
constexpr Pattern BytesPattern(std::int32_t step, std::int32_t first, std::int32_t last) {
    Pattern p{};
    for (std::int32_t byte = 0; byte < step * kRound; ++byte) {
        const bool taken = byte % step >= first && byte % step <= last;
        p.index[byte / 16][byte % 16] = taken ? static_cast<std::uint8_t>(byte / step) : kNothing;
        p.taken[byte / 16][byte % 16] = taken ? 0xFF : 0;
    }
    return p;
}

// The patterns of every byte of a pixel of `step` bytes.
constexpr std::array<Pattern, 4> SamplePatterns(std::int32_t step) {
    std::array<Pattern, 4> patterns{};
    for (std::int32_t offset = 0; offset < step; ++offset) patterns[offset] = BytesPattern(step, offset, offset);
    return patterns;
}

constexpr std::array<Pattern, 4> kSamples[] = {SamplePatterns(2), SamplePatterns(3), SamplePatterns(4)};

// The colour bytes 0 to 2.
constexpr Pattern kColours3 = BytesPattern(3, 0, 2);
constexpr Pattern kColours4 = BytesPattern(4, 0, 2);

bool HasShuffles() noexcept {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return has;
}

// Rounds take samples one or two bytes apart, or one sample repeated, on processors with shuffles.
bool RoundsTake(std::int32_t stride) noexcept { return stride >= 0 && stride <= 2 && HasShuffles(); }

// The pattern of a sample at `offset`, or none when rounds cannot place it.
const Pattern* SamplePatternFor(std::int32_t step, std::int32_t offset, std::int32_t stride) noexcept {
    if (step < 2 || step > 4 || offset < 0 || offset >= step || !RoundsTake(stride)) return nullptr;
    return &kSamples[step - 2][offset];
}

#define IMBREL_SHUFFLES __attribute__((target("ssse3")))

IMBREL_SHUFFLES inline __m128i Load(const std::uint8_t* bytes) noexcept {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

IMBREL_SHUFFLES inline void Save(std::uint8_t* bytes, __m128i v) noexcept {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), v);
}

// The sixteen samples of round i, inverted when asked. Of samples two bytes apart (16-bit, most
// significant byte first) the first byte is taken.
IMBREL_SHUFFLES inline __m128i Samples(const std::uint8_t* source, std::int32_t stride, std::int32_t i,
                                       bool inverted) noexcept {
    __m128i v;
    if (stride == 0) {
        v = _mm_set1_epi8(static_cast<char>(source[0]));
    } else if (stride == 1) {
        v = Load(source + i);
    } else {
        const __m128i low = _mm_set1_epi16(0x00FF);
        v = _mm_packus_epi16(_mm_and_si128(Load(source + 2 * i), low), _mm_and_si128(Load(source + 2 * i + 16), low));
    }
    return inverted ? _mm_xor_si128(v, _mm_set1_epi8(-1)) : v;
}

// MulDiv255 of eight 16-bit lanes, with the same rounding: (t + (t >> 8)) >> 8 of t = a * b + 128
// gives the nearest whole number, halves upward, for every a * b up to 255 * 255.
IMBREL_SHUFFLES inline __m128i MulDiv255Lanes(__m128i a, __m128i b) noexcept {
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

IMBREL_SHUFFLES inline __m128i MulDiv255Bytes(__m128i a, __m128i b) noexcept {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = MulDiv255Lanes(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
    const __m128i high = MulDiv255Lanes(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
    return _mm_packus_epi16(low, high);
}

// What a round does to the bytes of a vector: `placed` holds the shuffled samples on the bytes
// `taken` marks and 0 elsewhere.
struct Replace {
    IMBREL_SHUFFLES __m128i operator()(__m128i old, __m128i placed, __m128i taken, std::int32_t) const noexcept {
        return _mm_or_si128(_mm_andnot_si128(taken, old), placed);
    }
};

// The bytes already there are not used, so they are not loaded either.
struct ReplaceCleared {
    const std::uint8_t* cleared;  // the cleared bytes of a round, step * 16 of them
    IMBREL_SHUFFLES __m128i operator()(__m128i, __m128i placed, __m128i taken, std::int32_t k) const noexcept {
        return _mm_or_si128(_mm_andnot_si128(taken, Load(cleared + 16 * k)), placed);
    }
};

struct Scale {
    IMBREL_SHUFFLES __m128i operator()(__m128i old, __m128i placed, __m128i taken, std::int32_t) const noexcept {
        return _mm_or_si128(_mm_andnot_si128(taken, old), _mm_and_si128(taken, MulDiv255Bytes(old, placed)));
    }
};

// Bytes not taken lose 0, which leaves them as they are.
struct TakeOff {
    IMBREL_SHUFFLES __m128i operator()(__m128i old, __m128i placed, __m128i, std::int32_t) const noexcept {
        return _mm_subs_epu8(old, placed);
    }
};

template <class Combine>
IMBREL_SHUFFLES std::int32_t Rounds(std::uint8_t* pixel, std::int32_t step, const Pattern& pattern,
                                    const std::uint8_t* source, std::int32_t stride, std::int32_t count,
                                    bool inverted, Combine combine) noexcept {
    std::int32_t i = 0;
    for (; i + kRound <= count; i += kRound, pixel += kRound * step) {
        const __m128i samples = Samples(source, stride, i, inverted);
        for (std::int32_t k = 0; k < step; ++k) {
            const __m128i placed = _mm_shuffle_epi8(samples, Load(pattern.index[k]));
            Save(pixel + 16 * k, combine(Load(pixel + 16 * k), placed, Load(pattern.taken[k]), k));
        }
    }
    return i;
}

}  // namespace

std::int32_t StoreWide(std::uint8_t* pixel, std::int32_t step, std::int32_t offset, const std::uint8_t* source,
                       std::int32_t stride, std::int32_t count, bool inverted) noexcept {
    const Pattern* pattern = SamplePatternFor(step, offset, stride);
    if (pattern == nullptr) return 0;
    return Rounds(pixel, step, *pattern, source, stride, count, inverted, Replace{});
}

std::int32_t StoreIntoClearedWide(std::uint8_t* pixel, std::int32_t step, std::int32_t offset,
                                  const std::uint8_t* cleared, const std::uint8_t* source, std::int32_t stride,
                                  std::int32_t count, bool inverted) noexcept {
    const Pattern* pattern = SamplePatternFor(step, offset, stride);
    if (pattern == nullptr) return 0;
    std::uint8_t round[4 * 16];
    for (std::int32_t byte = 0; byte < step * kRound; ++byte) round[byte] = cleared[byte % step];
    return Rounds(pixel, step, *pattern, source, stride, count, inverted, ReplaceCleared{round});
}

std::int32_t MultiplyWide(std::uint8_t* pixel, std::int32_t step, std::int32_t offset, const std::uint8_t* source,
                          std::int32_t stride, std::int32_t count, bool inverted) noexcept {
    const Pattern* pattern = SamplePatternFor(step, offset, stride);
    if (pattern == nullptr) return 0;
    return Rounds(pixel, step, *pattern, source, stride, count, inverted, Scale{});
}

std::int32_t SubtractInkWide(std::uint8_t* pixel, std::int32_t step, std::int32_t offset, const std::uint8_t* source,
                             std::int32_t stride, std::int32_t count) noexcept {
    const Pattern* pattern = SamplePatternFor(step, offset, stride);
    if (pattern == nullptr) return 0;
    return Rounds(pixel, step, *pattern, source, stride, count, false, TakeOff{});
}

std::int32_t SubtractBlackWide(std::uint8_t* pixel, std::int32_t step, std::int32_t offset,
                               const std::uint8_t* source, std::int32_t stride, std::int32_t count) noexcept {
    if ((step != 3 && step != 4) || offset != 0 || !RoundsTake(stride)) return 0;
    return Rounds(pixel, step, step == 3 ? kColours3 : kColours4, source, stride, count, false, TakeOff{});
}

#else

std::int32_t StoreWide(std::uint8_t*, std::int32_t, std::int32_t, const std::uint8_t*, std::int32_t, std::int32_t,
                       bool) noexcept {
    return 0;
}

std::int32_t StoreIntoClearedWide(std::uint8_t*, std::int32_t, std::int32_t, const std::uint8_t*, const std::uint8_t*,
                                  std::int32_t, std::int32_t, bool) noexcept {
    return 0;
}

std::int32_t MultiplyWide(std::uint8_t*, std::int32_t, std::int32_t, const std::uint8_t*, std::int32_t,
                          std::int32_t, bool) noexcept {
    return 0;
}

std::int32_t SubtractInkWide(std::uint8_t*, std::int32_t, std::int32_t, const std::uint8_t*, std::int32_t,
                             std::int32_t) noexcept {
    return 0;
}

std::int32_t SubtractBlackWide(std::uint8_t*, std::int32_t, std::int32_t, const std::uint8_t*, std::int32_t,
                               std::int32_t) noexcept {
    return 0;
}

#endif

}  // namespace imbrel
