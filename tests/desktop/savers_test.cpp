// The five savers of the real program on a real X server, on the demo data: the picture they
// show and the input that ends them.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <thread>

#include "desktop_harness.h"

namespace lumi::test {
namespace {

// The frames compare at lumidrea-render's default size; the other runs leave a margin round
// the 640 x 480 stages, so the corner shows the background.
constexpr int kWidth = 640, kHeight = 480;
constexpr int kWideWidth = 800, kWideHeight = 600;

std::string DemoAppDir() {
    return LUMIDREA_DEMO_APPDIR;
}

std::string RenderPath() {
    return LUMIDREA_RENDER;
}

// Why the saver tests cannot run here, or empty.
std::string MissingForSavers() {
    if (DemoAppDir().empty() || !std::filesystem::exists(DemoAppDir() + "dat/bara1.cfg"))
        return "no demo data in this build (the tools make it)";
    if (!HaveTool("xdotool")) return "xdotool is not installed (apt-get install xdotool)";
    return {};
}

std::string SettingsFor(const TempDir& dir, int mode) {
    const std::string path = dir.File("settings.ini");
    WriteFile(path, "[Settings]\nSaverNum=" + std::to_string(mode) + "\nAppDir=" + DemoAppDir() + "\n");
    return path;
}

struct SaverRun {
    std::unique_ptr<Xvfb> x;
    TempDir dir;
    std::unique_ptr<Child> program;
    std::int64_t startedAt = 0;  // calendar seconds just before the start
};

// Starts the saver of `mode` full-screen; `before` runs on the fresh server first.
std::unique_ptr<SaverRun> StartSaver(int mode, int depth, std::string& why, const std::function<void(Xvfb&)>& before = {},
                                     bool wide = true) {
    auto run = std::make_unique<SaverRun>();
    run->x = wide ? Xvfb::Start(kWideWidth, kWideHeight, depth, why) : Xvfb::Start(kWidth, kHeight, depth, why);
    if (!run->x) return nullptr;
    if (before) before(*run->x);
    run->startedAt = static_cast<std::int64_t>(std::time(nullptr));
    run->program = Child::Start({ProgramPath(), "/s"}, run->x->Env(SettingsFor(run->dir, mode)));
    return run;
}

std::size_t PixelsOtherThan(const std::vector<std::uint8_t>& rgb, Xvfb::Rgb c) {
    std::size_t n = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        n += rgb[i] != c.r || rgb[i + 1] != c.g || rgb[i + 2] != c.b;
    return n;
}

// Waits until the screen holds `background` at its corner and at least `drawn` pixels of
// something else (the saver's clips or pictures).
bool WaitForPicture(const Xvfb& x, Xvfb::Rgb background, std::size_t drawn, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (true) {
        const auto rgb = x.ScreenRgb();
        const Xvfb::Rgb corner{rgb[0], rgb[1], rgb[2]};
        if (corner.r == background.r && corner.g == background.g && corner.b == background.b &&
            PixelsOtherThan(rgb, background) >= drawn)
            return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(50ms);
    }
}

// Waits until the screen is no longer one colour.
bool WaitForDrawing(const Xvfb& x, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (true) {
        const auto rgb = x.ScreenRgb();
        if (PixelsOtherThan(rgb, Xvfb::Rgb{rgb[0], rgb[1], rgb[2]}) >= 400) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(50ms);
    }
}

// Renders `mode` headless for `ms` milliseconds with a frame every `every` and tells whether
// the screen equals one of the frames.
bool MatchesARenderedFrame(const std::vector<std::uint8_t>& screen, int mode, std::int64_t time, int depth, int ms,
                           int every) {
    TempDir frames;
    auto render = Child::Start({RenderPath(), "--mode", std::to_string(mode), "--data", DemoAppDir() + "dat",
                                "--size", "640x480", "--depth", std::to_string(depth), "--time", std::to_string(time),
                                "--ms", std::to_string(ms), "--frames", frames.Path(), "--every", std::to_string(every)},
                               {});
    if (render->WaitExit(120s) != 0) return false;
    for (const auto& entry : std::filesystem::directory_iterator(frames.Path())) {
        int w = 0, h = 0;
        if (ReadPngRgb(entry.path().string(), w, h) == screen) return true;
    }
    return false;
}

struct ModeCase {
    int mode;
    const char* name;
    Xvfb::Rgb background;  // at the screen's corner
};
const ModeCase kModes[] = {
    {0, "tile", {0, 0, 0}},  {1, "wandering", {0, 96, 96}}, {2, "revue", {0, 0, 0}},
    {3, "rose", {0, 0, 0}},  // filled in from the headless picture below
    {4, "finger", {0, 0, 0}},
};

TEST(DesktopSavers, EachModeShowsItsPictureAndEndsOnAKey) {
    if (const std::string why = MissingForSavers(); !why.empty()) GTEST_SKIP() << why;
    for (ModeCase c : kModes) {
        SCOPED_TRACE(c.name);
        std::string why;
        // The wandering saver starts on the desktop as it was: show one first.
        auto run = StartSaver(c.mode, 24, why, [&](Xvfb& x) {
            if (c.mode == 1) x.MakeWindow(0, 0, kWideWidth, kWideHeight, c.background);
        });
        if (!run) GTEST_SKIP() << why;
        ASSERT_TRUE(run->x->WaitForFullScreenWindow(15s)) << "no full-screen window";
        if (c.mode == 3) {
            // The rose stage's grey, as the headless run shows it at its first frame.
            int w = 0, h = 0;
            TempDir out;
            auto render = Child::Start({RenderPath(), "--mode", "3", "--data", DemoAppDir() + "dat", "--ms", "0",
                                        "--out", out.File("first.png")},
                                       {});
            ASSERT_EQ(render->WaitExit(60s), 0);
            const auto first = ReadPngRgb(out.File("first.png"), w, h);
            ASSERT_FALSE(first.empty());
            c.background = Xvfb::Rgb{first[0], first[1], first[2]};
        }
        EXPECT_TRUE(WaitForPicture(*run->x, c.background, 400, 8s)) << "background or clips missing";
        if (const char* shots = std::getenv("LUMIDREA_SCREENSHOTS"))
            run->x->Screenshot(std::string(shots) + "/saver-" + c.name + ".png");
        ASSERT_EQ(run->x->Run({"xdotool", "key", "space"}), 0);
        EXPECT_EQ(run->program->WaitExit(5s), 0);
    }
}

// Where the moment does not depend on the clock, the desktop shows exactly what the headless
// run shows after the same number of ticks.
TEST(DesktopSavers, TheScreenIsAFrameOfTheHeadlessRun) {
    if (const std::string why = MissingForSavers(); !why.empty()) GTEST_SKIP() << why;
    if (RenderPath().empty()) GTEST_SKIP() << "lumidrea-render is not built";
    struct Case {
        int mode;
        int depth;
    };
    // The finger saver never seeds the generator; the rose saver seeds it with the start second.
    for (const Case c : {Case{4, 24}, Case{3, 24}, Case{4, 16}}) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " depth " + std::to_string(c.depth));
        std::string why;
        auto run = StartSaver(c.mode, c.depth, why, {}, false);
        if (!run) GTEST_SKIP() << why;
        ASSERT_TRUE(run->x->WaitForFullScreenWindow(15s));
        std::this_thread::sleep_for(1500ms);  // some ticks in, well inside the first scene
        const auto screen = run->x->ScreenRgb();
        ASSERT_EQ(run->x->Run({"xdotool", "key", "space"}), 0);
        EXPECT_EQ(run->program->WaitExit(5s), 0);
        bool matched = false;
        for (std::int64_t t = run->startedAt; t <= run->startedAt + 1 && !matched; ++t)
            matched = MatchesARenderedFrame(screen, c.mode, t, c.depth == 24 ? 32 : c.depth, 6000, 30);
        EXPECT_TRUE(matched) << "the screen is none of the headless frames";
    }
}

