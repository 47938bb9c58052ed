// What the bundled samples and small writer-made documents must show, worked out from their planes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "samples/sample_documents.h"

// The samples' documents by file name.
const docwriter::Document& SampleDocument(const std::string& fileName);

// Planes interleaved pixel by pixel, 8-bit samples.
std::vector<std::uint8_t> Interleaved(const std::vector<const docwriter::Plane*>& planes);
