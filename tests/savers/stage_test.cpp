#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

#include "platform/core/pixel_scale.h"
#include "saver_fixtures.h"
#include "savers/saver_modes.h"
#include "savers/saver_stage.h"

namespace lumi::test {
namespace {

TEST(Stage, EachModeGetsItsStageForTheScreenAndTheSetting) {
    struct Case {
        int mode;
        std::optional<std::int32_t> scale;
        SIZE physical;
        StagePlan plan;
    } cases[] = {
        // Automatic: the stage's height fills the screen.
        {kRoseSaver, std::nullopt, {1920, 1080}, {{960, 540}, 2}},
        {kTileSaver, 0, {2560, 1440}, {{853, 480}, 3}},
        {kRevueSaver, std::nullopt, {3840, 2160}, {{960, 540}, 4}},
        {kRoseSaver, std::nullopt, {1279, 960}, {{1279, 960}, 1}},
        {kRoseSaver, std::nullopt, {640, 480}, {{640, 480}, 1}},
        // The finger saver by its band: 640 n <= width and 120 n < height.
        {kFingerSaver, std::nullopt, {1920, 1080}, {{640, 360}, 3}},
        {kFingerSaver, std::nullopt, {3840, 2160}, {{640, 360}, 6}},
        {kFingerSaver, std::nullopt, {1920, 240}, {{1920, 240}, 1}},
        {kFingerSaver, std::nullopt, {1920, 241}, {{960, 120}, 2}},
        // The wandering saver stays sharp whatever is stored.
        {kWanderSaver, std::nullopt, {3840, 2160}, {{3840, 2160}, 1}},
        {kWanderSaver, 4, {3840, 2160}, {{3840, 2160}, 1}},
        {kWanderSaver, std::nullopt, {320, 240}, {{320, 240}, 1}},
        // A fixed scale is kept, even where the stage then does not fit.
        {kRoseSaver, 1, {3840, 2160}, {{3840, 2160}, 1}},
        {kRoseSaver, 3, {1920, 1080}, {{640, 360}, 3}},
        {kTileSaver, 8, {1000, 700}, {{125, 87}, 8}},
        {kRoseSaver, 2, {320, 240}, {{160, 120}, 2}},
        // Values out of range count as automatic.
        {kRoseSaver, 9, {1920, 1080}, {{960, 540}, 2}},
        {kRoseSaver, -2, {1920, 1080}, {{960, 540}, 2}},
        // Screens smaller than the stage show it reduced.
        {kRoseSaver, std::nullopt, {320, 240}, {{640, 480}, 0}},
        {kTileSaver, 0, {639, 1200}, {{640, 480}, 0}},
        {kFingerSaver, std::nullopt, {320, 240}, {{640, 121}, 0}},
        {kFingerSaver, std::nullopt, {640, 120}, {{640, 121}, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StageForMode(c.mode, c.scale, c.physical), c.plan)
            << "mode " << c.mode << " scale " << c.scale.value_or(-99) << " screen " << c.physical.cx << "x" << c.physical.cy;
}

// bara1.cfg to bara4.cfg: a two-frame clip that changes on every tick, placed on the stage.
void WriteRoses(const Installation& inst) {
    inst.WriteTwoFramePack("rose.dat", 30, 30, Rgb{200, 0, 60}, Rgb{0, 160, 60});
    for (int n = 1; n <= 4; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "bara%d.cfg", n);
        inst.WriteScene(name, Scene({Clip("rose.dat", {Step(1, 10, 10, n, 1), Step(2, 300, 200, n, 1)}, true)}));
    }
}

void WriteTiles(const Installation& inst) {
    for (int i = 0; i < 16; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "REVIEW%.2d.JPG", i);
        inst.WriteJpeg(name, 160, 120, Rgb{static_cast<std::uint8_t>(20 + i * 14), static_cast<std::uint8_t>(235 - i * 13), 90});
    }
    inst.WriteJpeg("REVIEW.JPG", 640, 480, Rgb{250, 240, 30});
}

// Every physical pixel of the picture is its logical pixel's colour; the rest is the margin.
void ExpectMagnifiedWithMargin(HeadlessBackend& b, int factor, Rgb margin) {
    const PixelBuffer& logical = b.Screen();
    const PixelBuffer& physical = b.PhysicalScreen();
    const RECT picture = b.Stage().PictureRect();
    ASSERT_EQ(picture.Width(), logical.Width() * factor);
    ASSERT_EQ(picture.Height(), logical.Height() * factor);
    int marginPixels = 0;
    for (int y = 0; y < physical.Height(); ++y)
        for (int x = 0; x < physical.Width(); ++x) {
            const bool inside = x >= picture.left && x < picture.right && y >= picture.top && y < picture.bottom;
            const Rgb want = inside ? logical.GetRgb((x - picture.left) / factor, (y - picture.top) / factor) : margin;
            if (!inside) ++marginPixels;
            ASSERT_EQ(physical.GetRgb(x, y), want) << "at " << x << "," << y;
        }
    EXPECT_GT(marginPixels, 0);
}

TEST(Stage, AutomaticScaleShowsEachStagePixelAsABlockWithTheMarginsInTheBackground) {
    Installation inst;
    WriteRoses(inst);
    WriteTiles(inst);
    struct Case {
        int mode;
        PixelFormat format;
        int width, height, factor;
        Rgb margin;
    } cases[] = {
        {kRoseSaver, PixelFormat::Xrgb32(), 1921, 1081, 2, {192, 192, 192}},
        {kRoseSaver, PixelFormat::Bgr24(), 2561, 1442, 3, {192, 192, 192}},
        {kRoseSaver, PixelFormat::Rgb565(), 1283, 963, 2, {192, 192, 192}},
        {kRoseSaver, PixelFormat::Rgb555(), 1283, 963, 2, {192, 192, 192}},
        {kTileSaver, PixelFormat::Xrgb32(), 1921, 1081, 2, {0, 0, 0}},
        {kTileSaver, PixelFormat::Indexed8(), 1283, 963, 2, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " bits " << c.format.bits << " " << c.width << "x" << c.height);
        SaverRun run(c.mode, inst, c.width, c.height, c.format);
        run.Backend().MemorySettings().Remove("Scale");
        EXPECT_EQ(run.Run(2600), 0);
        ASSERT_TRUE(run.Backend().Stage().Active());
        EXPECT_EQ(run.Backend().Stage().Plan().factor, c.factor);
        // The physical margins' colour, as the screen's format shows it.
        const PixelBuffer& physical = run.Backend().PhysicalScreen();
        PixelBuffer probe(1, 1, c.format);
        probe.Palette() = physical.Palette();
        probe.SetPixel(0, 0, probe.MapRgb(c.margin));
        ExpectMagnifiedWithMargin(run.Backend(), c.factor, probe.GetRgb(0, 0));
    }
}

// A screen smaller than the stage shows all of it reduced into the largest rectangle of its
// aspect, centred, the rest in the saver's background.
TEST(Stage, ASmallScreenShowsTheWholeStageReducedAndLetterboxed) {
    Installation inst;
    WriteRoses(inst);
    inst.WriteSpritePack("glove.dat", 40, 40, Rgb{250, 200, 0});
    for (int n = 1; n <= 12; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "yubi%d.cfg", n);
        inst.WriteScene(name, Scene({Clip("glove.dat", {Step(1, 600, 0, n, 200)})}));
    }
    struct Case {
        int mode;
        int width, height;
        SIZE stage;
        RECT picture;
        Rgb margin;
    } cases[] = {
        {kRoseSaver, 320, 200, {640, 480}, {26, 0, 293, 200}, {192, 192, 192}},
        {kRoseSaver, 320, 240, {640, 480}, {0, 0, 320, 240}, {192, 192, 192}},
        {kFingerSaver, 320, 240, {640, 121}, {0, 89, 320, 150}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " " << c.width << "x" << c.height);
        SaverRun run(c.mode, inst, c.width, c.height);
        run.Backend().MemorySettings().Remove("Scale");
        EXPECT_EQ(run.Run(1500), 0);
        HeadlessBackend& b = run.Backend();
        ASSERT_TRUE(b.Stage().Plan().Reduced());
        EXPECT_EQ(b.Stage().LogicalSize(), c.stage);
        EXPECT_EQ(b.Stage().PictureRect(), c.picture);
        // The picture is the whole stage reduced; a saver drawn on a screen of the window's own
        // size would show a part of it.
        PixelBuffer expected(c.width, c.height, PixelFormat::Xrgb32());
        const PixelBuffer& logical = b.Screen();
        ReduceArea(logical, RECT{0, 0, logical.Width(), logical.Height()}, expected, c.picture);
        int clipPixels = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const bool inside = x >= c.picture.left && x < c.picture.right && y >= c.picture.top && y < c.picture.bottom;
                const Rgb shown = b.PhysicalScreen().GetRgb(x, y);
                ASSERT_EQ(shown, inside ? expected.GetRgb(x, y) : c.margin) << x << "," << y;
                clipPixels += inside && !(shown == c.margin);
            }
        EXPECT_GT(clipPixels, 100) << "the clips are in the picture";
    }
}

