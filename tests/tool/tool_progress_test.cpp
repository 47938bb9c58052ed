// The progress line of `imbrel convert`, with the error output on a pseudo-terminal.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "hostapp/plugin_module.h"
#include "tests/tool/tool_runner.h"

extern char** environ;

namespace {

struct TerminalRun {
    int status = -1;
    std::string terminal;  // what the error output drew
};

// The tool with its error output on a terminal and its output into `out`.
TerminalRun RunOnTerminal(std::vector<std::string> arguments, const std::string& out) {
    TerminalRun run;
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return run;
    const std::string tool = hostapp::PluginModule::ExecutableFolder() + "imbrel";
    arguments.insert(arguments.begin(), tool);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, slave, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addclose(&actions, master);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(slave);
    if (spawned == 0) {
        char buffer[4096];
        ssize_t got = 0;
        // The read fails (EIO) once the tool has gone and the terminal has no writer left.
        while ((got = read(master, buffer, sizeof buffer)) > 0) run.terminal.append(buffer, static_cast<std::size_t>(got));
        int status = 0;
        if (waitpid(child, &status, 0) == child && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    }
    close(master);
    return run;
}

TEST(ToolProgress, ManyDocumentsShowOneLineThatIsClearedAtTheEnd) {
    ScratchFolder folder;
    const TerminalRun run = RunOnTerminal(
        {"convert", SamplePath("sample.imb"), SamplePath("grey.imb"), "--out-dir", folder.File("png")}, folder.File("out.txt"));
    EXPECT_EQ(run.status, 0) << run.terminal;
    // A long path loses its start, never the name.
    const std::size_t first = run.terminal.find("\r0 of 2 done, converting ");
    const std::size_t second = run.terminal.find("\r1 of 2 done, converting ");
    ASSERT_NE(first, std::string::npos) << run.terminal;
    ASSERT_NE(second, std::string::npos) << run.terminal;
    EXPECT_NE(run.terminal.find("sample.imb (", first), std::string::npos) << run.terminal;
    EXPECT_NE(run.terminal.find("grey.imb (", second), std::string::npos) << run.terminal;
    EXPECT_NE(run.terminal.find(" s)", second), std::string::npos) << run.terminal;
    // Nothing is left drawn: the terminal ends with the line blanked and the cursor at its start.
    ASSERT_FALSE(run.terminal.empty());
    EXPECT_EQ(run.terminal.back(), '\r');
    EXPECT_EQ(run.terminal.find_first_not_of(" \r", run.terminal.find_last_of(')') + 1), std::string::npos) << run.terminal;
    const docwriter::Bytes out = docwriter::ReadFile(folder.File("out.txt"));
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2);
}

TEST(ToolProgress, OneSmallDocumentShowsNone) {
    ScratchFolder folder;
    const TerminalRun run = RunOnTerminal({"convert", SamplePath("grey.imb"), "-o", folder.File("g.png")},
                                          folder.File("out.txt"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.terminal, "");
}

}  // namespace
