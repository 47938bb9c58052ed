// Doubles a vector at a time for the compositor's rows: the vector types of each width, their loads, stores
// and choices, written once for every width and inlined into a function built for that width.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

// The helpers pass vectors by value, but only ever inlined into a function whose target has them, so the
// calling convention the warning is about never applies.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace imbrel {

// How many doubles at a time: the widest the processor has, or fewer (for tests of each width).
enum class Lanes : std::uint8_t { Widest, One, Two };

// Whether the processor has AVX2, for four doubles at a time.
bool HasWideVectors() noexcept;
bool HasWidestVectors() noexcept;

namespace lanes {

// Two doubles (SSE2, every x86 the plug-in runs on) and four (AVX2); a plain double is one lane.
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

// Whether a comparison held in every lane.
[[gnu::always_inline]] inline bool All(bool holds) noexcept { return holds; }
template <class Mask>
[[gnu::always_inline]] inline bool All(Mask holds) noexcept {
    auto every = holds[0];
    for (int i = 1; i < static_cast<int>(sizeof holds / sizeof every); ++i) every &= holds[i];
    return every != 0;
}

using Bytes8 = std::uint8_t __attribute__((vector_size(8)));
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
using Bytes32 = std::uint8_t __attribute__((vector_size(32)));
using Integers2 = std::int32_t __attribute__((vector_size(8)));
using Integers4 = std::int32_t __attribute__((vector_size(16)));
using Integers8 = std::int32_t __attribute__((vector_size(32)));

// The first `count` bytes at `bytes` in a vector, the rest 0.
template <int count>
[[gnu::always_inline]] inline Bytes16 LoadBytes(const std::uint8_t* bytes) noexcept {
    Bytes16 v;
    if constexpr (count == 16) {
        std::memcpy(&v, bytes, sizeof v);
    } else {
        // Through a whole number, which the processor moves into a vector in one step.
        std::uint64_t low = 0;
        std::memcpy(&low, bytes, count);
        const std::uint64_t halves __attribute__((vector_size(16))) = {low, 0};
        std::memcpy(&v, &halves, sizeof v);
    }
    return v;
}

// Unsigned samples of a stored row as doubles, exactly: bytes, or big-endian 16-bit words.
template <class V>
[[gnu::always_inline]] inline V FromBytes(const std::uint8_t* samples) noexcept {
    if constexpr (std::is_same_v<V, double>) {
        return samples[0];
    } else {
        const Bytes16 b = LoadBytes<kCount<V>>(samples);
        const Bytes16 zero{};
        if constexpr (kCount<V> == 2) {
            return __builtin_convertvector(
                (Integers2)__builtin_shufflevector(b, zero, 0, 16, 16, 16, 1, 16, 16, 16), V);
        } else if constexpr (kCount<V> == 4) {
            return __builtin_convertvector(
                (Integers4)__builtin_shufflevector(b, zero, 0, 16, 16, 16, 1, 16, 16, 16, 2, 16, 16, 16, 3, 16, 16, 16),
                V);
        } else {
            return __builtin_convertvector(
                (Integers8)__builtin_shufflevector(b, zero, 0, 16, 16, 16, 1, 16, 16, 16, 2, 16, 16, 16, 3, 16, 16, 16,
                                                   4, 16, 16, 16, 5, 16, 16, 16, 6, 16, 16, 16, 7, 16, 16, 16),
                V);
        }
    }
}

template <class V>
[[gnu::always_inline]] inline V FromWords(const std::uint8_t* samples) noexcept {
    if constexpr (std::is_same_v<V, double>) {
        return samples[0] << 8 | samples[1];
    } else {
        const Bytes16 b = LoadBytes<2 * kCount<V>>(samples);
        const Bytes16 zero{};
        // Each word's low byte first, then its high byte.
        if constexpr (kCount<V> == 2) {
            return __builtin_convertvector((Integers2)__builtin_shufflevector(b, zero, 1, 0, 16, 16, 3, 2, 16, 16), V);
        } else if constexpr (kCount<V> == 4) {
            return __builtin_convertvector(
                (Integers4)__builtin_shufflevector(b, zero, 1, 0, 16, 16, 3, 2, 16, 16, 5, 4, 16, 16, 7, 6, 16, 16), V);
        } else {
            return __builtin_convertvector(
                (Integers8)__builtin_shufflevector(b, zero, 1, 0, 16, 16, 3, 2, 16, 16, 5, 4, 16, 16, 7, 6, 16, 16, 9, 8,
                                                   16, 16, 11, 10, 16, 16, 13, 12, 16, 16, 15, 14, 16, 16),
                V);
        }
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
    if (lanes == Lanes::Widest && HasWidestVectors()) {
        p = lanes::Eights(body, pixels);
    } else if (lanes == Lanes::Widest && HasWideVectors()) {
        p = lanes::Quads(body, pixels);
    } else if (lanes != Lanes::One) {
        p = lanes::Pairs(body, pixels);
    }
    const auto kernel = body.template Prepare<double>();
    for (; p < pixels; ++p) kernel.At(p);
}

}  // namespace imbrel

#pragma GCC diagnostic pop
