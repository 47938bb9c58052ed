// The options dictionary: the number of guides, one text per guide, and whether the document
// stores a composite of its own.
#include <cstdio>

#include "reader/property_bags.h"
#include "reader/reader_object.h"

namespace imbrel {
namespace {

constexpr int kTextBytes = 256;

}  // namespace

ZelResult ZEL_STDCALL CIB30Agent_IZelReader::GetOptions(IZelPropertyBag** out) noexcept {
    const ZelResult result = CreatePropertyBag(owner->services, out);
    if (result != 0) return result;
    IZelPropertyBag* options = *out;
    if (options == nullptr) return 0;

    // Once the dictionary exists it is the answer: the puts are not examined.
    const std::int32_t guideCount = document.guideCount < kMaxGuides ? document.guideCount : kMaxGuides;
    options->PutValue(kZelValueInt32, &guideCount, sizeof guideCount, "kZelOptionsKey_numGuides");
    for (std::int32_t i = 0; i < guideCount; ++i) {
        const Guide& guide = document.guides[i];
        char key[kTextBytes];
        char text[kTextBytes];
        std::snprintf(key, sizeof key, "kZelOptionsKey_guideInfo%ld", static_cast<long>(i));
        // Locations are stored in 1/32 pixel.
        std::snprintf(text, sizeof text, "%f %ld", guide.location * 0.03125, static_cast<long>(guide.direction));
        options->PutValue(kZelValueString, text, 0, key);
    }
    options->PutValue(kZelValueBoolean, &document.storesComposite, 1, "kZelOptionsKey_storesComposite");
    return 0;
}

}  // namespace imbrel
