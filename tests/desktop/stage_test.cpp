// The saver's stage on real X screens: magnified on a big screen, reduced in a small hack window,
// each time exactly what lumidrea-render shows for the same run.
#include <gtest/gtest.h>

#include <signal.h>

#include <ctime>
#include <functional>
#include <string_view>
#include <filesystem>
#include <set>
#include <thread>

#include "desktop_harness.h"

namespace lumi::test {
namespace {

std::string DemoAppDir() { return LUMIDREA_DEMO_APPDIR; }

std::string MissingForStage() {
    if (DemoAppDir().empty() || !std::filesystem::exists(DemoAppDir() + "dat/bara1.cfg"))
        return "no demo data in this build (the tools make it)";
    if (!HaveTool("xdotool")) return "xdotool is not installed (apt-get install xdotool)";
    return {};
}

std::string RoseSettings(const TempDir& dir) {
    const std::string path = dir.File("settings.ini");
    WriteFile(path, "[Settings]\nSaverNum=3\nAppDir=" + DemoAppDir() + "\n");
    return path;
}

std::size_t Hash(const std::vector<std::uint8_t>& rgb) {
    return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(rgb.data()), rgb.size()));
}

// The rose saver's frames of lumidrea-render, one per tick of the first seconds, for both
// seconds the run may have been seeded with.
std::set<std::size_t> RenderedRoseFrames(const std::vector<std::string>& sizeAndScale, std::int64_t startedAt) {
    std::set<std::size_t> frames;
    for (std::int64_t t = startedAt; t <= startedAt + 1; ++t) {
        TempDir out;
        std::vector<std::string> argv{LUMIDREA_RENDER, "--mode", "3", "--data", DemoAppDir() + "dat", "--time",
                                      std::to_string(t), "--ms", "6000", "--frames", out.Path(), "--every", "30"};
        argv.insert(argv.end(), sizeAndScale.begin(), sizeAndScale.end());
        auto render = Child::Start(argv, {});
        EXPECT_EQ(render->WaitExit(180s), 0);
        for (const auto& entry : std::filesystem::directory_iterator(out.Path())) {
            int w = 0, h = 0;
            frames.insert(Hash(ReadPngRgb(entry.path().string(), w, h)));
        }
    }
    return frames;
}

std::vector<std::uint8_t> Crop(const std::vector<std::uint8_t>& rgb, int screenWidth, int left, int top, int width, int height) {
    std::vector<std::uint8_t> out;
    for (int y = top; y < top + height; ++y) {
        const auto* row = rgb.data() + (static_cast<std::size_t>(y) * screenWidth + left) * 3;
        out.insert(out.end(), row, row + static_cast<std::size_t>(width) * 3);
    }
    return out;
}

// What `shown` makes of the screen, looked at again and again for the first seconds of a run
// (inside the rose saver's first scene, which lumidrea-render's frames cover).
std::set<std::size_t> Watch(const Xvfb& x, const std::function<std::vector<std::uint8_t>(const std::vector<std::uint8_t>&)>& shown) {
    std::set<std::size_t> seen;
    const auto end = std::chrono::steady_clock::now() + 4500ms;
    while (std::chrono::steady_clock::now() < end) {
        seen.insert(Hash(shown(x.ScreenRgb())));
        std::this_thread::sleep_for(10ms);
    }
    return seen;
}

bool AnyIn(const std::set<std::size_t>& a, const std::set<std::size_t>& b) {
    for (std::size_t h : a)
        if (b.count(h)) return true;
    return false;
}

// xscreensaver's preview pane: a 320 x 240 window shows the whole 640 x 480 stage, reduced, as
// lumidrea-render --size 320x240 --scale auto shows it.
TEST(DesktopStage, ASmallHackWindowShowsTheWholeStageReduced) {
    if (const std::string why = MissingForStage(); !why.empty()) GTEST_SKIP() << why;
    std::string why;
    auto x = Xvfb::Start(640, 480, 24, why);
    if (!x) GTEST_SKIP() << why;
    TempDir dir;
    const unsigned long pane = x->MakeWindow(160, 120, 320, 240, {0, 0, 255});
    const auto startedAt = static_cast<std::int64_t>(std::time(nullptr));
    auto hack = Child::Start({ProgramPath(), "-window-id", std::to_string(pane)}, x->Env(RoseSettings(dir)));
    const auto seen = Watch(*x, [](const auto& rgb) { return Crop(rgb, 640, 160, 120, 320, 240); });
    const auto frames = RenderedRoseFrames({"--size", "320x240", "--scale", "auto"}, startedAt);
    EXPECT_TRUE(AnyIn(seen, frames)) << "the pane showed none of the reduced frames";
    EXPECT_EQ(x->Pixel(100, 100).b, 0) << "drew outside its window";
    kill(hack->Pid(), SIGTERM);
    EXPECT_EQ(hack->WaitExit(5s), 0);
}

// A 1280 x 960 screen shows the 640 x 480 run with every pixel doubled; moves are counted in
// the screen's own pixels: 3 do not end the run, 4 do.
TEST(DesktopStage, ABigScreenShowsTheStageMagnifiedAndCountsMovesInItsOwnPixels) {
    if (const std::string why = MissingForStage(); !why.empty()) GTEST_SKIP() << why;
    std::string why;
    auto x = Xvfb::Start(1280, 960, 24, why);
    if (!x) GTEST_SKIP() << why;
    TempDir dir;
    const auto startedAt = static_cast<std::int64_t>(std::time(nullptr));
    auto program = Child::Start({ProgramPath(), "/s"}, x->Env(RoseSettings(dir)));
    ASSERT_TRUE(x->WaitForFullScreenWindow(15s));
    const auto halved = [](const std::vector<std::uint8_t>& rgb) {
        std::vector<std::uint8_t> out;
        for (int y = 0; y < 960; y += 2)
            for (int column = 0; column < 1280; column += 2) {
                const auto* p = rgb.data() + (static_cast<std::size_t>(y) * 1280 + column) * 3;
                const auto* below = p + 1280 * 3;
                // A block whose four pixels differ matches no frame.
                if (!std::equal(p, p + 3, p + 3) || !std::equal(p, p + 6, below)) return std::vector<std::uint8_t>{};
                out.insert(out.end(), p, p + 3);
            }
        return out;
    };
    const auto seen = Watch(*x, halved);
    EXPECT_TRUE(AnyIn(seen, RenderedRoseFrames({"--size", "640x480"}, startedAt))) << "the screen showed none of the frames, doubled";

    ASSERT_EQ(x->Run({"xdotool", "mousemove_relative", "--", "2", "1"}), 0);
    EXPECT_EQ(program->WaitExit(600ms), std::nullopt) << "a move of 3 pixels ended it";
    ASSERT_EQ(x->Run({"xdotool", "mousemove_relative", "--", "1", "0"}), 0);
    EXPECT_EQ(program->WaitExit(5s), 0);
}

}  // namespace
}  // namespace lumi::test
