// The xscreensaver hack mode on a real X server, with the probe as the hack: it draws into the
// window it is given, ignores input and ends only on SIGTERM (exit 0) or when its window goes.
#include <gtest/gtest.h>
#include <signal.h>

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
