// Messages for every result code the plug-in or the host can answer with.
#include "hostapp/tool/failure_reasons.h"

#include <cstdio>
#include <filesystem>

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
        case kZelErr_NotThisFormat: return "not a version-1 or version-2 document of this kind";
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
    // The host's byte streams stop at 2 GB, so a larger document cannot be read to its end.
    if (result == kZelErr_ReadFailed && LiesBeyondStreamReach(path)) {
        return "its data lies beyond 2 GB, where the host's byte stream cannot reach";
    }
    if (result != kZelErr_NotThisFormat) return DescribeResult(result);
    // One code covers a foreign file and every layout the plug-in does not deliver.
    const std::optional<FileHeader> header = ReadFileHeader(path);
    if (!header || !header->signatureMatches) return DescribeResult(result);
    if (!ReadableVersion(header->version)) {
        return "version " + std::to_string(header->version) + " of the format is not supported";
    }
    const std::string layout = UnsupportedLayout(*header);
    if (!layout.empty()) return layout;
    // The document as a whole is deliverable, so the refusal concerns the channels of a layer.
    return "the plug-in cannot deliver these channels in this colour mode and depth";
}

std::string FileProblem(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) return {};
    return std::filesystem::exists(path, error) ? "not a file" : "no such file";
}

}  // namespace imbrel_tool
