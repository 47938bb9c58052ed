// The imbrel tool: picks the command, runs it, and turns failures into one line and an exit status.
#include <iostream>
#include <string>
#include <vector>

#include "hostapp/heap_reuse.h"
#include "hostapp/tool/commands.h"
#include "hostapp/tool/tool_error.h"

namespace imbrel_tool {

namespace {

// Runs the tool for one command line: finds the command by name, parses the remaining arguments
// against its options and returns its exit status. Run does this work, and main only hands it the
// arguments without the program name. Commands report failure by throwing, and Run turns the
// exception into a message on the error stream and a status. Ordinary output goes to standard
// output.
std::vector<Command> AllCommands() {
    return {InfoCommand(), CheckCommand(), ConvertCommand(), SheetCommand(), RegisterCommand(), DemoCommand()};
}

void PrintOverview(std::ostream& out) {
    out << "usage: imbrel COMMAND [ARGUMENTS]   (imbrel COMMAND --help for one command)\n\n"
           "Inspects, checks and converts layered raster documents (.imb) through the import plug-in.\n\n";
    for (const Command& command : AllCommands()) {
        // Summaries start in a common column: "info" is followed by 6 spaces. A name must not
        // exceed 10 characters, since the subtraction is unsigned.
        out << "  " << command.name << std::string(10 - command.name.size(), ' ') << command.summary << '\n';
    }
}

void PrintUsage(const Command& command, std::ostream& out) { out << "usage: " << command.usage << '\n'; }

int Run(const std::vector<std::string>& arguments) {
    if (!arguments.empty() && (arguments.front() == "--help" || arguments.front() == "-h" ||
                               arguments.front() == "help")) {
        PrintOverview(std::cout);
        return 0;
    }
    // No arguments at all means the demo command, which then gets an empty argument list.
    const std::string name = arguments.empty() ? "demo" : arguments.front();
    // This list has to outlive the pointer below, which refers to one of its elements.
    const std::vector<Command> commands = AllCommands();
    const Command* command = nullptr;
    for (const Command& candidate : commands) {
        if (candidate.name == name) command = &candidate;
    }
    if (command == nullptr) {
        std::cerr << "imbrel: unknown command \"" << name << "\"\n";
        PrintOverview(std::cerr);
        return kExitUsage;
    }
    // The command's name is dropped, but with no arguments there is nothing to step over, and
    // begin() + 1 would pass the end.
    const std::vector<std::string> rest(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end());
    try {
        // Parsing sits inside the try, so a UsageError raised here is answered like one raised by
        // the command itself.
        const CommandLine line(rest, command->options);
        if (line.WantsHelp()) {
            PrintUsage(*command, std::cout);
            std::cout << '\n' << command->details << '\n';
            return 0;
        }
        return command->run(line, std::cout);
    } catch (const UsageError& error) {
        std::cerr << "imbrel " << command->name << ": " << error.what() << '\n';
        PrintUsage(*command, std::cerr);
        return kExitUsage;
    } catch (const std::exception& error) {  // a ToolError, or one the standard library threw
        // Output already produced is flushed first, so it comes ahead of the error line when both
        // go to the same terminal.
        std::cout.flush();
        std::cerr << "imbrel: " << error.what() << '\n';
        return kExitFailure;
    }
}

}  // namespace

}  // namespace imbrel_tool

int main(int argc, char** argv) {
    hostapp::KeepFreedBlocksInHeap();
    return imbrel_tool::Run(std::vector<std::string>(argv + 1, argv + argc));
}
