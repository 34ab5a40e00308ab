// The full-screen window on a real X server: its creation variants, the input that ends it,
// depths, termination and message boxes, through a small probe program on the desktop backend.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "desktop_harness.h"

namespace lumi::test {
namespace {

constexpr int kWidth = 640, kHeight = 480;

struct ProbeRun {
    std::unique_ptr<Xvfb> x;
    std::unique_ptr<Child> probe;
    std::string created;  // the probe's "created ..." line
};

// Starts a server and the probe on it; empty `x` means the test is skipped (reason in `why`).
ProbeRun StartProbe(std::vector<std::string> args, int depth, std::string& why,
                    const std::function<void(Xvfb&)>& before = {}) {
    ProbeRun run;
    if (!HaveTool("xdotool")) {
        why = "xdotool is not installed (apt-get install xdotool)";
        return run;
    }
    run.x = Xvfb::Start(kWidth, kHeight, depth, why);
    if (!run.x) return run;
    if (before) before(*run.x);
    args.insert(args.begin(), ProbePath());
    run.probe = Child::Start(args, run.x->Env());
    if (auto line = run.probe->WaitForLine("created", 10s)) run.created = *line;
    return run;
}

// Whether a file whose name holds `name` is mapped into process `pid`.
bool Maps(pid_t pid, const std::string& name) {
    return ReadFile("/proc/" + std::to_string(pid) + "/maps").find(name) != std::string::npos;
}

#define START_PROBE(run, depth, ...)                                      \
    std::string why_;                                                     \
    ProbeRun run = StartProbe(std::vector<std::string>{__VA_ARGS__}, depth, why_); \
    if (!run.x) GTEST_SKIP() << why_;                                     \
    ASSERT_FALSE(run.created.empty()) << "the probe made no window";

TEST(DesktopSaverWindow, EachKindOfInputEndsTheRunWithCodeZero) {
    struct Case {
        const char* name;
        std::vector<std::string> xdotool;
    };
    const Case cases[] = {
        {"a key", {"key", "a"}},
        {"Alt alone", {"key", "alt"}},
        {"left button", {"click", "1"}},
        {"middle button", {"click", "2"}},
        {"right button", {"click", "3"}},
        {"a move of 4 pixels", {"mousemove_relative", "--", "4", "0"}},
        {"a move of 3 + 2", {"mousemove_relative", "--", "-3", "2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        START_PROBE(run, 24, "--variant", "black");
        ASSERT_TRUE(run.probe->WaitForLine("ticking", 10s));
        std::vector<std::string> cmd{"xdotool"};
        cmd.insert(cmd.end(), c.xdotool.begin(), c.xdotool.end());
        ASSERT_EQ(run.x->Run(cmd), 0);
        EXPECT_EQ(run.probe->WaitExit(5s), 0);
        EXPECT_TRUE(run.probe->Said("destroyed")) << "the window was not closed the ordinary way";
    }
}

TEST(DesktopSaverWindow, SmallMovesAddUpAndOnlyTheFourthPixelEndsIt) {
    START_PROBE(run, 24, "--variant", "black");
    ASSERT_TRUE(run.probe->WaitForLine("ticking", 10s));
    // The window appeared under the pointer: that position is the recorded one.
    for (const char* step : {"1", "1", "1"}) ASSERT_EQ(run.x->Run({"xdotool", "mousemove_relative", "--", step, "0"}), 0);
    EXPECT_EQ(run.probe->WaitExit(700ms), std::nullopt) << "a movement of 3 pixels in all ended the run";
    ASSERT_EQ(run.x->Run({"xdotool", "mousemove_relative", "--", "0", "1"}), 0);
    EXPECT_EQ(run.probe->WaitExit(5s), 0);
}

// Losing the focus is the movement test without a move: it ends nothing while the pointer stays.
TEST(DesktopSaverWindow, AnotherWindowTakingTheFocusDoesNotEndIt) {
    std::string why;
    unsigned long other = 0;
    ProbeRun run = StartProbe({"--variant", "black"}, 24, why,
                              [&](Xvfb& x) { other = x.MakeWindow(0, 0, 50, 50, {0, 0, 255}); });
    if (!run.x) GTEST_SKIP() << why;
    ASSERT_TRUE(run.probe->WaitForLine("ticking", 10s));
    run.x->Focus(other);
    EXPECT_TRUE(run.probe->WaitForLine("deactivated", 5s)) << "the focus loss did not reach the window";
    EXPECT_EQ(run.probe->WaitExit(700ms), std::nullopt) << "a deactivation without movement ended the run";
    ASSERT_EQ(run.x->Run({"xdotool", "key", "a"}), 0);  // the key goes to the other window now
    EXPECT_EQ(run.probe->WaitExit(700ms), std::nullopt);
    ASSERT_EQ(run.x->Run({"xdotool", "click", "1"}), 0);  // the pointer is still over ours
    EXPECT_EQ(run.probe->WaitExit(5s), 0);
}

// The saver reads and moves the pointer (its button nudge); a move of ours is a move like any
// other and ends the run.
TEST(DesktopSaverWindow, SetCursorPosMovesThePointerAndGetCursorPosReadsIt) {
    START_PROBE(run, 24, "--variant", "black", "--warp", "123", "45");
    EXPECT_EQ(run.probe->WaitForLine("warped", 10s), "warped 123 45");
    EXPECT_EQ(run.probe->WaitExit(5s), 0);
    EXPECT_EQ(run.x->Pointer(), std::make_pair(123, 45));
}

TEST(DesktopSaverWindow, CreationVariantsStartWhiteBlackOrWithTheDesktop) {
    struct Case {
        const char* variant;
        Xvfb::Rgb expected;  // at (200, 200), where the test shows a red window beforehand
    };
    const Case cases[] = {{"white", {255, 255, 255}}, {"black", {0, 0, 0}}, {"none", {255, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        std::string why;
        unsigned long red = 0;
        ProbeRun run = StartProbe({"--variant", c.variant}, 24, why,
                                  [&](Xvfb& x) { red = x.MakeWindow(100, 100, 200, 200, {255, 0, 0}); });
        if (!run.x) GTEST_SKIP() << why;
        ASSERT_FALSE(run.created.empty());
        EXPECT_NE(run.created.find("screen 640x480 surface 640x480 bits 32 masks ff0000 ff00 ff available 1"),
                  std::string::npos)
            << run.created;
        ASSERT_TRUE(run.probe->WaitForLine("ticking", 10s));
        // Our window is the top one, covers the screen, and shows the marker it presents.
        const auto top = run.x->Children(run.x->Root());
        ASSERT_FALSE(top.empty());
        EXPECT_NE(top.back(), red);
        EXPECT_TRUE(run.x->WaitForPixel(20, 20, {255, 0, 255}, 2s));
        EXPECT_TRUE(run.x->WaitForPixel(200, 200, c.expected, 2s));
        EXPECT_TRUE(run.x->WaitForPixel(500, 400, std::string(c.variant) == "white" ? Xvfb::Rgb{255, 255, 255}
                                                                                   : Xvfb::Rgb{0, 0, 0},
                                        2s));
        if (std::string(c.variant) == "none") {
            // The screen's pixels hold the desktop too, for a saver that copies it.
            EXPECT_TRUE(run.probe->Lines().size() >= 2);
            bool seen = false;
            for (const std::string& l : run.probe->Lines()) seen |= l == "pixel 200 200 255 0 0";
            EXPECT_TRUE(seen);
        }
        run.x->Run({"xdotool", "key", "Escape"});
        EXPECT_EQ(run.probe->WaitExit(5s), 0);
    }
}

TEST(DesktopSaverWindow, DepthSixteenGivesAFiveSixFiveSurface) {
    START_PROBE(run, 16, "--variant", "white");
    EXPECT_NE(run.created.find("bits 16 masks f800 7e0 1f available 1"), std::string::npos) << run.created;
    ASSERT_TRUE(run.probe->WaitForLine("ticking", 10s));
    EXPECT_TRUE(run.x->WaitForPixel(20, 20, {255, 0, 255}, 2s, 0));
    EXPECT_TRUE(run.x->WaitForPixel(300, 300, {255, 255, 255}, 2s, 0));
}

TEST(DesktopSaverWindow, AnEightBitScreenHasNoDisplayForTheEngine) {
    START_PROBE(run, 8, "--variant", "black");
    EXPECT_NE(run.created.find("surface 0x0 bits 8"), std::string::npos) << run.created;
    EXPECT_NE(run.created.find("available 0"), std::string::npos) << run.created;
    ASSERT_EQ(run.x->Run({"xdotool", "key", "a"}), 0);
    EXPECT_EQ(run.probe->WaitExit(5s), 0);
}

TEST(DesktopSaverWindow, TerminationSignalsCloseTheWindowAndExitZero) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        START_PROBE(run, 24, "--variant", "black");
        ASSERT_TRUE(run.probe->WaitForLine("ticking", 10s));
        kill(run.probe->Pid(), sig);
        EXPECT_EQ(run.probe->WaitExit(1s), 0);
        EXPECT_TRUE(run.probe->Said("destroyed"));
    }
}

TEST(DesktopMessageBox, ShowsAboveTheSaverAndAnswers) {
    START_PROBE(run, 24, "--variant", "black", "--message-while-running", "ファイルが見つかりません");
    ASSERT_TRUE(run.probe->WaitForLine("ticking", 10s));
    // The box is a window of its own, titled with the application's title, above ours.
    auto search = Child::Start({"xdotool", "search", "--sync", "--name", "^LUMIDREA$"}, run.x->Env());
    const auto found = search->ReadLine(10s);
    ASSERT_TRUE(found);
    const unsigned long box = std::stoul(*found);
    EXPECT_TRUE(Maps(run.probe->Pid(), "lumidrea-gtk-ui.so"));
    bool above = false;
    for (int i = 0; i < 100 && !above; ++i) {
        const auto top = run.x->Children(run.x->Root());
        above = !top.empty() && top.back() == box;
        if (!above) std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(above);
    // Owned by the full-screen window, so a window manager keeps it above that and modal to it.
    const auto owner = run.x->TransientFor(box);
    ASSERT_TRUE(owner);
    const auto ownerGeometry = run.x->WindowGeometry(*owner);
    ASSERT_TRUE(ownerGeometry);
    EXPECT_EQ(ownerGeometry->width, kWidth);
    EXPECT_EQ(ownerGeometry->height, kHeight);
    if (const char* shots = std::getenv("LUMIDREA_SCREENSHOTS")) run.x->Screenshot(std::string(shots) + "/message-box.png");
    // While it is up, the saver's input rules wait: a key goes to the box and answers it.
    ASSERT_EQ(run.x->Run({"xdotool", "key", "Return"}), 0);
    EXPECT_EQ(run.probe->WaitForLine("answer", 5s), "answer 1");
    kill(run.probe->Pid(), SIGTERM);
    EXPECT_EQ(run.probe->WaitExit(2s), 0);
}

// GTK and the libraries under it come with the first box, not before: a run that shows none does
// not carry them.
TEST(DesktopMessageBox, TheToolkitIsNotLoadedBeforeABoxIsShown) {
    START_PROBE(run, 24, "--variant", "black");
    ASSERT_TRUE(run.probe->WaitForLine("ticking", 10s));
    for (const char* library : {"libgtk-3", "libgdk-3", "libpango", "libcairo", "libfontconfig", "lumidrea-gtk-ui"})
        EXPECT_FALSE(Maps(run.probe->Pid(), library)) << library << " is loaded";
    kill(run.probe->Pid(), SIGTERM);
    EXPECT_EQ(run.probe->WaitExit(2s), 0);
}

// A program whose dialog module is missing still answers a box: at once, with its first button.
TEST(DesktopMessageBox, WithoutTheDialogModuleTheFirstButtonAnswers) {
    std::string why;
    auto x = Xvfb::Start(kWidth, kHeight, 24, why);
    if (!x) GTEST_SKIP() << why;
    TempDir dir;  // the probe alone, with no lib/lumidrea/modules/ beside it
    const std::string probe = dir.File("probe");
    std::filesystem::copy_file(ProbePath(), probe);
    auto run = Child::Start({probe, "--message", "ファイルが見つかりません", "--type", "0x24"}, x->Env());
    EXPECT_EQ(run->WaitForLine("answer", 10s), "answer 6");  // yes, of yes and no
    EXPECT_EQ(run->WaitExit(5s), 0);
}

}  // namespace
}  // namespace lumi::test
