// `imbrel convert`: the composite image, one layer, or every layer of each document, as PNG files.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>

#include "hostapp/tool/commands.h"
#include "hostapp/tool/conversion.h"
#include "hostapp/tool/file_header.h"
#include "hostapp/tool/output_file.h"
#include "hostapp/tool/progress_line.h"
#include "hostapp/tool/tool_error.h"
#include "hostapp/tool/utf8_text.h"

namespace imbrel_tool {

namespace {

// A single document this large shows the progress line too.
constexpr std::uint64_t kLongImagePixels = 20'000'000;

// What the command line asks of every document.
struct Request {
    // ParseRequest lets at most one of layer, layerName and allLayersFolder be set; with none of
    // them the composite is written.
    std::optional<std::int32_t> layer;
    std::optional<std::string> layerName;
    std::optional<std::string> allLayersFolder;
    // Never set together with outFolder or allLayersFolder, and only when there is a single
    // document.
    std::optional<std::string> outFile;
    std::optional<std::string> outFolder;
    bool fromLayers = false;  // the composite made from the layers, these shown and these hidden
    // Layer numbers from 0. They are checked against each document when it is composed, since the
    // layer count differs from one document to the next.
    std::vector<int> show;
    std::vector<int> hide;
    TargetChoice choice = TargetChoice::Native;
    hostapp::PngCompression compression;
    bool force = false;
};

// The files written by this call, and the document each came from: a second document of the same
// name must not overwrite the first one's PNG.
using Written = std::map<std::filesystem::path, std::string>;

// The form in which targets are compared: absolute, with "." and ".." folded away as text, so that
// "out/../a.png" and "a.png" count as one file. The target need not exist yet.
std::filesystem::path Key(const std::string& target) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(target, error);
    // If the absolute path cannot be found, the path as given still serves as a key.
    return (error ? std::filesystem::path(target) : absolute).lexically_normal();
}

// Applies even with --force, which allows replacing older files but not the results of this call.
void RefuseToWriteTwice(const Written& written, const std::string& target) {
    if (const auto found = written.find(Key(target)); found != written.end()) {
        throw ToolError(target + ": written already for " + found->second + " in this call");
    }
}

// Either name matches: the Unicode one, or the 8-bit one as stored or as `info` shows it.
bool HasName(const LayerInfo& layer, const std::string& name) {
    return layer.unicodeName == name || layer.name == name || EightBitNameAsUtf8(layer.name) == name;
}

// Searches from layer 0 upwards, so the first of several layers with the same name is taken. No
// match is an error that fails this document only.
std::int32_t LayerNamed(const OpenedDocument& document, const std::string& name) {
    for (std::int32_t k = 0; k < document.LayerCount(); ++k) {
        if (HasName(document.Layer(k), name)) return k;
    }
    throw ToolError(document.Path() + ": no layer is named \"" + name + "\"");
}

std::string FileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// What replaces the document's extension in the name of its PNG: ".png", or "-layerN.png".
std::string PngSuffix(std::optional<std::int32_t> layer) {
    // For art.psd, layer 3 gives art-layer3.png and the composite gives art.png.
    return layer ? "-layer" + std::to_string(*layer) + ".png" : std::string(".png");
}

void MakeFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The error of the creation is not looked at, because the question is whether a folder is
    // there now: one that existed before passes, a plain file of that name does not.
    if (!std::filesystem::is_directory(folder, error)) throw ToolError(folder + ": cannot be made a folder");
}

