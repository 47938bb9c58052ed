// The options dictionary: the guide count, the text of each guide, whether the document stores a
// composite of its own, and what a refusal leaves.
#include <gtest/gtest.h>

#include "tests/reader/dictionary_values.h"
#include "tests/reader/reader_fixture.h"

namespace reader_test {
namespace {

using hostapp::Call;
using Options = ReaderTest;

TEST_F(Options, NoGuidesBeforeAnyDocumentOrWithoutGuides) {
    IZelPropertyBag* options = nullptr;
    ASSERT_EQ(reader->GetOptions(&options), 0);
    ExpectValues(options, {Int32("kZelOptionsKey_numGuides", 0), Boolean("kZelOptionsKey_storesComposite", 1)});
    options->Release();

    ASSERT_EQ(SetDocument(docwriter::Rgb8(2, 2)), 0);
    ASSERT_EQ(reader->GetOptions(&options), 0);
    ExpectValues(options, {Int32("kZelOptionsKey_numGuides", 0), Boolean("kZelOptionsKey_storesComposite", 1)});
    options->Release();
}

TEST_F(Options, EachGuideAsText) {
    docwriter::Document doc = docwriter::Rgb8(2, 2);
    doc.guide(3200, 1).guide(33, 0).guide(-16, 0).guide(64, 0xFF).guide(-0x7FFFFFFF - 1, 0x80);
    ASSERT_EQ(SetDocument(doc), 0);
    const std::vector<Expected> expected = {
        Int32("kZelOptionsKey_numGuides", 5),
        Text("kZelOptionsKey_guideInfo0", "100.000000 1"),
        Text("kZelOptionsKey_guideInfo1", "1.031250 0"),
        Text("kZelOptionsKey_guideInfo2", "-0.500000 0"),
        Text("kZelOptionsKey_guideInfo3", "2.000000 -1"),
        Text("kZelOptionsKey_guideInfo4", "-67108864.000000 -128"),
        Boolean("kZelOptionsKey_storesComposite", 1),
    };
    IZelPropertyBag* options = nullptr;
    ASSERT_EQ(reader->GetOptions(&options), 0);
    ExpectValues(options, expected);
    options->Release();

    ASSERT_EQ(reader->GetDefaultOptions(&options), 0);
    ExpectValues(options, expected);
    options->Release();
}

TEST_F(Options, AtMost256Guides) {
    docwriter::Document doc = docwriter::Rgb8(2, 2);
    for (int i = 0; i < 300; ++i) doc.guide(32 * i, 0);
    ASSERT_EQ(SetDocument(doc), 0);
    IZelPropertyBag* options = nullptr;
    ASSERT_EQ(reader->GetOptions(&options), 0);
    const auto* bag = static_cast<hostapp::PropertyBag*>(options);
    EXPECT_EQ(bag->Int32("kZelOptionsKey_numGuides"), 256);
    ASSERT_EQ(bag->Values().size(), 258u);
    EXPECT_EQ(bag->String("kZelOptionsKey_guideInfo255"), "255.000000 0");
    EXPECT_EQ(bag->Values().back().key, "kZelOptionsKey_storesComposite");
    EXPECT_EQ(bag->Find("kZelOptionsKey_guideInfo256"), nullptr);
    options->Release();
}

// The document's own word, after the guides; a document read later says its own.
TEST_F(Options, WhetherTheDocumentStoresItsComposite) {
    docwriter::Document doc = docwriter::Rgb8(2, 2);
    doc.guide(3200, 1).versionInfo(false);
    ASSERT_EQ(SetDocument(doc), 0);
    IZelPropertyBag* options = nullptr;
    ASSERT_EQ(reader->GetOptions(&options), 0);
    ExpectValues(options, {Int32("kZelOptionsKey_numGuides", 1), Text("kZelOptionsKey_guideInfo0", "100.000000 1"),
                           Boolean("kZelOptionsKey_storesComposite", 0)});
    options->Release();

    ASSERT_EQ(SetDocument(docwriter::Rgb8(2, 2).versionInfo(true)), 0);
    ASSERT_EQ(reader->GetOptions(&options), 0);
    ExpectValues(options, {Int32("kZelOptionsKey_numGuides", 0), Boolean("kZelOptionsKey_storesComposite", 1)});
    options->Release();
}

TEST_F(Options, NoDictionaryWhenTheHostRefusesOne) {
    for (Call refused : {Call::CreateInstance, Call::CreateBag}) {
        host.Faults().RefuseNthOf(refused, 1);
        IZelPropertyBag* options = reinterpret_cast<IZelPropertyBag*>(&host);
        EXPECT_EQ(reader->GetOptions(&options), hostapp::kRefused) << hostapp::CallName(refused);
        EXPECT_EQ(options, nullptr);
        host.Faults().Clear();
    }
}

TEST_F(Options, ARefusedPutLeavesOnlyThatKeyOut) {
    docwriter::Document doc = docwriter::Rgb8(2, 2);
    doc.guide(3200, 1).guide(33, 0);
    ASSERT_EQ(SetDocument(doc), 0);
    const std::vector<Expected> all = {
        Int32("kZelOptionsKey_numGuides", 2),
        Text("kZelOptionsKey_guideInfo0", "100.000000 1"),
        Text("kZelOptionsKey_guideInfo1", "1.031250 0"),
        Boolean("kZelOptionsKey_storesComposite", 1),
    };
    for (std::size_t k = 1; k <= all.size(); ++k) {
        std::vector<Expected> expected = all;
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(k - 1));
        host.Faults().RefuseNthOf(Call::PutValue, k);
        IZelPropertyBag* options = nullptr;
        EXPECT_EQ(reader->GetOptions(&options), 0) << "put " << k;
        host.Faults().Clear();
        ExpectValues(options, expected);
        if (options != nullptr) options->Release();
    }
}

}  // namespace
}  // namespace reader_test