// The stage of a 1280 x 960 screen is a 640 x 480 screen: the same run shows the same frames,
// each pixel doubled. At scale 1 the screen is the stage itself.
TEST(Stage, AMagnifiedRunShowsTheFramesOfTheStageSizedRun) {
    Installation inst;
    WriteRoses(inst);
    SaverRun plain(kRoseSaver, inst, 640, 480);
    std::vector<std::uint8_t> plainFrames, scaledFrames;
    plain.Backend().Every(700, [&](std::int64_t) {
        const auto rgb = plain.Backend().ScreenRgb();
        plainFrames.insert(plainFrames.end(), rgb.begin(), rgb.end());
    }, 100);
    EXPECT_EQ(plain.Run(2200), 0);
    EXPECT_FALSE(plain.Backend().Stage().Active());

    SaverRun scaled(kRoseSaver, inst, 1280, 960);
    scaled.Backend().MemorySettings().Remove("Scale");
    scaled.Backend().Every(700, [&](std::int64_t) {
        const PixelBuffer& p = scaled.Backend().PhysicalScreen();
        for (int y = 0; y < 960; y += 2)
            for (int x = 0; x < 1280; x += 2) {
                const Rgb c = p.GetRgb(x, y);
                // The other three pixels of the block must agree.
                ASSERT_EQ(p.GetRgb(x + 1, y), c);
                ASSERT_EQ(p.GetRgb(x, y + 1), c);
                ASSERT_EQ(p.GetRgb(x + 1, y + 1), c);
                scaledFrames.insert(scaledFrames.end(), {c.r, c.g, c.b});
            }
    }, 100);
    EXPECT_EQ(scaled.Run(2200), 0);
    ASSERT_EQ(scaled.Backend().Stage().Plan().factor, 2);
    ASSERT_EQ(plainFrames.size(), static_cast<std::size_t>(640 * 480 * 3 * 4));
    EXPECT_TRUE(plainFrames == scaledFrames);
}