// Works in two passes: the first settles and checks all target names, the second writes. A name
// refused for the last layer therefore stops the document before its first PNG.
void ConvertAllLayers(OpenedDocument& document, const std::string& folder, const Request& request, Written& written,
                      std::ostream& out) {
    if (document.LayerCount() == 0) {
        out << document.Path() << ": has no layers; nothing written\n";
        return;
    }
    const std::string name = FileName(document.Path());
    // Keyed by layer number; a layer without an entry is an empty one, which the second pass
    // reports as skipped.
    std::map<std::int32_t, std::string> targets;
    for (std::int32_t k = 0; k < document.LayerCount(); ++k) {
        if (document.Layer(k).bounds.Empty()) continue;
        targets[k] = (std::filesystem::path(folder) / ReplaceExtension(name, PngSuffix(k))).string();
        // Refused before anything is written, so a second run does not leave a mix of old and new.
        RefuseToOverwrite(targets[k], request.force);
        RefuseToWriteTwice(written, targets[k]);
    }
    for (std::int32_t k = 0; k < document.LayerCount(); ++k) {
        if (targets.count(k) == 0) {
            out << "skipped layer " << k << " (empty)\n";
        } else {
            ConvertToFile(document, k, request.choice, targets[k], request.force, request.compression, out);
            // Noted only after the conversion returned, so a layer that failed does not claim its
            // name.
            written[Key(targets[k])] = document.Path();
        }
    }
}

// Each layer as its flags say, but those the command line shows or hides.
void ComposeFromLayers(OpenedDocument& document, const Request& request) {
    // Any value other than 0 (hidden) and 1 (shown) that the command line sets; it marks a layer
    // whose own flag decides.
    constexpr std::uint8_t kAsStored = 2;
    std::vector<std::uint8_t> shown(static_cast<std::size_t>(document.LayerCount()), kAsStored);
    // With four layers, --show 1 and --hide 3 turn {2, 2, 2, 2} into {2, 1, 2, 0}. Hiding is
    // applied last, but ParseRequest has already refused a layer named in both lists.
    for (const auto& [layers, value] : {std::pair{&request.show, 1}, std::pair{&request.hide, 0}}) {
        for (const int layer : *layers) {
            // Numbers start at 0, so a document with 3 layers takes 0 to 2 and refuses 3. This
            // test also keeps the write below inside the vector.
            if (layer >= document.LayerCount()) {
                throw ToolError(document.Path() + ": layer " + std::to_string(layer) + " does not exist: the document has " +
                                std::to_string(document.LayerCount()) + (document.LayerCount() == 1 ? " layer" : " layers"));
            }
            shown[static_cast<std::size_t>(layer)] = static_cast<std::uint8_t>(value);
        }
    }
    document.ComposeLayers(std::move(shown));
}

// Opens one document and writes what the request asks of it. Failures leave as exceptions, which
// RunConvert turns into a message before it goes on to the next document.
void ConvertDocument(ToolHost& host, const std::string& path, const Request& request, Written& written,
                     std::ostream& out) {
    OpenedDocument document(host, path);
    // Must come before the conversion, which reads the composite from this same document object.
    if (request.fromLayers) ComposeFromLayers(document, request);
    // The folder is made only once the document has opened, so a call whose documents all fail to
    // open leaves no new folder behind.
    if (const auto& folder = request.outFolder ? request.outFolder : request.allLayersFolder) MakeFolder(*folder);
    if (request.allLayersFolder) {
        ConvertAllLayers(document, *request.allLayersFolder, request, written, out);
        return;
    }
    std::optional<std::int32_t> layer = request.layer;
    // A name is resolved for each document separately, as the same name may sit at another number
    // in the next one.
    if (request.layerName) layer = LayerNamed(document, *request.layerName);
    // The default target lies beside the document; the two lines below replace it whole or move
    // it. ParseRequest lets only one of them apply.
    std::string target = ReplaceExtension(document.Path(), PngSuffix(layer));
    if (request.outFile) target = *request.outFile;
    // Only the file name is kept: docs/art.psd with layer 2 and --out-dir out becomes
    // out/art-layer2.png. Two documents of the same name in different folders thus meet at one
    // target, which the next check refuses.
    if (request.outFolder) target = (std::filesystem::path(*request.outFolder) / FileName(target)).string();
    RefuseToWriteTwice(written, target);
    ConvertToFile(document, layer, request.choice, target, request.force, request.compression, out);
    written[Key(target)] = document.Path();
}

