// The Lab conversion against a colour-management library's own Lab to sRGB transform: D50 Lab and
// sRGB profiles, relative colorimetric, in floating point, its output clamped and rounded.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "pixels/lab_conversion.h"
#include "tests/support/lab_colour.h"

namespace pixels_test {
namespace {

class CmsTransform {
public:
    CmsTransform() {
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);  // none: the D50 white
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        transform_ = cmsCreateTransform(lab, TYPE_Lab_DBL, srgb, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                        cmsFLAGS_NOOPTIMIZE);
        cmsCloseProfile(lab);
        cmsCloseProfile(srgb);
    }
    ~CmsTransform() {
        if (transform_ != nullptr) cmsDeleteTransform(transform_);
    }
    CmsTransform(const CmsTransform&) = delete;
    CmsTransform& operator=(const CmsTransform&) = delete;

    bool Ready() const { return transform_ != nullptr; }

    // Bytes of each colour: the transform's sRGB clamped to 0..1, 255 times it, rounded.
    std::vector<std::uint8_t> Bytes(const std::vector<cmsCIELab>& colours) const {
        std::vector<double> rgb(3 * colours.size());
        cmsDoTransform(transform_, colours.data(), rgb.data(), static_cast<cmsUInt32Number>(colours.size()));
        std::vector<std::uint8_t> bytes(rgb.size());
        for (std::size_t i = 0; i < rgb.size(); ++i) {
            const double e = std::fmin(std::fmax(rgb[i], 0.0), 1.0);
            bytes[i] = static_cast<std::uint8_t>(std::floor(255 * e + 0.5));
        }
        return bytes;
    }

private:
    cmsHTRANSFORM transform_ = nullptr;
};

// Every stored 8-bit Lab colour, in gamut and far beyond it, converted by the plug-in and by the
// library: within 1 everywhere, and mostly the same byte, which a shifted or truncating rounding
// would not give.
TEST(LabAgainstColourManagement, EveryStored8BitColourWithinOne) {
    const CmsTransform cms;
    ASSERT_TRUE(cms.Ready());
    constexpr std::int32_t kPerL = 256 * 256;
    std::vector<std::uint8_t> pixels(3 * kPerL);
    std::vector<cmsCIELab> colours(kPerL);
    std::int64_t compared = 0;
    std::int64_t same = 0;
    int beyondOne = 0;
    for (int l = 0; l < 256; ++l) {
        for (std::int32_t ab = 0; ab < kPerL; ++ab) {
            const auto a = static_cast<std::uint32_t>(ab >> 8);
            const auto b = static_cast<std::uint32_t>(ab & 0xFF);
            pixels[3 * ab] = static_cast<std::uint8_t>(l);
            pixels[3 * ab + 1] = static_cast<std::uint8_t>(a);
            pixels[3 * ab + 2] = static_cast<std::uint8_t>(b);
            const docwriter::LabColour lab = docwriter::StoredLab(static_cast<std::uint32_t>(l), a, b, 8);
            colours[ab] = {lab.l, lab.a, lab.b};
        }
        imbrel::ConvertLabRows({pixels.data(), 1, kPerL, 3 * kPerL, 3, 1, 1, nullptr});
        const std::vector<std::uint8_t> expected = cms.Bytes(colours);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const int difference = std::abs(pixels[i] - expected[i]);
            ++compared;
            if (difference == 0) ++same;
            if (difference > 1 && ++beyondOne <= 5) {
                ADD_FAILURE() << "L " << l << ", a " << (i / 3 >> 8) << ", b " << (i / 3 & 0xFF) << ", component "
                              << i % 3 << ": " << int{pixels[i]} << " against " << int{expected[i]};
            }
        }
    }
    EXPECT_EQ(beyondOne, 0);
    EXPECT_GT(static_cast<double>(same) / static_cast<double>(compared), 0.97);
}

}  // namespace
}  // namespace pixels_test
