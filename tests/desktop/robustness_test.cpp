// The program when its surroundings fail: the X server going away under a running saver ends it
// at once with a line that says so, and SIGTERM while a saver is still loading ends it cleanly.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <thread>

#include "desktop_harness.h"

namespace lumi::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr auto kPrompt = 10s;  // sanitizer builds run several times slower
#else
constexpr auto kPrompt = 3s;
#endif

std::string DemoAppDir() { return LUMIDREA_DEMO_APPDIR; }

bool HaveDemoData() { return std::filesystem::exists(DemoAppDir() + "dat/bara1.cfg"); }

std::string SettingsFor(const TempDir& dir, int mode) {
    const std::string path = dir.File("settings.ini");
    WriteFile(path, "[Settings]\nSaverNum=" + std::to_string(mode) + "\nAppDir=" + DemoAppDir() + "\n");
    return path;
}

// The program's standard error joins its output, so the test reads what it says there.
const std::vector<std::string> kBothStreams{"/bin/sh", "-c", "exec \"$@\" 2>&1", "sh"};

TEST(DesktopRobustness, TheXServerGoingAwayEndsARunningSaverAtOnceWithALineOnStderr) {
    if (ProgramPath().empty() || !HaveDemoData()) GTEST_SKIP() << "no program or no demo data in this build";
    const struct {
        int mode;
        const char* name;
    } modes[] = {{0, "tile"}, {1, "wander"}, {3, "rose"}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.name);
        std::string why;
        std::unique_ptr<Xvfb> x = Xvfb::Start(640, 480, 24, why);
        if (!x) GTEST_SKIP() << why;
        TempDir dir;
        auto program = Child::Start({ProgramPath(), "/s"}, x->Env(SettingsFor(dir, m.mode)), kBothStreams);
        ASSERT_TRUE(program);
        ASSERT_TRUE(x->WaitForFullScreenWindow(kPrompt)) << "the saver did not show";
        std::this_thread::sleep_for(300ms);  // well into its ticks
        x->Kill();
        const std::optional<int> code = program->WaitExit(kPrompt);
        ASSERT_TRUE(code) << "still running after the server went";
        EXPECT_EQ(*code, 1);
        EXPECT_TRUE(program->Said("lumidrea: lost the connection to the X server"));
    }
}

TEST(DesktopRobustness, SigtermWhileASaverLoadsEndsItCleanly) {
    if (ProgramPath().empty() || !HaveDemoData()) GTEST_SKIP() << "no program or no demo data in this build";
    // The tile saver reads seventeen pictures and the rose saver its first scene as they start:
    // the signal comes before, during and right after that.
    const struct {
        int mode;
        const char* name;
    } modes[] = {{0, "tile"}, {3, "rose"}};
    for (const auto& m : modes) {
        for (const auto delay : {0ms, 20ms, 80ms, 250ms}) {
            SCOPED_TRACE(std::string(m.name) + " after " + std::to_string(delay.count()) + " ms");
            std::string why;
            std::unique_ptr<Xvfb> x = Xvfb::Start(640, 480, 24, why);
            if (!x) GTEST_SKIP() << why;
            TempDir dir;
            auto program = Child::Start({ProgramPath(), "/s"}, x->Env(SettingsFor(dir, m.mode)), kBothStreams);
            ASSERT_TRUE(program);
            std::this_thread::sleep_for(delay);
            // The shell has become the program by now, or is about to: its pid is the program's.
            kill(program->Pid(), SIGTERM);
            const std::optional<int> code = program->WaitExit(kPrompt);
            ASSERT_TRUE(code) << "still running after SIGTERM";
            // A signal that arrives before the program has set up its handling ends it as the
            // signal does by default; once set up, the program ends itself with 0.
            EXPECT_TRUE(*code == 0 || *code == 128 + SIGTERM) << *code;
            for (const std::string& line : program->Lines()) EXPECT_EQ(line.find("rror"), std::string::npos) << line;
        }
    }
}

}  // namespace
}  // namespace lumi::test