TEST(DesktopSavers, ClicksAndRealMovesEndEveryModeButSmallMovesDoNot) {
    if (const std::string why = MissingForSavers(); !why.empty()) GTEST_SKIP() << why;
    for (const ModeCase& c : kModes) {
        for (const bool click : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (click ? " click" : " move"));
            std::string why;
            auto run = StartSaver(c.mode, 24, why);
            if (!run) GTEST_SKIP() << why;
            ASSERT_TRUE(run->x->WaitForFullScreenWindow(15s));
            // Input counts once the saver runs: its picture is up and its first position recorded.
            ASSERT_TRUE(WaitForDrawing(*run->x, 10s));
            if (click) {
                ASSERT_EQ(run->x->Run({"xdotool", "click", "1"}), 0);
            } else {
                ASSERT_EQ(run->x->Run({"xdotool", "mousemove_relative", "--", "2", "1"}), 0);
                EXPECT_EQ(run->program->WaitExit(600ms), std::nullopt) << "a move of 3 pixels ended it";
                ASSERT_EQ(run->x->Run({"xdotool", "mousemove_relative", "--", "1", "0"}), 0);
            }
            EXPECT_EQ(run->program->WaitExit(5s), 0);
        }
    }
}

TEST(DesktopSavers, AnimatedSaversExitMinusOneOnAnEightBitScreen) {
    if (const std::string why = MissingForSavers(); !why.empty()) GTEST_SKIP() << why;
    for (int mode = 1; mode <= 4; ++mode) {
        SCOPED_TRACE(mode);
        std::string why;
        auto run = StartSaver(mode, 8, why);
        if (!run) GTEST_SKIP() << why;
        EXPECT_EQ(run->program->WaitExit(15s), 255);
    }
}

}  // namespace
}  // namespace lumi::test
