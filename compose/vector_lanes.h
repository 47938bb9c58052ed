// Doubles a vector at a time for the compositor's rows: the vector types of each width, their loads, stores
// and choices, written once for every width and inlined into a function built for that width.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace imbrel {

// How many doubles at a time: the widest the processor has, or at most one, two or four (for tests of
// each width).
enum class Lanes : std::uint8_t { Widest, One, Two, Four };

// Whether the processor runs four doubles at a time (AVX2), and eight (AVX-512).
bool HasFourLanes() noexcept;
bool HasEightLanes() noexcept;

namespace lanes {

// Two doubles (SSE2, every x86 the plug-in runs on), four (AVX2) and eight (AVX-512); a plain double is one
// lane.
using Two = double __attribute__((vector_size(16)));
using Four = double __attribute__((vector_size(32)));
using Eight = double __attribute__((vector_size(64)));

template <class V>
constexpr int kCount = sizeof(V) / sizeof(double);

template <class V>
[[gnu::always_inline]] inline V Load(const double* values) noexcept {
    V v;
    std::memcpy(&v, values, sizeof v);
    return v;
}

template <class V>
[[gnu::always_inline]] inline void Store(double* values, V v) noexcept {
    std::memcpy(values, &v, sizeof v);
}

// x in every lane (x - 0 is x for every x, -0 and NaN included).
template <class V>
[[gnu::always_inline]] inline V Splat(double x) noexcept {
    return x - V{};
}

// Whether a comparison held in every lane: the halves folded together until two lanes are left.
[[gnu::always_inline]] inline bool All(bool holds) noexcept { return holds; }
template <class Mask>
[[gnu::always_inline]] inline bool All(Mask holds) noexcept {
    if constexpr (sizeof holds == 64) {
        return All(__builtin_shufflevector(holds, holds, 0, 1, 2, 3) & __builtin_shufflevector(holds, holds, 4, 5, 6, 7));
    } else if constexpr (sizeof holds == 32) {
        return All(__builtin_shufflevector(holds, holds, 0, 1) & __builtin_shufflevector(holds, holds, 2, 3));
    } else {
        return (holds[0] & holds[1]) != 0;
    }
}

using Bytes8 = std::uint8_t __attribute__((vector_size(8)));
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
using Bytes32 = std::uint8_t __attribute__((vector_size(32)));
using Integers2 = std::int32_t __attribute__((vector_size(8)));
using Integers4 = std::int32_t __attribute__((vector_size(16)));
using Integers8 = std::int32_t __attribute__((vector_size(32)));
using Bits2 = std::uint64_t __attribute__((vector_size(16)));
using Bits4 = std::uint64_t __attribute__((vector_size(32)));
using Bits8 = std::uint64_t __attribute__((vector_size(64)));
// 64-bit lanes, as many as V has.
template <class V>
using Bits = std::conditional_t<kCount<V> == 2, Bits2, std::conditional_t<kCount<V> == 4, Bits4, Bits8>>;

// Whole numbers below 2^52 in the low bits of 64-bit lanes as doubles, exactly: with the exponent of 2^52
// above them a lane is the double 2^52 + n, and taking 2^52 away leaves n.
template <class V>
[[gnu::always_inline]] inline V FromWholeBits(Bits<V> whole) noexcept {
    constexpr std::uint64_t kExponent = 0x4330000000000000;
    const Bits<V> bits = whole | kExponent;
    V v;
    std::memcpy(&v, &bits, sizeof v);
    return v - Splat<V>(4503599627370496.0);
}

// Unsigned samples of a stored row as doubles, exactly: bytes, or big-endian 16-bit words.
template <class V>
[[gnu::always_inline]] inline V FromBytes(const std::uint8_t* samples) noexcept {
    if constexpr (std::is_same_v<V, double>) {
        return samples[0];
    } else if constexpr (kCount<V> == 2) {
        // Two lanes from their bytes: SSE2 has no shift by a count of each lane's own.
        return FromWholeBits<V>(Bits2{samples[0], samples[1]});
    } else {
        std::uint64_t bytes = 0;
        std::memcpy(&bytes, samples, kCount<V>);
        Bits<V> shifts;
        for (int i = 0; i < kCount<V>; ++i) shifts[i] = 8 * static_cast<std::uint64_t>(i);
        return FromWholeBits<V>(((bytes - Bits<V>{}) >> shifts) & 0xFF);
    }
}

template <class V>
[[gnu::always_inline]] inline V FromWords(const std::uint8_t* samples) noexcept {
    if constexpr (std::is_same_v<V, double>) {
        return samples[0] << 8 | samples[1];
    } else if constexpr (kCount<V> == 2) {
        return FromWholeBits<V>(
            Bits2{std::uint64_t{samples[0]} << 8 | samples[1], std::uint64_t{samples[2]} << 8 | samples[3]});
    } else {
        // Four words at a time, their bytes reversed as one number: word k then stands in order 16 (3 - k)
        // bits up.
        Bits<V> words;
        Bits<V> shifts;
        for (int i = 0; i < kCount<V>; i += 4) {
            std::uint64_t group = 0;
            std::memcpy(&group, samples + 2 * i, sizeof group);
            group = __builtin_bswap64(group);
            for (int k = 0; k < 4; ++k) {
                words[i + k] = group;
                shifts[i + k] = 16 * static_cast<std::uint64_t>(3 - k);
            }
        }
        return FromWholeBits<V>((words >> shifts) & 0xFFFF);
    }
}

// Whole numbers from 0 to 255 as bytes, or from 0 to 65535 as big-endian words.
template <class V>
[[gnu::always_inline]] inline void StoreBytes(std::uint8_t* out, V levels) noexcept {
    if constexpr (std::is_same_v<V, double>) {
        out[0] = static_cast<std::uint8_t>(levels);
    } else if constexpr (kCount<V> == 2) {
        const auto bytes = (Bytes8)__builtin_convertvector(levels, Integers2);
        const auto picked = __builtin_shufflevector(bytes, bytes, 0, 4);
        std::memcpy(out, &picked, sizeof picked);
    } else if constexpr (kCount<V> == 4) {
        const auto bytes = (Bytes16)__builtin_convertvector(levels, Integers4);
        const auto picked = __builtin_shufflevector(bytes, bytes, 0, 4, 8, 12);
        std::memcpy(out, &picked, sizeof picked);
    } else {
        const auto bytes = (Bytes32)__builtin_convertvector(levels, Integers8);
        const auto picked = __builtin_shufflevector(bytes, bytes, 0, 4, 8, 12, 16, 20, 24, 28);
        std::memcpy(out, &picked, sizeof picked);
    }
}

template <class V>
[[gnu::always_inline]] inline void StoreWords(std::uint8_t* out, V levels) noexcept {
    if constexpr (std::is_same_v<V, double>) {
        const auto level = static_cast<std::uint32_t>(levels);
        out[0] = static_cast<std::uint8_t>(level >> 8);
        out[1] = static_cast<std::uint8_t>(level);
    } else if constexpr (kCount<V> == 2) {
        const auto bytes = (Bytes8)__builtin_convertvector(levels, Integers2);
        const auto picked = __builtin_shufflevector(bytes, bytes, 1, 0, 5, 4);
        std::memcpy(out, &picked, sizeof picked);
    } else if constexpr (kCount<V> == 4) {
        const auto bytes = (Bytes16)__builtin_convertvector(levels, Integers4);
        const auto picked = __builtin_shufflevector(bytes, bytes, 1, 0, 5, 4, 9, 8, 13, 12);
        std::memcpy(out, &picked, sizeof picked);
    } else {
        const auto bytes = (Bytes32)__builtin_convertvector(levels, Integers8);
        const auto picked =
            __builtin_shufflevector(bytes, bytes, 1, 0, 5, 4, 9, 8, 13, 12, 17, 16, 21, 20, 25, 24, 29, 28);
        std::memcpy(out, &picked, sizeof picked);
    }
}

// A body makes, with Prepare<V>(), the kernel of a width: its constants in vectors once, and At(p) for the
// pixels from p on. Vectors runs the kernel a vector at a time while one fits and says where it stopped.
template <class V, class Body>
[[gnu::always_inline]] inline std::int32_t Vectors(const Body& body, std::int32_t pixels) noexcept {
    const auto kernel = body.template Prepare<V>();
    std::int32_t p = 0;
    for (; p + kCount<V> <= pixels; p += kCount<V>) kernel.At(p);
    return p;
}

template <class Body>
__attribute__((target("avx2"))) std::int32_t Quads(const Body& body, std::int32_t pixels) noexcept {
    return Vectors<Four>(body, pixels);
}

template <class Body>
__attribute__((target("avx512f"))) std::int32_t Eights(const Body& body, std::int32_t pixels) noexcept {
    return Vectors<Eight>(body, pixels);
}

template <class Body>
std::int32_t Pairs(const Body& body, std::int32_t pixels) noexcept {
    return Vectors<Two>(body, pixels);
}

}  // namespace lanes

// Runs the body's kernel for every pixel: on vectors as wide as `lanes` allows, and one at a time for the
// last. Every width does the same operations on each pixel, so each gives the same bits.
template <class Body>
void EachPixel(const Body& body, std::int32_t pixels, Lanes lanes) noexcept {
    std::int32_t p = 0;
    if (lanes == Lanes::Widest && HasEightLanes()) {
        p = lanes::Eights(body, pixels);
    } else if ((lanes == Lanes::Widest || lanes == Lanes::Four) && HasFourLanes()) {
        p = lanes::Quads(body, pixels);
    } else if (lanes != Lanes::One) {
        p = lanes::Pairs(body, pixels);
    }
    const auto kernel = body.template Prepare<double>();
    for (; p < pixels; ++p) kernel.At(p);
}

}  // namespace imbrel
