// One fuzz input run through every reader operation a host can ask for, against the stand-in host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hostapp/plugin_module.h"

namespace fuzz {

// Live host blocks are capped, so a huge announced image is refused as memory instead of exhausting it;
// low enough that the host filling large blocks does not dominate the time per input.
constexpr std::int64_t kBlockLimit = std::int64_t{16} << 20;
// Layers imported per input; the others get their dictionaries only.
constexpr std::int32_t kImportedLayers = 3;

// Treats the bytes as a document: the file check, the storage, the layer count, every layer
// dictionary, the options, then the composite and the first layers imported with several target
// kinds. The module's exports may come from a loaded module or from the plug-in linked in.
// Returns what went wrong beyond a result code (broken sink protocol, leaks, misuse); empty when nothing.
std::vector<std::string> RunDocument(const hostapp::PluginModule& module, const std::uint8_t* data, std::size_t size);

}  // namespace fuzz
