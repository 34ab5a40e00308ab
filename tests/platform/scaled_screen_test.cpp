#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/core/rect.h"
#include "platform/core/scaled_screen.h"

namespace lumi {
namespace {

const PixelFormat kFormats[] = {PixelFormat::Indexed8(), PixelFormat::Rgb565(), PixelFormat::Bgr24(),
                                PixelFormat::Xrgb32()};

constexpr int kLogicalW = 37, kLogicalH = 23;

// One step of a run: logical pixels given new values (or set to what they hold), then a frame
// presented over `area`; or the physical screen made again at another size.
struct Step {
    const char* what;
    std::vector<POINT> changed;
    std::vector<POINT> rewritten;  // written with the value they already have
    RECT area;
    SIZE newPhysical{};
    bool wholeArea = false;  // nothing to compare with: the area is written and told whole
};

// A stage presented as frames, beside one that presents every area whole: the physical screens
// stay alike at every step, and a frame tells exactly the physical pixels that differ from before.
TEST(StagePresent, FramesWriteAndTellOnlyWhatChanged) {
    const Step steps[] = {
        {"nothing changed", {}, {}, {0, 0, kLogicalW, kLogicalH}},
        {"one pixel", {{17, 4}}, {}, {10, 0, 30, 10}},
        {"pixels far apart, others rewritten alike", {{1, 2}, {36, 20}}, {{5, 5}, {20, 9}}, {0, 0, kLogicalW, kLogicalH}},
        {"first and last of a row", {{0, 22}, {36, 22}}, {}, {0, 20, kLogicalW, kLogicalH}},
        {"a change outside the area waits for its own frame", {{35, 3}, {12, 5}}, {}, {10, 0, 30, kLogicalH}},
        {"its frame", {}, {}, {30, 0, kLogicalW, 10}},
        {"an area reaching past the stage", {{36, 0}}, {}, {30, -5, 60, 4}},
        {"the screen made again", {{3, 3}}, {}, {0, 0, 8, 8}, {kLogicalW * 3 + 5, kLogicalH * 3 + 1}, true},
        {"a frame before a whole picture", {{2, 2}}, {}, {0, 0, 8, 8}, {}, true},
        {"a whole picture", {}, {}, {0, 0, kLogicalW, kLogicalH}, {}, true},
        {"frames again", {{4, 6}}, {}, {0, 0, kLogicalW, kLogicalH}},
    };
    std::mt19937 rng(5);
    for (const PixelFormat& format : kFormats)
        for (int factor : {1, 2, 3}) {
            SCOPED_TRACE(::testing::Message() << "bits " << format.bits << " factor " << factor);
            SIZE physicalSize{kLogicalW * factor + 6, kLogicalH * factor + 3};
            const StagePlan plan{SIZE{kLogicalW, kLogicalH}, factor};
            ScaledScreen frames, whole;
            PixelBuffer framesScreen(physicalSize.cx, physicalSize.cy, format);
            PixelBuffer wholeScreen(physicalSize.cx, physicalSize.cy, format);
            for (ScaledScreen* s : {&frames, &whole}) {
                s->Set(plan, physicalSize);
                s->SetMargin(Rgb{10, 20, 30});
            }
            auto draw = [&](POINT p, std::uint32_t value) {
                frames.Logical(framesScreen).SetPixel(p.x, p.y, value);
                whole.Logical(wholeScreen).SetPixel(p.x, p.y, value);
            };
            for (int y = 0; y < kLogicalH; ++y)
                for (int x = 0; x < kLogicalW; ++x) draw(POINT{x, y}, static_cast<std::uint32_t>(rng()));
            frames.Present(framesScreen, nullptr);
            whole.Present(wholeScreen, nullptr);

            for (const Step& step : steps) {
                SCOPED_TRACE(step.what);
                if (step.newPhysical.cx) {
                    physicalSize = step.newPhysical;
                    framesScreen = PixelBuffer(physicalSize.cx, physicalSize.cy, format);
                    wholeScreen = PixelBuffer(physicalSize.cx, physicalSize.cy, format);
                    frames.PhysicalChanged(physicalSize);
                    whole.PhysicalChanged(physicalSize);
                }
                PixelBuffer before(physicalSize.cx, physicalSize.cy, format);
                for (int y = 0; y < physicalSize.cy; ++y)
                    std::copy(framesScreen.Row(y), framesScreen.Row(y) + framesScreen.Pitch(), before.Row(y));
                const PixelBuffer& logical = whole.Logical(wholeScreen);
                for (const POINT p : step.changed) draw(p, logical.GetPixel(p.x, p.y) ^ 0x5Au);
                for (const POINT p : step.rewritten) draw(p, logical.GetPixel(p.x, p.y));

                const RECT told = frames.PresentChanges(framesScreen, &step.area);
                const RECT wholeTold = whole.Present(wholeScreen, &step.area);

                RECT differing{};
                for (int y = 0; y < physicalSize.cy; ++y)
                    for (int x = 0; x < physicalSize.cx; ++x) {
                        ASSERT_EQ(framesScreen.GetPixel(x, y), wholeScreen.GetPixel(x, y)) << "at " << x << "," << y;
                        if (framesScreen.GetPixel(x, y) == before.GetPixel(x, y)) continue;
                        const RECT one{x, y, x + 1, y + 1};
                        if (IsRectEmpty(differing))
                            differing = one;
                        else
                            UnionRect(&differing, &differing, &one);
                    }
                EXPECT_EQ(told, step.wholeArea ? wholeTold : differing);
            }
        }
}

}  // namespace
}  // namespace lumi
