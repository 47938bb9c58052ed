// Lab colours turned into sRGB bytes: known colours, and exact to the formula over every stored
// 8-bit colour and a dense grid of 16-bit ones.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "pixels/lab_conversion.h"
#include "tests/support/lab_colour.h"

namespace pixels_test {
namespace {

using Rgb = std::array<std::uint8_t, 3>;

// One row of `count` pixels of 4 bytes: the stored 8-bit L*, a*, b* and a byte the conversion keeps.
class Pixels8 {
public:
    explicit Pixels8(std::int32_t count) : bytes_(4 * static_cast<std::size_t>(count)), count_(count) {}
    void Set(std::int32_t i, std::uint8_t l, std::uint8_t a, std::uint8_t b) {
        std::uint8_t* pixel = &bytes_[4 * static_cast<std::size_t>(i)];
        pixel[0] = l;
        pixel[1] = a;
        pixel[2] = b;
        pixel[3] = Marker(i);
    }
    void Convert() { imbrel::ConvertLabRows({bytes_.data(), 1, count_, 4 * count_, 4, 1, 1, nullptr}); }
    Rgb At(std::int32_t i) const {
        const std::uint8_t* pixel = &bytes_[4 * static_cast<std::size_t>(i)];
        return {pixel[0], pixel[1], pixel[2]};
    }
    bool Kept(std::int32_t i) const { return bytes_[4 * static_cast<std::size_t>(i) + 3] == Marker(i); }

private:
    static std::uint8_t Marker(std::int32_t i) { return static_cast<std::uint8_t>(i ^ 0x5A); }

    std::vector<std::uint8_t> bytes_;
    std::int32_t count_;
};

// One row of `count` pixels of 3 bytes, their 16-bit L*, a*, b* staged beside them.
class Pixels16 {
public:
    explicit Pixels16(std::int32_t count)
        : bytes_(3 * static_cast<std::size_t>(count), 0xEE),
          staged_(6 * static_cast<std::size_t>(count)),
          count_(count) {}
    void Set(std::int32_t i, std::uint16_t l, std::uint16_t a, std::uint16_t b) {
        std::uint8_t* values = &staged_[6 * static_cast<std::size_t>(i)];
        for (const std::uint16_t v : {l, a, b}) {
            *values++ = static_cast<std::uint8_t>(v);
            *values++ = static_cast<std::uint8_t>(v >> 8);
        }
    }
    void Convert() {
        imbrel::PixelFrame frame{bytes_.data(), 1, count_, 3 * count_, 3, 1, 2, nullptr};
        frame.labSamples = staged_.data();
        imbrel::ConvertLabRows(frame);
    }
    Rgb At(std::int32_t i) const {
        const std::uint8_t* pixel = &bytes_[3 * static_cast<std::size_t>(i)];
        return {pixel[0], pixel[1], pixel[2]};
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::vector<std::uint8_t> staged_;
    std::int32_t count_;
};

struct KnownColour {
    const char* what;
    std::array<std::uint16_t, 3> stored8;
    Rgb rgb;
};

// The primaries' Lab values are those of sRGB red and blue relative to D50, rounded to stored values.
const KnownColour kKnown[] = {
    {"white", {255, 128, 128}, {255, 255, 255}},
    {"black", {0, 128, 128}, {0, 0, 0}},
    {"middle grey: L* 50.2", {128, 128, 128}, {119, 119, 119}},
    {"sRGB red", {138, 209, 198}, {255, 0, 0}},
    {"sRGB blue", {76, 196, 16}, {1, 3, 255}},
    {"far beyond the gamut: clamped", {0, 255, 0}, {0, 0, 196}},
};

// 16-bit values: L* scaled by 65535, a* and b* by 256 around 32768.
std::array<std::uint16_t, 3> Widened(const std::array<std::uint16_t, 3>& stored8) {
    return {static_cast<std::uint16_t>(stored8[0] * 257), static_cast<std::uint16_t>(32768 + (stored8[1] - 128) * 256),
            static_cast<std::uint16_t>(32768 + (stored8[2] - 128) * 256)};
}

TEST(LabConversion, KnownColoursAtBothDepths) {
    Pixels8 pixels8(static_cast<std::int32_t>(std::size(kKnown)));
    Pixels16 pixels16(static_cast<std::int32_t>(std::size(kKnown)));
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(kKnown)); ++i) {
        const auto& s = kKnown[i].stored8;
        pixels8.Set(i, static_cast<std::uint8_t>(s[0]), static_cast<std::uint8_t>(s[1]),
                    static_cast<std::uint8_t>(s[2]));
        const auto wide = Widened(s);
        pixels16.Set(i, wide[0], wide[1], wide[2]);
    }
    pixels8.Convert();
    pixels16.Convert();
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(kKnown)); ++i) {
        EXPECT_EQ(pixels8.At(i), kKnown[i].rgb) << kKnown[i].what;
        EXPECT_EQ(pixels16.At(i), kKnown[i].rgb) << kKnown[i].what << ", 16 bits";
        EXPECT_TRUE(pixels8.Kept(i)) << kKnown[i].what;
    }
}

// The conversion runs on tables; every stored 8-bit colour must still give the formula's bytes.
TEST(LabConversion, EveryStored8BitColourIsTheFormulas) {
    Pixels8 pixels(256 * 256);
    int mismatches = 0;
    for (int l = 0; l < 256; ++l) {
        for (int ab = 0; ab < 256 * 256; ++ab) {
            pixels.Set(ab, static_cast<std::uint8_t>(l), static_cast<std::uint8_t>(ab >> 8),
                       static_cast<std::uint8_t>(ab));
        }
        pixels.Convert();
        for (int ab = 0; ab < 256 * 256; ++ab) {
            const Rgb expected = docwriter::LabToSrgbBytes(
                docwriter::StoredLab(static_cast<std::uint32_t>(l), static_cast<std::uint32_t>(ab >> 8),
                                     static_cast<std::uint32_t>(ab & 0xFF), 8));
            if (pixels.At(ab) == expected && pixels.Kept(ab)) continue;
            if (++mismatches <= 5) ADD_FAILURE() << "L " << l << ", a " << (ab >> 8) << ", b " << (ab & 0xFF);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// 16-bit values are used whole: a grid whose steps are not multiples of 256, and the values
// around a* and b* of 0 and the ends.
TEST(LabConversion, Dense16BitGridIsTheFormulas) {
    std::vector<std::uint16_t> values;
    for (std::uint32_t v = 0; v < 65536; v += 1021) values.push_back(static_cast<std::uint16_t>(v));
    for (const std::uint32_t v : {1, 255, 256, 32767, 32768, 32769, 65534, 65535}) {
        values.push_back(static_cast<std::uint16_t>(v));
    }
    const auto count = static_cast<std::int32_t>(values.size() * values.size());
    Pixels16 pixels(count);
    int mismatches = 0;
    for (const std::uint16_t l : values) {
        for (std::int32_t i = 0; i < count; ++i) pixels.Set(i, l, values[i / values.size()], values[i % values.size()]);
        pixels.Convert();
        for (std::int32_t i = 0; i < count; ++i) {
            const std::uint16_t a = values[i / values.size()];
            const std::uint16_t b = values[i % values.size()];
            if (pixels.At(i) == docwriter::LabToSrgbBytes(docwriter::StoredLab(l, a, b, 16))) continue;
            if (++mismatches <= 5) ADD_FAILURE() << "L " << l << ", a " << a << ", b " << b;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace pixels_test
