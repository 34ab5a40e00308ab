// The preview road (/p <X11 window id>) of the real program: an empty child in the host's window
// that lives exactly as long as that window.
#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "desktop_harness.h"

namespace lumi::test {
namespace {

// Waits until the host window has a child of ours.
std::optional<unsigned long> WaitForChild(const Xvfb& x, unsigned long host, std::chrono::milliseconds timeout) {
    // The deadline is fixed once, and the loop polls every 20 ms until it passes.
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        const auto kids = x.Children(host);
        // Returns the last child in the list as soon as there is any.
        if (!kids.empty()) return kids.back();
        std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
}

TEST(DesktopPreview, TheChildCoversTheHostDrawsNothingAndEndsWithIt) {
    std::string why;
    auto x = Xvfb::Start(640, 480, 24, why);
    if (!x) GTEST_SKIP() << why;
    TempDir dir;
    // The host is at (50, 60), 152x112, in green 0,128,0; the test compares against that colour
    // later.
    const unsigned long host = x->MakeWindow(50, 60, 152, 112, {0, 128, 0});
    // The host id is passed in decimal, with a settings file in a fresh temporary directory given
    // through the environment.
    auto program = Child::Start({ProgramPath(), "/p", std::to_string(host)}, x->Env(dir.File("settings.ini")));
    const auto child = WaitForChild(*x, host, 15s);
    ASSERT_TRUE(child) << "no child window in the host";
    const auto g = x->WindowGeometry(*child);
    ASSERT_TRUE(g);
    // Coordinates are relative to the host, so a child at 0,0 with the host's size covers it
    // exactly.
    EXPECT_EQ(g->x, 0);
    EXPECT_EQ(g->y, 0);
    EXPECT_EQ(g->width, 152);
    EXPECT_EQ(g->height, 112);
    // The host's picture stays: the preview has no background and paints nothing.
    std::this_thread::sleep_for(200ms);
    // Just inside the top-left corner, an inner point, and the last pixel: 50 + 152 - 1 = 201 and
    // 60 + 112 - 1 = 171.
    for (auto [px, py] : {std::pair{51, 61}, std::pair{120, 110}, std::pair{201, 171}}) {
        const auto c = x->Pixel(px, py);
        EXPECT_EQ(c.r, 0);
        EXPECT_EQ(c.g, 128);
        EXPECT_EQ(c.b, 0);
    }
    // No exit within 300 ms means the program is still running while its host exists.
    EXPECT_EQ(program->WaitExit(300ms), std::nullopt) << "the preview ended while its host was there";
    x->DestroyWindow(host);
    // Destroying the host must end the program with code 0.
    EXPECT_EQ(program->WaitExit(5s), 0);
}

TEST(DesktopPreview, WithoutAUsableHostTheProgramEndsAtOnce) {
    std::string why;
    auto x = Xvfb::Start(640, 480, 24, why);
    if (!x) GTEST_SKIP() << why;
    TempDir dir;
    // No id, id 0, and a number for which the test made no window.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"/p"}, std::vector<std::string>{"/p", "0"}, std::vector<std::string>{"/p", "12345"}}) {
        SCOPED_TRACE(args.back());
        std::vector<std::string> argv{ProgramPath()};
        argv.insert(argv.end(), args.begin(), args.end());
        auto program = Child::Start(argv, x->Env(dir.File("settings.ini")));
        EXPECT_EQ(program->WaitExit(10s), 0);
    }
    // After all three runs, no window of theirs is left at the top level.
    EXPECT_TRUE(x->Children(x->Root()).empty());
}

TEST(DesktopPreview, TerminationEndsItCleanly) {
    std::string why;
    auto x = Xvfb::Start(640, 480, 24, why);
    if (!x) GTEST_SKIP() << why;
    TempDir dir;
    const unsigned long host = x->MakeWindow(0, 0, 100, 80, {0, 0, 255});
    auto program = Child::Start({ProgramPath(), "/p", std::to_string(host)}, x->Env(dir.File("settings.ini")));
    ASSERT_TRUE(WaitForChild(*x, host, 15s));
    // The signal is sent only after the child exists, so it reaches a running preview rather than
    // one still starting.
    kill(program->Pid(), SIGTERM);
    EXPECT_EQ(program->WaitExit(1s), 0);
    EXPECT_TRUE(x->Children(host).empty()) << "the preview child outlived the program";
}

}  // namespace
}  // namespace lumi::test
