// Expected property-bag values, as the host stores the bytes the plug-in put.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hostapp/host.h"

namespace reader_test {

struct Expected {
    std::string key;
    // The host's value type as a number; the helpers below pair each type with its byte layout.
    std::int32_t type;
    std::vector<std::uint8_t> bytes;
    std::int32_t size;  // the size the put gives: 0 for strings, the byte count otherwise
};

// Copies the value as it lies in memory. An array binds by reference and does not decay, so four
// 32-bit fields give all 16 bytes.
template <class Value>
std::vector<std::uint8_t> BytesOf(const Value& value) {
    std::vector<std::uint8_t> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

inline Expected Int32(std::string key, std::int32_t value) { return {std::move(key), 3, BytesOf(value), 4}; }
inline Expected Boolean(std::string key, std::uint8_t value) { return {std::move(key), 6, {value}, 1}; }
// The bytes carry no terminating zero, and the size stays 0 whatever the text's length.
inline Expected Text(std::string key, const std::string& value) {
    return {std::move(key), 9, std::vector<std::uint8_t>(value.begin(), value.end()), 0};
}
inline Expected Rect(std::string key, std::int32_t top, std::int32_t left, std::int32_t bottom, std::int32_t right) {
    const std::int32_t fields[4] = {top, left, bottom, right};
    return {std::move(key), 12, BytesOf(fields), 16};
}
inline Expected Raw(std::string key, std::int32_t type, std::vector<std::uint8_t> bytes) {
    // Read before the return statement moves the bytes away.
    const auto size = static_cast<std::int32_t>(bytes.size());
    return {std::move(key), type, std::move(bytes), size};
}

// The bag holds exactly these values, in this order.
inline void ExpectValues(const IZelPropertyBag* bag, const std::vector<Expected>& expected) {
    // An ASSERT ends only this helper; the calling test goes on.
    ASSERT_NE(bag, nullptr);
    const auto& values = static_cast<const hostapp::PropertyBag*>(bag)->Values();
    // Asserted first, so that the loop never indexes past the end of the expected values.
    ASSERT_EQ(values.size(), expected.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i].key, expected[i].key) << "value " << i;
        EXPECT_EQ(values[i].type, expected[i].type) << expected[i].key;
        EXPECT_EQ(values[i].bytes, expected[i].bytes) << expected[i].key;
        EXPECT_EQ(values[i].size, expected[i].size) << expected[i].key;
    }
}

}  // namespace reader_test
