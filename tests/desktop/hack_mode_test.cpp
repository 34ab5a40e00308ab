// The xscreensaver hack mode on a real X server, with the probe as the hack: it draws into the
// window it is given, ignores input and ends only on SIGTERM (exit 0) or when its window goes.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>

#include "desktop_harness.h"

namespace lumi::test {
namespace {

// A hack must be gone within a second of SIGTERM; sanitizer builds run several times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr auto kTermBound = 5s;
#else
constexpr auto kTermBound = 1s;
#endif

TEST(DesktopHack, DrawsIntoTheNamedWindowIgnoresInputAndEndsOnSigterm) {
    struct Case {
        const char* name;
        bool byEnvironment;
    };
    for (const Case c : {Case{"-window-id", false}, Case{"XSCREENSAVER_WINDOW", true}}) {
        SCOPED_TRACE(c.name);
        if (!HaveTool("xdotool")) GTEST_SKIP() << "xdotool is not installed (apt-get install xdotool)";
        std::string why;
        auto x = Xvfb::Start(640, 480, 24, why);
        if (!x) GTEST_SKIP() << why;
        const unsigned long target = x->MakeWindow(100, 50, 400, 300, {0, 0, 255});
        auto env = x->Env();
        std::vector<std::string> argv{ProbePath(), "--variant", "white"};
        if (c.byEnvironment) {
            char hex[32];
            std::snprintf(hex, sizeof hex, "0x%lx", target);
            env["XSCREENSAVER_WINDOW"] = hex;
        } else {
            argv.insert(argv.end(), {"-window-id", std::to_string(target)});
        }
        auto probe = Child::Start(argv, env);
        const auto created = probe->WaitForLine("created", 10s);
        ASSERT_TRUE(created);
        // The window's size is the screen's for the saver.
        EXPECT_NE(created->find("screen 400x300 surface 400x300"), std::string::npos) << *created;
        ASSERT_TRUE(probe->WaitForLine("ticking", 10s));
        EXPECT_TRUE(x->WaitForPixel(100 + 20, 50 + 20, {255, 0, 255}, 2s)) << "no marker in the target window";
        EXPECT_TRUE(x->WaitForPixel(100 + 300, 50 + 200, {255, 255, 255}, 2s));
        EXPECT_TRUE(x->WaitForPixel(20, 20, {0, 0, 0}, 2s)) << "drew outside its window";
        // The daemon handles input: keys, buttons and moves do not end a hack.
        ASSERT_EQ(x->Run({"xdotool", "mousemove", "300", "200", "key", "a", "click", "1", "mousemove_relative", "--", "40",
                          "40"}),
                  0);
        EXPECT_EQ(probe->WaitExit(700ms), std::nullopt);
        kill(probe->Pid(), SIGTERM);
        ASSERT_EQ(probe->WaitExit(kTermBound), 0);
        EXPECT_TRUE(probe->Said("destroyed")) << "the window was not closed the ordinary way";
    }
}

TEST(DesktopHack, EndsWhenItsWindowGoes) {
    std::string why;
    auto x = Xvfb::Start(640, 480, 24, why);
    if (!x) GTEST_SKIP() << why;
    const unsigned long target = x->MakeWindow(0, 0, 320, 240, {0, 0, 255});
    auto probe = Child::Start({ProbePath(), "-window-id", std::to_string(target)}, x->Env());
    ASSERT_TRUE(probe->WaitForLine("ticking", 10s));
    x->DestroyWindow(target);
    EXPECT_EQ(probe->WaitExit(2s), 0);
}

TEST(DesktopHack, RootDrawsIntoTheVirtualRootADaemonMarks) {
    std::string why;
    auto x = Xvfb::Start(640, 480, 24, why);
    if (!x) GTEST_SKIP() << why;
    // A screen saver daemon marks its full-screen window as the virtual root.
    const unsigned long vroot = x->MakeWindow(0, 0, 640, 480, {0, 0, 255});
    x->MarkVirtualRoot(vroot);
    auto probe = Child::Start({ProbePath(), "--root", "--variant", "black"}, x->Env());
    ASSERT_TRUE(probe->WaitForLine("ticking", 10s));
    EXPECT_TRUE(x->WaitForPixel(20, 20, {255, 0, 255}, 2s));
    EXPECT_TRUE(x->WaitForPixel(300, 300, {0, 0, 0}, 2s));
    x->DestroyWindow(vroot);
    EXPECT_EQ(probe->WaitExit(2s), 0);
}

// Under a screen saver daemon a hack that ends is reported as crashed: where the saver cannot
// run, the hack keeps its window black, says why once on stderr and waits for SIGTERM.
TEST(DesktopHack, ASaverThatCannotRunLeavesTheHackWaitingForSigterm) {
    struct Case {
        const char* name;
        int depth;
        int width, height;
        const char* mode;
        const char* said;  // the line on stderr, or null when the saver may well run here
        // An installation whose first picture is not a picture, and the settings naming it
        // (else the demo data the program came with).
        bool textAsPicture = false;
    };
    const Case cases[] = {
        {"the wandering saver in a 320 x 240 window", 24, 320, 240, "1", nullptr},
        {"the rose saver on an 8-bit display", 8, 400, 300, "3",
         "lumidrea: this display cannot show the saver; it needs 16, 24 or 32 bits per pixel"},
        {"the wandering saver on an 8-bit display", 8, 400, 300, "1",
         "lumidrea: this display cannot show the saver; it needs 16, 24 or 32 bits per pixel"},
        {"the tile saver meets a text file as its first picture", 24, 400, 300, "0",
         "lumidrea: a picture of the tile saver cannot be read", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        auto x = Xvfb::Start(640, 480, c.depth, why);
        if (!x) GTEST_SKIP() << why;
        TempDir dir;
        if (c.textAsPicture) {
            std::filesystem::copy(std::string(LUMIDREA_DEMO_APPDIR) + "dat", dir.File("dat"),
                                  std::filesystem::copy_options::recursive);
            WriteFile(dir.File("dat/REVIEW00.JPG"), "not a picture\n");
            WriteFile(dir.File("settings.ini"), "[Settings]\nAppDir=" + dir.Path() + "\n");
        }
        const unsigned long target = x->MakeWindow(0, 0, c.width, c.height, {0, 0, 255});
        auto hack = Child::Start({ProgramPath(), "-window-id", std::to_string(target), "--mode", c.mode},
                                 x->Env(dir.File("settings.ini")), {"sh", "-c", "exec \"$@\" 2>&1", "sh"});
        if (c.said) {
            ASSERT_TRUE(hack->WaitForLine(c.said, 15s));
            EXPECT_TRUE(x->WaitForPixel(2, 2, {0, 0, 0}, 5s)) << "the window is not black";
        }
        EXPECT_EQ(hack->WaitExit(2s), std::nullopt) << "the hack ended by itself";
        kill(hack->Pid(), SIGTERM);
        ASSERT_EQ(hack->WaitExit(5s), 0);
        std::vector<std::string> said;
        for (const std::string& l : hack->Lines())
            if (l.rfind("lumidrea: ", 0) == 0) said.push_back(l);
        std::sort(said.begin(), said.end());
        EXPECT_EQ(std::adjacent_find(said.begin(), said.end()), said.end()) << "a line came twice";
    }
}

TEST(DesktopHack, AWindowIdNamingNoWindowFailsAtOnce) {
    std::string why;
    auto x = Xvfb::Start(640, 480, 24, why);
    if (!x) GTEST_SKIP() << why;
    auto program = Child::Start({ProgramPath(), "-window-id", "0x3f00001"}, x->Env());
    const auto code = program->WaitExit(10s);
    ASSERT_TRUE(code);
    EXPECT_NE(*code, 0);
}

}  // namespace
}  // namespace lumi::test