// Rejects options that contradict each other before any value is parsed, so the code after it can
// rely on the combinations left. What depends on a document, such as whether a layer exists, is
// left to the conversion.
Request ParseRequest(const CommandLine& line) {
    ExpectOperands(line, 1, static_cast<std::size_t>(-1));
    // Each Has counts as 0 or 1, so the sum is the number of selections given.
    const int selections = line.Has("--layer") + line.Has("--layer-name") + line.Has("--all-layers");
    if (selections > 1) throw UsageError("give only one of --layer, --layer-name and --all-layers");
    // --show and --hide imply --from-layers, so the three are refused together beside a layer
    // selection.
    const bool fromLayers = line.Has("--from-layers") || line.Has("--show") || line.Has("--hide");
    if (fromLayers && selections > 0) {
        throw UsageError("--from-layers, --show and --hide make the composite; give none of them with a layer");
    }
    if (line.Has("--all-layers") && line.Has("-o")) throw UsageError("-o names one file; --all-layers writes many");
    if (line.Has("-o") && line.Operands().size() > 1) {
        throw UsageError("-o names one file; give --out-dir DIR to convert many documents");
    }
    if (line.Has("-o") && line.Has("--out-dir")) throw UsageError("give only one of -o and --out-dir");
    if (line.Has("--all-layers") && line.Has("--out-dir")) {
        throw UsageError("--all-layers DIR names the folder already; give only one of --all-layers and --out-dir");
    }
    if (line.Has("--fast") && line.Has("--small")) throw UsageError("give only one of --fast and --small");
    Request request;
    request.choice = ParseTargetChoice(line.Value("--as").value_or("native"));
    if (const auto index = line.Value("--layer")) request.layer = ParseIndex("--layer", *index);
    request.layerName = line.Value("--layer-name");
    request.allLayersFolder = line.Value("--all-layers");
    request.outFile = line.Value("-o");
    request.outFolder = line.Value("--out-dir");
    request.fromLayers = fromLayers;
    if (const auto shown = line.Value("--show")) request.show = ParseIndexList("--show", *shown);
    if (const auto hidden = line.Value("--hide")) request.hide = ParseIndexList("--hide", *hidden);
    // Without this check a layer in both lists would silently end up hidden, since
    // ComposeFromLayers applies the hidden list last.
    for (const int layer : request.show) {
        if (std::find(request.hide.begin(), request.hide.end(), layer) != request.hide.end()) {
            throw UsageError("layer " + std::to_string(layer) + " is both shown and hidden");
        }
    }
    // At most one of these two lines applies, as both options together were refused above; with
    // neither, the level keeps its default.
    if (line.Has("--fast")) request.compression.level = hostapp::kPngLevelFast;
    if (line.Has("--small")) request.compression.level = hostapp::kPngLevelSmall;
    if (const auto threads = line.Value("--threads")) {
        const int count = ParseIndex("--threads", *threads);
        // ParseIndex is shared with --layer, where 0 is a valid number, so zero threads has to be
        // refused here.
        if (count == 0) throw UsageError("--threads needs a number of 1 or more, not \"0\"");
        request.compression.workers = static_cast<unsigned>(count);
    }
    request.force = line.Has("--force");
    return request;
}

// Needs at least one document, which ParseRequest has made sure of by the time RunConvert calls
// this.
bool WorthAProgressLine(const std::vector<std::string>& documents) {
    if (documents.size() > 1) return true;
    const std::optional<FileHeader> header = ReadFileHeader(documents.front());
    // The product is taken in 64 bits so that large sides cannot wrap. 5000 x 4000 is exactly the
    // limit and gets no line; 5000 x 4001 does. Without a header there is no line either.
    return header && std::uint64_t{header->columns} * header->rows > kLongImagePixels;
}

