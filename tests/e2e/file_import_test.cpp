// A few imports from documents on disk, through the host's file storage, on every platform we build.
#include <optional>

#include "tests/common/temporary_file.h"
#include "tests/e2e/import_fixture.h"
#include "tests/e2e/source_documents.h"

namespace e2e {
namespace {

struct FileCase {
    const char* name;
    Source source;
    std::optional<std::int32_t> layer;
    std::optional<std::int32_t> target;
    Delivered delivered;
};

class FileImport : public ImportTest {};

TEST_F(FileImport, DocumentsOnDiskDeliverWhatTheyHold) {
    using namespace docwriter;
    // The composites are larger than the file stream's buffer, so rows are read across its refills.
    const FileCase cases[] = {
        {"RGB composite", CompositeSource(RgbMode, 8, 200, 150, 3), std::nullopt, std::nullopt, {kPixelKindRGB, 3}},
        {"RGB 16 composite with alpha", CompositeSource(RgbMode, 16, 120, 90, 4), std::nullopt, std::nullopt,
         {kPixelKindRGB16, 4}},
        {"CMYK composite to RGB", CompositeSource(CmykMode, 8, 130, 140, 4), std::nullopt, kPixelKindRGB,
         {kPixelKindRGB, 3}},
        {"RGB layer with transparency and mask",
         LayerSource(RgbMode, 8, {2, 3, 7, 12}, {-1, 0, 1, 2, -2}, SourceMask{{1, 5, 5, 14}, 200}), 1, std::nullopt,
         {kPixelKindRGBA, 4}},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const docwriter::Document doc =
            c.layer ? LayerDocument(c.source, false, {Packed, Raw}) : CompositeDocument(c.source, Packed);
        const TemporaryFile file(doc.bytes());
        const Imported imported = ImportFrom(host.NewFileStorage(file.Path()), c.layer, c.target);
        ASSERT_EQ(imported.result, 0);
        EXPECT_TRUE(imported.image.ended);
        EXPECT_EQ(CompareWithReference(imported.image, c.source, c.delivered), "");
    }
}

}  // namespace
}  // namespace e2e
