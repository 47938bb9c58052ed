// Sample documents kept once for all tests, and interleaving of their planes.
#include "tests/tool/sample_expectations.h"

#include <stdexcept>

// Supplies expected pixels: the samples are generated on the first call, so later references point
// into the same list, and an unknown name throws.
const docwriter::Document& SampleDocument(const std::string& fileName) {
    static const std::vector<samples::SampleDocument> all = samples::SampleDocuments();
    for (const samples::SampleDocument& sample : all) {
        if (sample.fileName == fileName) return sample.document;
    }
    throw std::invalid_argument("no sample " + fileName);
}

// Needs at least one plane and none shorter than the first: {1, 2} and {3, 4} give 1, 3, 2, 4.
std::vector<std::uint8_t> Interleaved(const std::vector<const docwriter::Plane*>& planes) {
    std::vector<std::uint8_t> pixels;
    for (std::size_t i = 0; i < planes.front()->size(); ++i) {
        for (const docwriter::Plane* plane : planes) pixels.push_back(static_cast<std::uint8_t>((*plane)[i]));
    }
    return pixels;
}
