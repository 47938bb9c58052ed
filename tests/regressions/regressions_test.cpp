// Every kept fuzz reproducer and seed runs through the same driver as in the fuzz targets: the
// document driver against the loaded module, the raw driver against the plug-in's code linked in.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/document_driver.h"
#include "fuzz/raw_driver.h"
#include "tests/support/bytes.h"

namespace {

namespace fs = std::filesystem;

// The files of fuzz/<kind>/<target>, which need not exist (a target without findings has none).
std::vector<fs::path> Inputs(const char* kind, const char* target) {
    const fs::path folder = fs::path(IMBREL_FUZZ_INPUTS) / kind / target;
    std::vector<fs::path> files;
    if (!fs::is_directory(folder)) return files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    return files;
}

template <class Run>
void ReplayEach(const std::vector<fs::path>& files, Run run) {
    for (const fs::path& file : files) {
        const std::vector<std::uint8_t> bytes = docwriter::ReadFile(file);
        for (const std::string& problem : run(bytes)) ADD_FAILURE() << file.filename().string() << ": " << problem;
    }
}

class DocumentInputs : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(module.Load(hostapp::PluginModule::DefaultPath(), &error)) << error;
    }
    hostapp::PluginModule module;
};

TEST_P(DocumentInputs, RunCleanThroughEveryReaderOperation) {
    const std::vector<fs::path> files = Inputs(GetParam(), "document");
    if (std::string(GetParam()) == "corpus") {
        ASSERT_FALSE(files.empty()) << "the seed corpus is missing";
    }
    ReplayEach(files, [&](const std::vector<std::uint8_t>& bytes) {
        return fuzz::RunDocument(module, bytes.data(), bytes.size());
    });
}

class RawInputs : public ::testing::TestWithParam<const char*> {};

TEST_P(RawInputs, RunCleanThroughTheInnerParsers) {
    ReplayEach(Inputs(GetParam(), "raw"),
               [](const std::vector<std::uint8_t>& bytes) { return fuzz::RunRaw(bytes.data(), bytes.size()); });
}

INSTANTIATE_TEST_SUITE_P(Fuzz, DocumentInputs, ::testing::Values("regressions", "corpus"));
INSTANTIATE_TEST_SUITE_P(Fuzz, RawInputs, ::testing::Values("regressions", "corpus"));

}  // namespace
