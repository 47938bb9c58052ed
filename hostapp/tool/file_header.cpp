// Reading the fixed header and naming what it holds.
#include "hostapp/tool/file_header.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "hostapp/host.h"

namespace imbrel_tool {

namespace {

// Decodes big-endian numbers from the first 26 bytes of a file and turns them into wording for
// reports and refusals. ReadFileHeader fills a FileHeader, which UnsupportedLayout then judges as
// a whole. The signature and size checks need no decoded header and go to the file themselves.
// Nothing is cached, so a call that takes a path looks at the file again.
constexpr std::size_t kHeaderBytes = 26;

std::uint16_t Big16(const unsigned char* at) { return static_cast<std::uint16_t>(at[0] << 8 | at[1]); }
// The bytes are widened before shifting, because a first byte of 0x80 or more would otherwise be
// shifted into the sign bit of an int.
std::uint32_t Big32(const unsigned char* at) {
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
}

}  // namespace

std::optional<FileHeader> ReadFileHeader(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    unsigned char bytes[kHeaderBytes];
    if (!file.read(reinterpret_cast<char*>(bytes), kHeaderBytes)) return std::nullopt;
    FileHeader header;
    // A foreign signature does not stop the decoding, so callers must look at signatureMatches
    // before they trust the other fields.
    header.signatureMatches = std::memcmp(bytes, "IMBD", 4) == 0;
    header.version = Big16(bytes + 4);
    header.channels = Big16(bytes + 12);
    header.rows = Big32(bytes + 14);
    header.columns = Big32(bytes + 18);
    header.depth = Big16(bytes + 22);
    header.colourMode = Big16(bytes + 24);
    return header;
}

bool StartsWithSignature(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    char start[4] = {};
    file.read(start, sizeof start);
    const std::streamsize got = file.gcount();
    // Comparing just the bytes received lets a cut-off document still count as one: a file holding
    // only "IM" passes, an empty file does not.
    return got > 0 && std::memcmp(start, "IMBD", static_cast<std::size_t>(got)) == 0;
}

bool ReadableVersion(std::uint16_t version) { return version == 1 || version == 2; }

bool LiesBeyondStreamReach(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // The error is tested first, since file_size returns the largest possible value when it fails,
    // which would look like a huge file.
    return !error && size > static_cast<std::uintmax_t>(hostapp::kStreamReach);
}

std::string ColourModeName(std::uint16_t mode) {
    switch (mode) {
        case 0: return "bitmap";
        case 1: return "greyscale";
        case 2: return "indexed";
        case 3: return "RGB";
        case 4: return "CMYK";
        case 7: return "multichannel";
        case 8: return "duotone";
        case 9: return "Lab";
        default: return "colour mode " + std::to_string(mode);
    }
}

// The first failing check decides the message, running from mode to depth to channel count.
// ExplainRefusal takes an empty answer to mean that the header is not the cause.
std::string UnsupportedLayout(const FileHeader& header) {
    const std::uint16_t mode = header.colourMode;
    const std::string depth = "a depth of " + std::to_string(header.depth) + " bits is not supported";
    if (mode > 4 && mode != 8 && mode != 9) return "colour mode " + std::to_string(mode) + " is not supported";
    // Depths 1 to 8, 16 and 32 get past this line, and the mode checks below narrow them: 12 bits
    // fails here, 8 bits in bitmap mode on the next line.
    if (header.depth < 1 || (header.depth > 8 && header.depth != 16 && header.depth != 32)) return depth;
    if (mode == 0 && header.depth != 1) return depth + " in bitmap mode";
    if (mode == 2 && header.depth != 8) return depth + " in indexed mode";
    if (mode == 4 && header.depth == 32) return depth + " in CMYK mode";
    if (mode == 9 && header.depth != 8 && header.depth != 16) return depth + " in Lab mode";
    // The plug-in counts channels in a signed 16-bit number.
    if (header.channels > 32767) return std::to_string(header.channels) + " channels are more than a document can have";
    if (mode == 2 && header.channels < 1) return "an indexed image without channels is not supported";
    if (mode == 3 && header.depth == 16 && header.channels < 3) {
        return "16-bit RGB needs 3 colour channels, and the document has " + std::to_string(header.channels);
    }
    if (mode == 9 && header.channels < 3) {
        return "Lab needs 3 colour channels, and the document has " + std::to_string(header.channels);
    }
    return {};
}

}  // namespace imbrel_tool
