// The program as a hack of the real xscreensaver daemon: started by the daemon in its window with
// the mode from the programs line, ended by SIGTERM at deactivation with exit code 0.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <thread>

#include "desktop_harness.h"

namespace lumi::test {
namespace {

constexpr uid_t kNobody = 65534;

std::string DemoAppDir() {
    return LUMIDREA_DEMO_APPDIR;
}

// Runs `argv` as the daemon's user to completion; its exit code.
int RunAs(const std::vector<std::string>& wrapper, const std::vector<std::string>& argv,
          const std::map<std::string, std::string>& env) {
    auto c = Child::Start(argv, env, wrapper);
    return c ? c->WaitExit(20s).value_or(-1) : -1;
}

std::optional<std::string> WaitForFile(const std::string& path, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        const std::string text = ReadFile(path);
        if (!text.empty() && text.back() == '\n') return text.substr(0, text.size() - 1);
        std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
}

TEST(DesktopXscreensaver, RunsAsAHackAndEndsBySigtermWithCodeZero) {
    if (!HaveTool("xscreensaver") || !HaveTool("xscreensaver-command"))
        GTEST_SKIP() << "xscreensaver is not installed (apt-get install xscreensaver)";
    if (!HaveTool("xdotool")) GTEST_SKIP() << "xdotool is not installed (apt-get install xdotool)";
    if (DemoAppDir().empty() || !std::filesystem::exists(DemoAppDir() + "dat/bara1.cfg"))
        GTEST_SKIP() << "no demo data in this build (the tools make it)";
    // The daemon refuses to run hacks as root: run it as an unprivileged user.
    std::vector<std::string> asUser;
    if (geteuid() == 0) {
        if (!HaveTool("setpriv")) GTEST_SKIP() << "running as root without setpriv to drop privileges";
        asUser = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    std::string why;
    auto x = Xvfb::Start(640, 480, 24, why);
    if (!x) GTEST_SKIP() << why;

    TempDir home;
    // The hack line runs a wrapper that keeps the program's pid and exit code; it ignores
    // SIGTERM itself so that it outlives the program and writes the code down.
    WriteFile(home.File("hack.sh"), "#!/bin/sh\ntrap '' TERM\n\"" + ProgramPath() + "\" \"$@\" &\necho $! > \"" +
                                        home.File("pid") + "\"\nwait $!\necho $? > \"" + home.File("code") + "\"\n");
    chmod(home.File("hack.sh").c_str(), 0755);
    // The stored choice is the revue saver; the programs line asks for the rose saver.
    WriteFile(home.File("settings.ini"), "[Settings]\nSaverNum=2\nAppDir=" + DemoAppDir() + "\n");
    WriteFile(home.File(".xscreensaver"), "timeout:\t0:30:00\nlock:\t\tFalse\nfade:\t\tFalse\nunfade:\t\tFalse\n"
                                          "splash:\t\tFalse\nmode:\t\tone\nselected:\t0\nprograms:\t" +
                                              home.File("hack.sh") + " --root --mode 3\t\\n\n");
    if (geteuid() == 0) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home.Path()))
            if (chown(entry.path().c_str(), kNobody, kNobody) != 0) GTEST_SKIP() << "cannot hand the home to nobody";
        if (chown(home.Path().c_str(), kNobody, kNobody) != 0) GTEST_SKIP() << "cannot hand the home to nobody";
        if (RunAs(asUser, {"test", "-x", ProgramPath()}, {}) != 0)
            GTEST_SKIP() << "the unprivileged user cannot run " << ProgramPath();
    }
    auto env = x->Env(home.File("settings.ini"));
    env["HOME"] = home.Path();
    auto daemon = Child::Start({"xscreensaver", "--no-splash"}, env, asUser);
    ASSERT_TRUE(daemon);

    // Activation: the daemon answers once it is up.
    bool active = false;
    for (int i = 0; i < 50 && !active; ++i) {
        active = RunAs(asUser, {"xscreensaver-command", "-activate"}, env) == 0;
        if (!active) std::this_thread::sleep_for(200ms);
    }
    ASSERT_TRUE(active) << "xscreensaver did not take the activation";
    const auto pid = WaitForFile(home.File("pid"), 10s);
    ASSERT_TRUE(pid) << "the daemon did not start our hack";

    // It draws into the daemon's window: the rose stage's grey reaches the corner (the revue
    // saver's stage would leave it black, the rose saver's first erase white).
    bool drawn = false;
    for (int i = 0; i < 100 && !drawn; ++i) {
        const auto c = x->Pixel(2, 2);
        drawn = c.r > 64 && c.r < 250 && c.r == c.g && c.g == c.b;  // grey: neither black nor the white erase
        if (!drawn) std::this_thread::sleep_for(100ms);
    }
    if (const char* shots = std::getenv("LUMIDREA_SCREENSHOTS")) x->Screenshot(std::string(shots) + "/xscreensaver.png");
    EXPECT_TRUE(drawn) << "the screen does not show the rose saver";

    // Deactivation: the daemon sees a key and ends the hack with SIGTERM. Right after blanking it
    // ignores input for a moment, so the key is pressed again until it counts.
    std::optional<std::string> code;
    for (int i = 0; i < 10 && !code; ++i) {
        ASSERT_EQ(x->Run({"xdotool", "key", "a"}), 0);
        code = WaitForFile(home.File("code"), 1s);
    }
    EXPECT_EQ(code, "0");
    const pid_t hack = static_cast<pid_t>(std::stol(*pid));
    EXPECT_TRUE(kill(hack, 0) != 0 && errno == ESRCH) << "the program is still there";
}

}  // namespace
}  // namespace lumi::test
