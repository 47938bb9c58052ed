// The fixed 26-byte header of a document, read by the tool to name the colour mode and explain refusals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace imbrel_tool {

struct FileHeader {
    bool signatureMatches = false;  // "IMBD"
    std::uint16_t version = 0;
    std::uint16_t channels = 0;
    std::uint32_t rows = 0;
    std::uint32_t columns = 0;
    std::uint16_t depth = 0;
    std::uint16_t colourMode = 0;
};

// None when the file cannot be opened or holds fewer than 26 bytes.
std::optional<FileHeader> ReadFileHeader(const std::string& path);

// False when the file's first bytes (up to four) differ from the signature "IMBD", or it is empty.
bool StartsWithSignature(const std::string& path);

// Versions 1 and 2 (large documents) are the ones the plug-in reads.
bool ReadableVersion(std::uint16_t version);

// True when the file is larger than the host's byte streams can address: bytes from 2^31 - 1 on.
bool LiesBeyondStreamReach(const std::string& path);

// "RGB", "greyscale", ...; "colour mode N" for a code without a name.
std::string ColourModeName(std::uint16_t mode);

// Why the plug-in cannot deliver a document with this header, e.g. "colour mode 7 is not
// supported"; empty when the header's mode, depth and channel count are ones it delivers.
std::string UnsupportedLayout(const FileHeader& header);

}  // namespace imbrel_tool
