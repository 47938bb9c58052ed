// The packer on known rows, and rows of every kind unpacking to themselves.
#include "tests/support/pack_bits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace docwriter {
namespace {

// Checks PackRow in two ways: fixed rows against their exact packed bytes, and generated rows
// against a decoder written here, which shares no code with the packer. The fixed rows pin how
// runs are chosen and split, which a round trip alone would not notice. The generated ones cover
// runs that meet, exceed 128 bytes or are cut off by the end of the row.
Bytes Repeated(std::size_t count, std::uint8_t value) { return Bytes(count, value); }

// Neighbouring bytes always differ, even where the count wraps from 255 to 0, so such a row packs
// to literals only.
Bytes Counting(std::size_t count) {
    Bytes row(count);
    for (std::size_t i = 0; i < count; ++i) {
        row[i] = static_cast<std::uint8_t>(i);
    }
    return row;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes joined;
    for (const Bytes& part : parts) {
        joined.insert(joined.end(), part.begin(), part.end());
    }
    return joined;
}

struct KnownRow {
    std::string what;
    Bytes row;
    Bytes packed;
};

TEST(PackRow, KnownRows) {
    const Bytes counting = Counting(200);
    // 200 literals split as 128 + 72, with headers 127 (0x7F) and 71 (0x47).
    const Bytes first128(counting.begin(), counting.begin() + 128);
    const Bytes last72(counting.begin() + 128, counting.end());
    const KnownRow cases[] = {
        {"empty row", {}, {}},
        {"one byte", {0x41}, {0x00, 0x41}},
        {"literal", {0x41, 0x42, 0x43}, {0x02, 0x41, 0x42, 0x43}},
        {"two equal bytes stay literal", {0x41, 0x41}, {0x01, 0x41, 0x41}},
        {"repeat", {0x44, 0x44, 0x44}, {0xFE, 0x44}},
        {"literal then repeat", {0x41, 0x42, 0x43, 0x44, 0x44, 0x44}, {0x02, 0x41, 0x42, 0x43, 0xFE, 0x44}},
        {"repeat inside literals",
         {0x01, 0x02, 0x07, 0x07, 0x07, 0x07, 0x03},
         {0x01, 0x01, 0x02, 0xFD, 0x07, 0x00, 0x03}},
        {"128 repeats in one run", Repeated(128, 0x55), {0x81, 0x55}},
        {"129 repeats leave a literal of one", Repeated(129, 0x55), {0x81, 0x55, 0x00, 0x55}},
        {"131 repeats split into two repeat runs", Repeated(131, 0x55), {0x81, 0x55, 0xFE, 0x55}},
        {"200 literals split at 128", counting, Join({{0x7F}, first128, {0x47}, last72})},
    };
    for (const KnownRow& known : cases) {
        EXPECT_EQ(PackRow(known.row), known.packed) << known.what;
    }
}

// Unpacks a whole packed row; fails the test on a run that reaches past the packed bytes.
Bytes Unpack(const Bytes& packed) {
    Bytes row;
    std::size_t at = 0;
    while (at < packed.size()) {
        // Read as signed: 0xFE becomes -2, a repeat of 1 - (-2) = 3 bytes, while 0x02 announces
        // three literals.
        const int header = static_cast<std::int8_t>(packed[at++]);
        if (header >= 0) {
            EXPECT_LE(at + header + 1, packed.size());
            row.insert(row.end(), packed.begin() + static_cast<std::ptrdiff_t>(at),
                       packed.begin() + static_cast<std::ptrdiff_t>(at + header + 1));
            at += static_cast<std::size_t>(header) + 1;
        } else {
            EXPECT_NE(header, -128);
            EXPECT_LT(at, packed.size());
            row.insert(row.end(), static_cast<std::size_t>(1 - header), packed[at++]);
        }
    }
    return row;
}

TEST(PackRow, RowsOfMixedRunsUnpackToThemselves) {
    // The fixed seed gives the same rows on every run, so a reported trial number can be
    // reproduced.
    std::mt19937 random(7);
    for (int trial = 0; trial < 200; ++trial) {
        Bytes row;
        // From 0 to 699, so empty rows can occur too.
        const std::size_t length = random() % 700;
        while (row.size() < length) {
            // Runs of 1 to 300 equal bytes from a small alphabet, so runs also meet by chance.
            row.insert(row.end(), 1 + random() % 300, static_cast<std::uint8_t>(random() % 4));
        }
        // The last run may overshoot the chosen length and is cut here.
        row.resize(length);
        const Bytes packed = PackRow(row);
        EXPECT_EQ(Unpack(packed), row) << "trial " << trial;
        // At most one header byte for each started 128 bytes of the row: 129 bytes may take up to
        // 131.
        EXPECT_LE(packed.size(), row.size() + (row.size() + 127) / 128) << "trial " << trial;
    }
}

}  // namespace
}  // namespace docwriter
