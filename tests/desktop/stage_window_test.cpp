// A magnified stage drawn on a real window piece by piece: the window shows the stage and its
// margins after presents, after being covered and uncovered and after a resize, at 24 and 16
// bits and on a server that shares no memory, while the program holds no picture of the window.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "desktop_harness.h"

namespace lumi::test {
namespace {

// As the probe draws: its pattern, the marker over it, dark blue margins.
constexpr int kLogicalWidth = 640, kLogicalHeight = 480, kFactor = 2;
constexpr Xvfb::Rgb kMargin{0, 0, 160};

Xvfb::Rgb Logical(int x, int y, bool pattern) {
    if (x >= 8 && x < 40 && y >= 8 && y < 40) return {255, 0, 255};
    if (!pattern) return {0, 0, 0};
    return {(x * 5) & 255, (y * 3) & 255, (x + y) % 2 ? 240 : 16};
}

// Whether the top-left `width` x `height` of the screen shows the stage placed on a window of
// that size; the first pixel that does not, in `why`.
bool ShowsStage(const std::vector<std::uint8_t>& screen, int screenWidth, int width, int height, bool pattern,
                std::string& why) {
    const int left = (width - kLogicalWidth * kFactor) / 2, top = (height - kLogicalHeight * kFactor) / 2;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool inside = x >= left && y >= top && x < left + kLogicalWidth * kFactor && y < top + kLogicalHeight * kFactor;
            const Xvfb::Rgb want = inside ? Logical((x - left) / kFactor, (y - top) / kFactor, pattern) : kMargin;
            const std::uint8_t* p = screen.data() + (static_cast<std::size_t>(y) * screenWidth + x) * 3;
            // 5- and 6-bit channels at 16 bits.
            if (std::abs(p[0] - want.r) > 8 || std::abs(p[1] - want.g) > 8 || std::abs(p[2] - want.b) > 8) {
                std::ostringstream s;
                s << "pixel " << x << "," << y << " is " << int{p[0]} << " " << int{p[1]} << " " << int{p[2]}
                  << ", not " << want.r << " " << want.g << " " << want.b;
                why = s.str();
                return false;
            }
        }
    return true;
}

bool WaitForStage(const Xvfb& x, int screenWidth, int width, int height, bool pattern, std::string& why) {
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (true) {
        if (ShowsStage(x.ScreenRgb(), screenWidth, width, height, pattern, why)) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(50ms);
    }
}

// Shared memory mapped into the process (what the X server shares with it), in KiB.
std::optional<long> SharedKib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        long value = 0;
        if (key == "RssShmem:" && status >> value) return value;
        status.ignore(1 << 20, '\n');
    }
    return std::nullopt;
}

TEST(DesktopStageWindow, ShowsTheStageAfterPresentsAnExposeAndAResizeHoldingNoPictureOfTheWindow) {
    if (ProbePath().empty()) GTEST_SKIP() << "the probe is not built";
    struct Case {
        const char* name;
        int depth;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"24 bits", 24, {}},
        {"16 bits (5-6-5)", 16, {}},
        {"a server that shares no memory", 24, {"-extension", "MIT-SHM"}},
    };
    constexpr int kWidth = 1600, kHeight = 1200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        auto x = Xvfb::Start(kWidth, kHeight, c.depth, why, c.options);
        if (!x) GTEST_SKIP() << why;
        auto probe = Child::Start({ProbePath(), "--stage", "640x480", "2"}, x->Env());
        ASSERT_TRUE(probe->WaitForLine("ticking", 15s)) << "the probe did not tick";
        EXPECT_TRUE(WaitForStage(*x, kWidth, kWidth, kHeight, true, why)) << "after the presents: " << why;

        // A picture of the window would be the window's size (7.3 MiB at 32 bits, 3.7 at 16).
        const long windowKib = static_cast<long>(kWidth) * kHeight * (c.depth == 16 ? 2 : 4) / 1024;
        const std::optional<long> shared = SharedKib(probe->Pid());
        ASSERT_TRUE(shared.has_value());
        EXPECT_LT(*shared, windowKib / 2) << "KiB of shared memory held";

        // Covered and uncovered: drawn again from the stage, margins too.
        const unsigned long cover = x->MakeWindow(100, 50, 900, 500, {255, 255, 0});
        ASSERT_TRUE(x->WaitForPixel(120, 60, {255, 255, 0}, 5s));
        x->DestroyWindow(cover);
        EXPECT_TRUE(WaitForStage(*x, kWidth, kWidth, kHeight, true, why)) << "after an expose: " << why;

        // Made smaller: placed again in the middle with new margins (the window is painted
        // again, as after a lost surface).
        const std::optional<unsigned long> window = x->WaitForFullScreenWindow(5s);
        ASSERT_TRUE(window.has_value());
        XResizeWindow(x->X(), *window, 1500, 1100);
        XSync(x->X(), False);
        EXPECT_TRUE(WaitForStage(*x, kWidth, 1500, 1100, true, why)) << "after a resize: " << why;

        kill(probe->Pid(), SIGTERM);
        EXPECT_EQ(probe->WaitExit(5s), 0);
    }
}

}  // namespace
}  // namespace lumi::test
