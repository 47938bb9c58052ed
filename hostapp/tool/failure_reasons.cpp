// Messages for every result code the plug-in or the host can answer with.
#include "hostapp/tool/failure_reasons.h"

#include <cstdio>

#include "hostapp/host.h"
#include "hostapp/tool/file_header.h"

namespace imbrel_tool {

std::string DescribeResult(ZelResult result) {
    switch (result) {
        case kZelOk: return "no error";
        case kZelErr_InvalidArgument: return "the plug-in refused the request as invalid";
        case kZelErr_NoMemory: return "too large to decode, or out of memory";
        case kZelErr_ModuleBusy: return "the module still has live objects";
        case kZelErr_NoInterface: return "the module does not offer this interface";
        case kZelErr_NoClass: return "the module does not offer this class";
        case kZelErr_ReadFailed: return "truncated or unreadable";
        case kZelErr_SinkFinished: return "the image was cut short";
        case kZelErr_BadResources: return "malformed image resources";
        case kZelErr_NotThisFormat: return "not a version-1 document of this kind";
        case hostapp::kNoSuchFile: return "no such file";
        case hostapp::kRefused: return "the host refused a service";
        default: break;
    }
    char text[40];
    std::snprintf(text, sizeof text, "failed with code 0x%08X", static_cast<unsigned>(result));
    return text;
}

std::string ExplainRefusal(const std::string& path, ZelResult result) {
    // A short file of another kind cannot be read as far as its header ends.
    if (result == kZelErr_ReadFailed && !StartsWithSignature(path)) return DescribeResult(kZelErr_NotThisFormat);
    if (result != kZelErr_NotThisFormat) return DescribeResult(result);
    // One code covers a foreign file, an unsupported colour mode or depth, and a damaged layer record.
    const std::optional<FileHeader> header = ReadFileHeader(path);
    if (!header || !header->signatureMatches || header->version != 1) return DescribeResult(result);
    if (!ColourModeSupported(header->colourMode)) {
        return "colour mode " + std::to_string(header->colourMode) + " is not supported";
    }
    if (!DepthSupported(header->depth)) return "a depth of " + std::to_string(header->depth) + " bits is not supported";
    return "a layer record is damaged: its blend signature is not \"IMBR\"";
}

}  // namespace imbrel_tool
