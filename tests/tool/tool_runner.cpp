// Running the tool through the shell, with its error output kept in a file beside its output.
#include "tests/tool/tool_runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include "hostapp/plugin_module.h"

namespace {

#if defined(_WIN32)
// Builds a shell command for the tool beside the test program, runs it and gives back its status,
// output and error text. RunTool reads the output through a pipe and the errors from a scratch
// file, which keeps the two apart; ConvertAndRead adds the convert command and reads the PNG.
// ScratchFolder owns a temporary folder and removes it with all its files when it goes, so paths
// from File and Write are of use only while it lives.
constexpr const char* kToolName = "imbrel.exe";
#define popen _popen
#define pclose _pclose
#else
constexpr const char* kToolName = "imbrel";
#endif

// Double quotes for the Windows shell, single quotes for a POSIX one.
std::string Quoted(const std::string& word) {
#if defined(_WIN32)
    return "\"" + word + "\"";
#else
    std::string quoted = "'";
    // A single quote cannot stand within single quotes, so the word is closed, an escaped quote
    // added and the word opened again: it's becomes 'it'\''s'.
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
#endif
}

}  // namespace

ReadPngImage ConvertAndRead(const std::vector<std::string>& arguments, const std::string& out) {
    std::vector<std::string> all = {"convert"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    all.insert(all.end(), {"-o", out});
    const ToolRun run = RunTool(all);
    EXPECT_EQ(run.status, 0) << run.err;
    return ReadPng(out);
}

ToolRun RunTool(const std::vector<std::string>& arguments) {
    ScratchFolder scratch;
    const std::string errors = scratch.File("stderr.txt");
    // The name is appended with no separator, so ExecutableFolder has to end in one; SamplePath
    // relies on the same.
    std::string command = Quoted(hostapp::PluginModule::ExecutableFolder() + kToolName);
    for (const std::string& argument : arguments) {
        command += ' ';
        command += Quoted(argument);
    }
    command += " 2>";
    command += Quoted(errors);
#if defined(_WIN32)
    // cmd.exe drops the outer quotes of a line that starts with one.
    command = "\"" + command + "\"";
#endif
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, got);
    // pclose waits for the command to end, so the error file is complete before it is read below.
    const int status = pclose(pipe);
#if defined(_WIN32)
    run.status = status;
#else
    // A shell that did not exit normally gives -1, the same status as a pipe that could not be
    // opened.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    const docwriter::Bytes errorBytes = docwriter::ReadFile(errors);
    run.err.assign(errorBytes.begin(), errorBytes.end());
    // The Windows runtime writes text mode: line ends come back as CR LF.
    for (std::string* text : {&run.out, &run.err}) {
        std::string plain;
        for (const char c : *text) {
            if (c != '\r') plain += c;
        }
        *text = plain;
    }
    return run;
}

ScratchFolder::ScratchFolder() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / ("imbrel-tool-test-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
    // With an error code a failed removal is ignored instead of thrown, as an exception leaving a
    // destructor would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ScratchFolder::File(const std::string& name) const { return (path_ / name).string(); }

std::string ScratchFolder::Write(const std::string& name, const docwriter::Bytes& bytes) const {
    const std::string path = File(name);
    docwriter::WriteFile(path, bytes);
    return path;
}

std::string SamplePath(const std::string& name) {
    return hostapp::PluginModule::ExecutableFolder() + "samples/" + name;
}
