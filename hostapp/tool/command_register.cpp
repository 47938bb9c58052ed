// `imbrel register`: the registry entries the plug-in writes, as the host receives them.
#include <cstdio>
#include <cstring>

#include "hostapp/tool/commands.h"
#include "hostapp/tool/failure_reasons.h"
#include "hostapp/tool/tool_error.h"
#include "hostapp/tool/tool_host.h"

namespace imbrel_tool {

namespace {

// Has the plug-in register itself with the host's registry, then prints what the registry holds: a
// line for each entry with its class and interface, and its values indented below. The text
// helpers turn raw ids and typed bytes into something readable, falling back to a hex dump or
// "unknown interface" for what they don't recognise. Registration has to succeed before the
// entries are read; a failure ends the command with a ToolError.
std::string GuidText(const ZelGuid& id) {
    // The braces, 32 hex digits and four dashes make 38 characters, 39 with the terminator.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", id.data1, id.data2,
                  id.data3, id.data4[0], id.data4[1], id.data4[2], id.data4[3], id.data4[4], id.data4[5], id.data4[6],
                  id.data4[7]);
    return text;
}

std::string InterfaceName(const ZelGuid& id) {
    if (id == zel_id::kAgent) return "IZelAgent";
    if (id == zel_id::kReader) return "IZelReader";
    if (id == zel_id::kPixelSink) return "IZelPixelSink";
    return "unknown interface";
}

std::string ValueText(const hostapp::BagValue& value) {
    if (value.type == kZelValueString) {
        std::string text(1, '"');
        text.append(value.bytes.begin(), value.bytes.end());
        return text + '"';
    }
    // Bytes are read as an id only when their length is exactly that of a ZelGuid, which also
    // bounds the copy below; other lengths go to the hex dump.
    if (value.type == kZelValueBytes && value.bytes.size() == sizeof(ZelGuid)) {
        ZelGuid id{};
        // Copied rather than cast, since a byte vector's data need not be aligned for a ZelGuid.
        std::memcpy(&id, value.bytes.data(), sizeof id);
        return GuidText(id) + " (" + InterfaceName(id) + ", 16 bytes)";
    }
    std::string text = "type " + std::to_string(value.type) + ":";
    for (const std::uint8_t byte : value.bytes) {
        // A space, two hex digits and the terminator fill the four characters exactly.
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", byte);
        text += hex;
    }
    return text;
}

int RunRegister(const CommandLine& line, std::ostream& out) {
    ExpectOperands(line, 0, 0);
    ToolHost host;
    // A reference to the host's own registry, so the entries written through Register are the ones
    // the loop below sees.
    hostapp::Registry& registry = host.Services().TheRegistry();
    {
        // The block ends the registrar reference before the entries are printed.
        const Ref<IZelRegister> registrar = host.NewRegister();
        if (const ZelResult result = registrar->Register(&registry, nullptr); result != kZelOk) {
            throw ToolError("registration failed: " + DescribeResult(result));
        }
    }
    for (const hostapp::RegistryEntry& entry : registry.Entries()) {
        // Another class id gets no name in front, just its GUID.
        const std::string className = entry.classId == zel_id::kAgentClass ? "CIB30Agent " : "";
        out << className << GuidText(entry.classId) << ", " << InterfaceName(entry.interfaceId) << " "
            << GuidText(entry.interfaceId) << '\n';
        for (const hostapp::BagValue& value : entry.values->Values()) {
            out << "  " << value.key << " = " << ValueText(value) << '\n';
        }
    }
    return 0;
}

}  // namespace

Command RegisterCommand() {
    return {"register", "imbrel register", "print the registry entries the plug-in writes",
            "Loads the plug-in, has it register its class with this host's registry and prints\n"
            "every entry with its values.",
            {}, RunRegister};
}

}  // namespace imbrel_tool