// Scale 1 is the screen as it always was: a 1920 x 1080 screen shows the 640 x 480 run's frames
// centred, the saver's background around them, byte for byte.
TEST(Stage, ScaleOneShowsTheStageCentredOnTheWholeScreenAsBefore) {
    Installation inst;
    WriteRoses(inst);
    SaverRun stage(kRoseSaver, inst, 640, 480);
    std::vector<std::vector<std::uint8_t>> stageFrames;
    stage.Backend().Every(700, [&](std::int64_t) { stageFrames.push_back(stage.Backend().ScreenRgb()); }, 100);
    EXPECT_EQ(stage.Run(2200), 0);

    SaverRun big(kRoseSaver, inst, 1920, 1080);  // the fixture stores Scale=1
    int compared = 0;
    big.Backend().Every(700, [&](std::int64_t) {
        ASSERT_LT(static_cast<std::size_t>(compared), stageFrames.size());
        const std::vector<std::uint8_t>& want = stageFrames[static_cast<std::size_t>(compared++)];
        const PixelBuffer& screen = big.Backend().PhysicalScreen();
        ASSERT_EQ(&screen, &big.Backend().Screen()) << "scale 1 draws on the physical screen itself";
        for (int y = 0; y < 1080; ++y)
            for (int x = 0; x < 1920; ++x) {
                const bool inStage = x >= 640 && x < 1280 && y >= 300 && y < 780;
                const std::size_t at = (static_cast<std::size_t>(y - 300) * 640 + (x - 640)) * 3;
                const Rgb c = inStage ? Rgb{want[at], want[at + 1], want[at + 2]} : Rgb{192, 192, 192};
                ASSERT_EQ(screen.GetRgb(x, y), c) << x << "," << y;
            }
    }, 100);
    EXPECT_EQ(big.Run(2200), 0);
    EXPECT_EQ(compared, 4);
}

// The exit rules count physical pixels, whatever the stage's scale.
TEST(Stage, InputIsMeasuredInPhysicalPixels) {
    Installation inst;
    WriteRoses(inst);
    struct Case {
        int dx, dy;
        bool ends;
    } cases[] = {{3, 0, false}, {2, -1, false}, {4, 0, true}, {-2, 2, true}};
    for (const Case& c : cases) {
        SaverRun run(kRoseSaver, inst, 1920, 1080);
        run.Backend().MemorySettings().Remove("Scale");
        run.Backend().MoveAt(100, 1000, 600);
        run.Backend().MoveAt(200, 1000 + c.dx, 600 + c.dy);
        EXPECT_EQ(run.Run(1000), 0);
        EXPECT_EQ(run.Backend().Stage().Plan().factor, 2);
        EXPECT_EQ(run.Backend().TimedOut(), !c.ends) << c.dx << "," << c.dy;
    }
}

}  // namespace
}  // namespace lumi::test
