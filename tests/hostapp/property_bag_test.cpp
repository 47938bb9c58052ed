// Property bags and the registry: typed values in and out, and what a lookup of a wrong key gives.
#include <cstring>
#include <string>
#include <vector>

#include "tests/hostapp/host_fixture.h"

namespace {

// Puts typed values into the host's bags and reads them back, both with GetValue, as a plug-in
// would, and with the bag's direct accessors. A string is passed with size 0 and ends at its NUL;
// other types pass their size in bytes. Failed lookups are ordinary answers, while malformed puts
// count as misuse. The last test covers the registry, which owns the bags it hands out.
struct TypedValue {
    const char* key;
    std::int32_t type;
    std::vector<std::uint8_t> bytes;  // as put; a string without its NUL
};

// Copies the value in the machine's own byte order, the same bytes PutValue finds behind a pointer
// to the integer.
std::vector<std::uint8_t> Int32Bytes(std::int32_t value) {
    std::vector<std::uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

TEST_F(HostTest, BagValuesComeBackAsTheyWerePut) {
    const std::vector<TypedValue> values = {
        {"number", kZelValueInt32, Int32Bytes(-123456)},
        {"flag", kZelValueBoolean, {1}},
        {"id", kZelValueGuid, std::vector<std::uint8_t>(16, 0xAB)},
        {"raw", kZelValueBytes, {9, 8, 7, 6, 5}},
        {"empty raw", kZelValueBytes, {}},
        {"text", kZelValueString, {'h', 'e', 'l', 'l', 'o'}},
        {"rectangle", kZelValueRectangle, std::vector<std::uint8_t>(16, 0x11)},
    };
    hostapp::PropertyBag* bag = host.NewBag();
    for (const TypedValue& v : values) {
        // A copy, so the NUL added for a string does not get into the expected bytes.
        std::vector<std::uint8_t> data = v.bytes;
        if (v.type == kZelValueString) data.push_back(0);
        const std::int32_t size = v.type == kZelValueString ? 0 : static_cast<std::int32_t>(v.bytes.size());
        // The empty value goes in as a null pointer with size 0, which is accepted; null with size
        // 4 is misuse, as the next test shows.
        ASSERT_EQ(bag->PutValue(v.type, data.empty() ? nullptr : data.data(), size, v.key), kZelOk) << v.key;
    }
    ASSERT_EQ(bag->Values().size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const TypedValue& v = values[i];
        SCOPED_TRACE(v.key);
        EXPECT_EQ(bag->Values()[i].key, v.key);
        EXPECT_EQ(bag->Values()[i].bytes, v.bytes);
        // The buffer has one byte to spare, filled with 0xEE. For "hello" that sixth byte receives
        // the NUL; for the other types it must stay 0xEE, which shows that only the stored bytes
        // are written.
        std::vector<std::uint8_t> got(v.bytes.size() + 1, 0xEE);
        ASSERT_EQ(bag->GetValue(v.type, got.data(), static_cast<std::int32_t>(got.size()), v.key), kZelOk);
        EXPECT_TRUE(std::equal(v.bytes.begin(), v.bytes.end(), got.begin()));
        EXPECT_EQ(got.back(), v.type == kZelValueString ? 0 : 0xEE);
    }
    EXPECT_EQ(bag->Int32("number"), -123456);
    EXPECT_EQ(bag->String("text"), "hello");
    // A value of another type reads as absent; its bytes are not reinterpreted.
    EXPECT_EQ(bag->Int32("text"), std::nullopt);
    EXPECT_EQ(bag->Release(), 0u);
    EXPECT_TRUE(host.Clean()) << host.Describe();
}

TEST_F(HostTest, MissingKeysWrongTypesAndShortBuffersGetNothing) {
    hostapp::PropertyBag* bag = host.NewBag();
    const std::int32_t seven = 7;
    ASSERT_EQ(bag->PutValue(kZelValueInt32, &seven, 4, "seven"), kZelOk);
    ASSERT_EQ(bag->PutValue(kZelValueString, "abc", 0, "text"), kZelOk);
    struct Case {
        const char* key;
        std::int32_t type;
        std::int32_t size;
        ZelResult expected;
    };
    // A key asked for under the wrong type gets the same answer as a missing key, and a buffer
    // that is too short gets a different one. "abc" needs 4 bytes with its NUL, so 3 is refused
    // instead of cutting the text short.
    const Case cases[] = {
        {"absent", kZelValueInt32, 4, hostapp::kNoSuchValue},
        {"seven", kZelValueBoolean, 4, hostapp::kNoSuchValue},
        {"seven", kZelValueInt32, 3, kZelErr_InvalidArgument},
        {"text", kZelValueString, 3, kZelErr_InvalidArgument},  // no room for the NUL
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " as type " + std::to_string(c.type));
        std::uint8_t buffer[8];
        std::memset(buffer, 0xEE, sizeof buffer);
        EXPECT_EQ(bag->GetValue(c.type, buffer, c.size, c.key), c.expected);
        EXPECT_EQ(buffer[0], 0xEE);
    }
    // A plug-in may ask for values that are not there, so none of the four lookups counts against
    // it.
    EXPECT_EQ(host.Counts().misuse, 0);

    // Putting a key again replaces the value and keeps its place.
    const std::int32_t eight = 8;
    ASSERT_EQ(bag->PutValue(kZelValueInt32, &eight, 4, "seven"), kZelOk);
    ASSERT_EQ(bag->Values().size(), 2u);
    EXPECT_EQ(bag->Values()[0].key, "seven");
    EXPECT_EQ(bag->Int32("seven"), 8);

    // Puts no plug-in can mean are misuse and store nothing.
    EXPECT_NE(bag->PutValue(kZelValueInt32, &eight, 2, "short"), kZelOk);
    EXPECT_NE(bag->PutValue(5, &eight, 4, "unknown type"), kZelOk);
    EXPECT_NE(bag->PutValue(kZelValueBytes, nullptr, 4, "no data"), kZelOk);
    // One each for a 4-byte integer given as 2 bytes, an unknown type, and a size of 4 with no
    // data.
    EXPECT_EQ(host.Counts().misuse, 3);
    EXPECT_EQ(bag->Values().size(), 2u);
    bag->Release();
}

TEST_F(HostTest, RegistryKeepsEntriesInOrderWithTheirBags) {
    hostapp::Registry& registry = host.TheRegistry();
    int context = 0;
    IZelPropertyBag* first = nullptr;
    IZelPropertyBag* second = nullptr;
    ASSERT_EQ(registry.CreateEntry(&context, &zel_id::kAgentClass, &zel_id::kAgent, &first), kZelOk);
    ASSERT_EQ(registry.CreateEntry(&context, &zel_id::kAgentClass, &zel_id::kReader, &second), kZelOk);
    ASSERT_EQ(first->PutValue(kZelValueString, "Imbrel", 0, "Name"), kZelOk);
    ASSERT_EQ(registry.Entries().size(), 2u);
    // The caller receives the registry's own bag and no copy, so the name put after creation shows
    // up in the entry.
    EXPECT_EQ(registry.Entries()[0].values, first);
    EXPECT_EQ(registry.Entries()[0].interfaceId, zel_id::kAgent);
    EXPECT_EQ(registry.Entries()[1].interfaceId, zel_id::kReader);
    EXPECT_EQ(registry.Entries()[1].context, &context);
    EXPECT_EQ(registry.Entries()[0].values->String("Name"), "Imbrel");
    // The registry keeps the entries' bags: nothing is left for the caller to release.
    EXPECT_TRUE(host.Clean()) << host.Describe();

    host.Faults().RefuseNthOf(hostapp::Call::CreateEntry, 1);
    // Starts as a valid bag pointer so that the null check proves the refusal cleared it.
    IZelPropertyBag* refused = first;
    EXPECT_EQ(registry.CreateEntry(&context, &zel_id::kAgentClass, &zel_id::kAgent, &refused), hostapp::kRefused);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(registry.Entries().size(), 2u);
}

}  // namespace
