// Registration: the agent and reader entries, their values in order, and refusals at each step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/loaded_module.h"

namespace {

using Registration = LoadedModule;
using hostapp::Call;

// Runs the module's Register against the host's registry and compares the stored entries with the
// tables below. The full run expects both entries complete; the refusal test makes one host call
// fail per case and expects a leading part of the same tables. Both therefore depend on the tables
// listing values in the order in which they are put.
struct ExpectedValue {
    std::string key;
    std::int32_t type;
    std::vector<std::uint8_t> bytes;
};

// Gives the characters without a terminating NUL, which is how a bag keeps a string.
std::vector<std::uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

// These are puts 1 to 6 and the reader's single value is put 7. Adding or moving a value shifts
// the numbers in the refusal cases.
const std::vector<ExpectedValue> kAgentValues = {
    {"Name", 9, Text("Imbrel")},       {"Format", 9, Text("kZelCfFormat_IB30")},
    {"FileCreator", 9, Text("IMBR")},  {"FileTypes", 9, Text("IMBD")},
    {"MacScrapTypes", 9, Text("IMBD")}, {"FileExts", 9, Text("*.imb")},
};
const std::vector<ExpectedValue> kReaderValues = {
    {"UnderstoodReceptors", 8,
     {0x6A, 0x0E, 0xC0, 0xBC, 0x03, 0xB3, 0xCF, 0x11, 0x94, 0x32, 0x08, 0x00, 0x07, 0x16, 0x0D, 0xC3}},
};

// Compares only the first count values, so a partly filled bag can be held against the full table;
// count must not exceed expected.size(). A failed ASSERT leaves this helper, not the calling test.
void ExpectValues(const hostapp::PropertyBag& bag, const std::vector<ExpectedValue>& expected, std::size_t count) {
    ASSERT_EQ(bag.Values().size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(bag.Values()[i].key, expected[i].key);
        EXPECT_EQ(bag.Values()[i].type, expected[i].type);
        EXPECT_EQ(bag.Values()[i].bytes, expected[i].bytes) << expected[i].key;
    }
}

TEST_F(Registration, WritesTheAgentAndReaderEntries) {
    auto* registrar = Create<IZelRegister>(zel_id::kRegister);
    // Only the address matters: both entries must carry this same pointer.
    int context = 0;
    ASSERT_EQ(registrar->Register(&host.TheRegistry(), &context), 0);
    // The registrar goes before the entries are read, so they must not depend on it.
    registrar->Release();

    const auto& entries = host.TheRegistry().Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(host.Faults().CallsOf(Call::PutValue), 7u);
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.context, &context);
        EXPECT_EQ(entry.classId, zel_id::kAgentClass);
    }
    EXPECT_EQ(entries[0].interfaceId, zel_id::kAgent);
    ExpectValues(*entries[0].values, kAgentValues, kAgentValues.size());
    EXPECT_EQ(entries[1].interfaceId, zel_id::kReader);
    ExpectValues(*entries[1].values, kReaderValues, kReaderValues.size());
}

TEST_F(Registration, StopsAtTheFirstRefusal) {
    struct Case {
        Call call;
        std::uint64_t nth;
        std::size_t entries;      // entries created before the stop
        std::size_t agentValues;  // values in the agent entry
        std::uint64_t puts;       // PutValue calls made, the refused one included
    };
    // For example, refusing PutValue 3 leaves one entry with two values after three puts. Refusing
    // CreateEntry 2 comes after all six agent values, and refusing PutValue 7 leaves a second
    // entry that exists but is empty.
    const Case cases[] = {
        {Call::CreateEntry, 1, 0, 0, 0}, {Call::PutValue, 1, 1, 0, 1},    {Call::PutValue, 3, 1, 2, 3},
        {Call::PutValue, 6, 1, 5, 6},    {Call::CreateEntry, 2, 1, 6, 6}, {Call::PutValue, 7, 2, 6, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(hostapp::CallName(c.call)) + " #" + std::to_string(c.nth));
        // Entries and call counts belong to a host, so each case needs its own; the loaded module
        // is shared.
        hostapp::Host freshHost;
        // The host keeps this instance's reference, so the test must not release it.
        hostapp::HostInstance* freshOwner = freshHost.NewInstance();
        void* object = nullptr;
        ASSERT_EQ(module.CreateInterface(freshOwner, zel_id::kRegister, &object), 0);
        auto* registrar = static_cast<IZelRegister*>(object);

        freshHost.Faults().RefuseNthOf(c.call, c.nth);
        EXPECT_EQ(registrar->Register(&freshHost.TheRegistry(), nullptr), hostapp::kRefused);
        EXPECT_EQ(freshHost.Faults().Refusals(), 1u);
        registrar->Release();

        const auto& entries = freshHost.TheRegistry().Entries();
        ASSERT_EQ(entries.size(), c.entries);
        if (c.entries > 0) ExpectValues(*entries[0].values, kAgentValues, c.agentValues);
        if (c.entries > 1) {
            EXPECT_TRUE(entries[1].values->Values().empty());
        }
        EXPECT_EQ(freshHost.Faults().CallsOf(Call::PutValue), c.puts);
        EXPECT_TRUE(freshHost.Clean()) << freshHost.Describe();
    }
}

}  // namespace
