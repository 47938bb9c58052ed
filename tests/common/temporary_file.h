// A file in the temporary folder holding given bytes, removed when the test is done with it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/support/bytes.h"

class TemporaryFile {
public:
    // Named after the running test and a random number, so that test programs run side by side
    // never share one.
    explicit TemporaryFile(const std::vector<std::uint8_t>& bytes)
        : path_((std::filesystem::temp_directory_path() /
                 ("imbrel-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                  std::to_string(std::random_device{}()) + ".bin"))
                    .string()) {
        EXPECT_TRUE(docwriter::WriteFile(path_, bytes)) << path_;
    }
    ~TemporaryFile() { std::remove(path_.c_str()); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};
