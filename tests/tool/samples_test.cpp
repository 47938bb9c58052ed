// The committed samples are what their generator makes, so neither drifts from the other.
#include <gtest/gtest.h>

#include "samples/sample_documents.h"
#include "tests/support/bytes.h"

namespace {

TEST(Samples, TheCommittedFilesMatchTheGenerator) {
    for (const samples::SampleDocument& sample : samples::SampleDocuments()) {
        const docwriter::Bytes committed = docwriter::ReadFile(std::string(IMBREL_SOURCE_DIR) + "/samples/" + sample.fileName);
        EXPECT_EQ(committed, sample.document.bytes()) << sample.fileName << ": run the samples target";
        EXPECT_LT(committed.size(), 32u * 1024) << sample.fileName;
    }
}

}  // namespace
