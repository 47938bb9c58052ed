// Fuzz inputs for the plug-in's inner parsers that take bytes already in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// The first byte picks the parser: even for the run-length unpacker (the next two bytes give the
// row length, the rest are packed bytes), 3 modulo 4 for an inflated row with prediction (the
// next byte picks the depth and the curve), any other odd value for the image-resource walk over
// the rest.
// Returns the broken promises found; empty when none.
std::vector<std::string> RunRaw(const std::uint8_t* data, std::size_t size);

}  // namespace fuzz