// Each document in turn; one that fails is reported and the rest still convert.
int RunConvert(const CommandLine& line, std::ostream& out) {
    // Outside the try below, so a wrong command line ends the whole call before a host is made or
    // a document opened.
    const Request request = ParseRequest(line);
    const std::vector<std::string>& documents = line.Operands();
    ToolHost host;
    // Shared by all documents of the call; this is how a later one learns which targets are taken.
    Written written;
    int status = 0;
    // The terminal is asked about first, so the header is not read when no line could be shown.
    ProgressLine progress(std::cerr, documents.size(), ErrorOutputIsTerminal() && WorthAProgressLine(documents));
    for (std::size_t d = 0; d < documents.size(); ++d) {
        progress.Converting(d, documents[d]);
        // A document's lines are printed when it is done, with the progress line out of the way.
        std::ostringstream lines;
        // Held back until the progress line is hidden and the document's own lines are out, so the
        // message does not land in the middle of them.
        std::optional<std::string> failure;
        try {
            ConvertDocument(host, documents[d], request, written, lines);
        } catch (const std::exception& error) {  // a ToolError, or one the standard library threw
            failure = error.what();
        }
        progress.Hide();
        // Lines gathered before a failure are printed too, as the files they tell of were written.
        // The flush puts them out ahead of the message on the error stream.
        out << lines.str() << std::flush;
        if (failure) {
            std::cerr << "imbrel: " << *failure << '\n';
            status = kExitFailure;
        }
    }
    return status;
}

}  // namespace

// In the option list, true marks an option that takes a value, read with Value in ParseRequest,
// and false one that is only tested with Has. A new option needs its entry here as well as its
// handling there.
Command ConvertCommand() {
    return {"convert",
            "imbrel convert FILE... [-o OUT.png | --out-dir DIR]\n"
            "                    [--layer N | --layer-name NAME | --all-layers DIR |\n"
            "                     --from-layers [--show N,...] [--hide N,...]]\n"
            "                    [--as native|rgb|rgba|indexed] [--fast | --small] [--threads N] [--force]",
            "write the composite image or layers as PNG",
            "Reads the composite image, or one layer, of each FILE through the plug-in and writes it as\n"
            "PNG. A FILE that fails is reported and the others still convert; the status is then 1.\n"
            "  -o OUT.png          the file to write, for one FILE only (default: FILE with .png,\n"
            "                      or -layerN.png)\n"
            "  --out-dir DIR       write the PNGs into DIR, named after each FILE, instead of beside it\n"
            "  --layer N           layer N (0 is the first)\n"
            "  --layer-name NAME   the first layer of that name (its Unicode name or its 8-bit one)\n"
            "  --all-layers DIR    every layer, as DIR/STEM-layerN.png, STEM being FILE's name\n"
            "                      without its folder and extension; empty layers are skipped\n"
            "  --from-layers       the composite made from the layers, not the one FILE stores (a FILE\n"
            "                      that stores none has it made so anyway)\n"
            "  --show N,...        with layers N, ... shown (numbers as info prints them); implies\n"
            "                      --from-layers\n"
            "  --hide N,...        with layers N, ... hidden; implies --from-layers\n"
            "  --as KIND           the pixels asked for: native (what the plug-in proposes; RGB for\n"
            "                      CMYK), rgb, rgba or indexed; a kind the plug-in cannot make for\n"
            "                      this image gives what it proposes\n"
            "  --fast              compress less, for speed (zlib level 1; the default is level 6)\n"
            "  --small             compress most, for the smallest files (zlib level 9)\n"
            "  --threads N         compress on N threads (default: one per core); the file is the same\n"
            "  --force             overwrite files that exist\n"
            "On a terminal, a line on the error output shows the progress of many FILEs or a large one.",
            {{"-o", true}, {"--out-dir", true}, {"--layer", true}, {"--layer-name", true}, {"--all-layers", true},
             {"--from-layers", false}, {"--show", true}, {"--hide", true},
             {"--as", true}, {"--fast", false}, {"--small", false}, {"--threads", true}, {"--force", false}},
            RunConvert};
}

}  // namespace imbrel_tool
