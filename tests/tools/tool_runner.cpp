/*
 * Runs a built tool as a child process with its stdout and stderr sent to files in a scratch
 * TempDir, waits for it to end, then returns its exit status and both outputs as text. TempDir
 * makes a uniquely named folder under the system temporary folder and deletes it and its contents
 * when destroyed, so RunTool reads both files before its own TempDir goes away.
 */
#include "tool_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace lumi::tooltest {

std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TempDir::TempDir() {
    // The counter is shared by every TempDir in this process, and the pid keeps parallel test
    // processes apart. When the name already exists, create_directory returns false and the loop
    // tries the next number.
    static std::atomic<int> counter{0};
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        const auto p = base / ("lumidrea-tools-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        if (std::filesystem::create_directory(p)) {
            m_path = p.string();
            break;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ec);
}

ToolRun RunTool(const std::string& program, const std::vector<std::string>& args) {
    TempDir io;
    const std::string outPath = io / "stdout", errPath = io / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    ToolRun run;
    // If the spawn fails or the child ends by a signal, status stays -1 and the outputs come back
    // empty or partial.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = ReadFileText(outPath);
    run.err = ReadFileText(errPath);
    return run;
}

ToolRun RunRender(const std::vector<std::string>& args) { return RunTool(LUMIDREA_RENDER_EXE, args); }

}  // namespace lumi::tooltest
