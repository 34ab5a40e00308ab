#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string_view>

#include "engine/anim_scene.h"
#include "engine_fixtures.h"
#include "platform/core/ddraw.h"
#include "platform/core/file.h"
#include "platform/core/gdi.h"
#include "platform/core/rect.h"

namespace lumi {
namespace {
using test::Colour;
using test::EngineEnv;
using test::EngineEnvOptions;

constexpr char kWrongType[] = "ファイルタイプが違います";
constexpr char kReadFailed[] = "ファイルの読み込みに失敗しました";
constexpr char kMissing[] = "ファイルがありません";
constexpr std::uint32_t kBackground = 0x203040;
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kBlue = 0x0000FF;

// A scene on a 32-bit 640 x 480 screen with a solid background, and packs in its data folder:
// walk.dat (three 10 x 10 frames: red, green, blue on a black key corner) and drift.dat.
struct SceneRig {
    explicit SceneRig(PixelFormat format = PixelFormat::Xrgb32(), bool background = true, bool expectBackground = true)
        : env([&] {
              EngineEnvOptions o;
              o.format = format;
              return o;
          }()) {
        const std::vector<RGBQUAD> colours{Colour(0, 0, 0), Colour(255, 0, 0), Colour(0, 255, 0), Colour(0, 0, 255)};
        std::vector<PackFrame> frames;
        for (std::uint8_t c = 1; c <= 3; ++c) {
            PackFrame f = SolidPackFrame(10, 10, colours, c);
            f.pixels[0] = 0;  // the key: black, transparent
            frames.push_back(f);
        }
        EXPECT_TRUE(WriteFramePack(env.DataFile("walk.dat"), frames));
        EXPECT_TRUE(WriteFramePack(env.DataFile("drift.dat"), {SolidPackFrame(10, 10, colours, 2)}));
        EXPECT_TRUE(scene.Create(&env.window, 640, 480));
        if (background) {
            CClientDC dc(&env.window);
            EXPECT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 640, 480));
            bitmap.Pixels().Fill(0, 0, 640, 480, kBackground);
            backgroundSet = scene.SetBackground(&bitmap);
            EXPECT_EQ(backgroundSet != FALSE, expectBackground);
        }
    }
    BOOL Load(const std::string& text, const POINT* offset = nullptr) {
        WriteText(env.DataFile("scene.cfg"), text);
        return scene.LoadMotion(env.DataFile("scene.cfg"), offset);
    }
    BOOL Load(const MotionConfigPlan& plan, const POINT* offset = nullptr) { return Load(BuildMotionConfig(plan), offset); }
    std::uint32_t Offscreen(int x, int y) {
        DDSURFACEDESC d{};
        d.dwSize = kSurfaceDescSize;
        EXPECT_EQ(scene.m_pOffscreen->m_pSurface->Lock(nullptr, &d, 0, nullptr), DD_OK);
        std::uint32_t v;
        std::memcpy(&v, static_cast<std::uint8_t*>(d.lpSurface) + y * d.lPitch + x * 4, 4);
        scene.m_pOffscreen->m_pSurface->Unlock(nullptr);
        return v;
    }
    std::vector<std::uint8_t> OffscreenBytes() {
        DDSURFACEDESC d{};
        d.dwSize = kSurfaceDescSize;
        EXPECT_EQ(scene.m_pOffscreen->m_pSurface->Lock(nullptr, &d, 0, nullptr), DD_OK);
        const auto* p = static_cast<const std::uint8_t*>(d.lpSurface);
        std::vector<std::uint8_t> out(p, p + static_cast<std::size_t>(d.lPitch) * d.dwHeight);
        scene.m_pOffscreen->m_pSurface->Unlock(nullptr);
        return out;
    }
    void FillOffscreen(std::uint8_t byte) {
        DDSURFACEDESC d{};
        d.dwSize = kSurfaceDescSize;
        ASSERT_EQ(scene.m_pOffscreen->m_pSurface->Lock(nullptr, &d, 0, nullptr), DD_OK);
        std::memset(d.lpSurface, byte, static_cast<std::size_t>(d.lPitch) * d.dwHeight);
        scene.m_pOffscreen->m_pSurface->Unlock(nullptr);
    }
    EngineEnv env;
    CAnimScene scene{env.DataDir()};
    CBitmap bitmap;
    BOOL backgroundSet = FALSE;
};

MotionClipPlan Clip(const std::string& pack, bool loop, std::vector<std::variant<MotionStepPlan, MotionLoopBlock>> items,
                    bool drift = false) {
    MotionClipPlan c;
    c.pack = pack;
    c.loop = loop;
    c.drift = drift;
    c.items = std::move(items);
    return c;
}

// The example scene: a clip played once (6 steps in a LOOP block, then one of 10 ticks) and a
// looping drifting one.
MotionClipPlan Once() {
    return Clip("walk.dat", false,
                {MotionLoopBlock{3, {MotionStepPlan{1, 0, 0, 0, 4}, MotionStepPlan{2, 0, 0, 0, 4}}}, MotionStepPlan{3, 0, 0, 0, 10}});
}
MotionClipPlan Drifting() { return Clip("drift.dat", true, {MotionStepPlan{1, -300, -400, 0, 1}}, true); }

TEST(Scene, TheLastClipDecidesWhenTheSceneIsFinished) {
    struct Case {
        const char* name;
        std::vector<MotionClipPlan> clips;
        int finishesAt;  // tick, or 0 for never
    } cases[] = {
        {"once, then looping: never", {Once(), Drifting()}, 0},
        {"looping, then once: after the 34th tick", {Drifting(), Once()}, 34},
        {"once alone", {Once()}, 34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneRig rig;
        MotionConfigPlan plan;
        plan.clips = c.clips;
        ASSERT_TRUE(rig.Load(plan));
        ASSERT_EQ(rig.scene.m_clips.size(), c.clips.size());
        for (int tick = 1; tick <= 60; ++tick) {
            rig.scene.Advance();
            EXPECT_EQ(rig.scene.IsFinished() != FALSE, c.finishesAt && tick >= c.finishesAt) << "tick " << tick;
        }
    }
}

TEST(Scene, TheExampleFileReadsAsTwoClipsInFileOrder) {
    SceneRig rig;
    const char* text =
        "ReelComposer Motion Config File\r\n"
        "any text\r\n"
        "\r\n"
        "walk.dat\r\n"
        "loop = 0\r\n"
        "LOOP 3\r\n"
        "1 0 0 0 4\r\n"
        "2 0 0 0 4\r\n"
        "LOOPEND\r\n"
        "3 0 0 0 10\r\n"
        "\r\n"
        "drift.dat,1\r\n"
        "loop = 1\r\n"
        "1 -300 -400 0 1";
    const POINT offset{5, 6};
    ASSERT_TRUE(rig.Load(text, &offset));
    ASSERT_EQ(rig.scene.m_clips.size(), 2u);
    EXPECT_EQ(rig.scene.m_clips[0]->m_nSteps, 7);
    EXPECT_FALSE(rig.scene.m_clips[0]->m_bDrift);
    EXPECT_TRUE(rig.scene.m_clips[1]->m_bDrift);
    EXPECT_TRUE(rig.scene.m_clips[1]->m_bLoop);
    EXPECT_EQ(rig.scene.m_clips[1]->m_steps[0].m_x, -295);
    EXPECT_EQ(rig.scene.m_clips[1]->m_steps[0].m_y, -394);
    // Frames are prepared for the display.
    EXPECT_EQ(rig.scene.m_clips[0]->FindFrame(1)->m_pColors, nullptr);
    EXPECT_TRUE(rig.env.backend.Messages().empty());
}

TEST(Scene, FilesThatLoseASectionLackAPreambleOrHaveAWrongHeader) {
    const std::string header = "ReelComposer Motion Config File\n";
    const std::string one = "walk.dat\nloop = 1\n1 0 0 0 1\n";
    struct Case {
        const char* name;
        std::string text;
        BOOL result;
        std::size_t clips;
        const char* message;  // with the file it names, or none
        const char* file;
    } cases[] = {
        {"header with a trailing blank", "ReelComposer Motion Config File \npre\n\n" + one, FALSE, 0, kWrongType, "scene.cfg"},
        {"header in another case", "reelcomposer motion config file\npre\n\n" + one, FALSE, 0, kWrongType, "scene.cfg"},
        {"an empty file", "", FALSE, 0, kWrongType, "scene.cfg"},
        {"header and empty lines only", header + "\n\n\n", TRUE, 0, nullptr, nullptr},
        {"header only", header, TRUE, 0, nullptr, nullptr},
        {"second section names a missing pack", header + "pre\n\n" + one + "\nnone.dat\nloop = 0\n1 0 0 0 1\n", TRUE, 1,
         kMissing, "none.dat"},
        {"a bad section ends the list", header + "pre\n\n" + one + "\nwalk.dat\nloop = 2\n\n" + one, TRUE, 1,
         kReadFailed, "scene.cfg"},
        // The pack line taken for the preamble, the loop line is taken for a pack.
        {"without a preamble line", header + "\n" + one, TRUE, 0, kMissing, "loop = 1"},
        {"three sections", header + "pre\n" + one + "\n" + one + "\n\n\n" + one, TRUE, 3, nullptr, nullptr},
        {"a clip without steps stays in the list", header + "pre\nwalk.dat\nloop = 0\n\n" + one, TRUE, 2, nullptr,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneRig rig;
        // Clips of an earlier file are replaced in every case.
        ASSERT_TRUE(rig.Load(header + "pre\n" + one + "\n" + one));
        ASSERT_EQ(rig.scene.m_clips.size(), 2u);
        CBackgroundImage* background = rig.scene.m_pBackground;
        EXPECT_EQ(rig.Load(c.text), c.result);
        EXPECT_EQ(rig.scene.m_clips.size(), c.clips);
        std::vector<std::string> told;
        if (c.message) told.push_back(std::string(c.message) + "\n" + rig.env.DataFile(c.file));
        EXPECT_EQ(rig.env.MessageTexts(), told);
        EXPECT_EQ(rig.scene.m_pBackground, background);
    }
}

TEST(Scene, AMissingFileRemovesTheClipsAndComposeThenDrawsTheBackgroundAlone) {
    SceneRig rig;
    MotionConfigPlan plan;
    plan.clips = {Clip("walk.dat", true, {MotionStepPlan{1, 100, 100, 0, 1}})};
    ASSERT_TRUE(rig.Load(plan));
    rig.scene.Compose(nullptr);
    EXPECT_EQ(rig.Offscreen(105, 105), kRed);
    EXPECT_FALSE(rig.scene.LoadMotion(rig.env.DataFile("nothing.cfg"), nullptr));
    EXPECT_TRUE(rig.scene.m_clips.empty());
    // Told once, however often the file is asked for.
    EXPECT_FALSE(rig.scene.LoadMotion(rig.env.DataFile("nothing.cfg"), nullptr));
    EXPECT_EQ(rig.env.MessageTexts(),
              std::vector<std::string>{std::string(kMissing) + "\n" + rig.env.DataFile("nothing.cfg")});
    rig.scene.Compose(nullptr);
    EXPECT_EQ(rig.Offscreen(105, 105), kBackground);
    EXPECT_EQ(rig.scene.Advance(), RECT{});
    EXPECT_TRUE(rig.scene.IsFinished());
}

TEST(Scene, ComposeRedrawsTheAreaOnlyWithLaterClipsOverEarlierOnes) {
    SceneRig rig;
    MotionConfigPlan plan;
    plan.clips = {Clip("walk.dat", true, {MotionStepPlan{1, 100, 100, 0, 1}}),
                  Clip("walk.dat", true, {MotionStepPlan{3, 105, 105, 0, 1}})};
    ASSERT_TRUE(rig.Load(plan));
    rig.FillOffscreen(0x11);
    const RECT area{102, 102, 112, 108};
    rig.scene.Compose(&area);
    for (int y = 95; y < 120; ++y)
        for (int x = 95; x < 120; ++x) {
            std::uint32_t want = 0x11111111;
            if (x >= area.left && x < area.right && y >= area.top && y < area.bottom) {
                want = kBackground;
                if (x < 110 && y < 110) want = kRed;
                if (x >= 105 && y >= 105 && !(x == 105 && y == 105)) want = kBlue;  // its key corner lets red through
                if (x == 105 && y == 105) want = kRed;
            }
            EXPECT_EQ(rig.Offscreen(x, y), want) << x << "," << y;
        }
    rig.scene.Compose(nullptr);
    EXPECT_EQ(rig.Offscreen(0, 0), kBackground);
    EXPECT_EQ(rig.Offscreen(639, 479), kBackground);
    EXPECT_EQ(rig.Offscreen(100, 100), kBackground);  // the key corner of the red frame
    EXPECT_EQ(rig.Offscreen(101, 100), kRed);
}

TEST(Scene, AdvanceUnitesTheClipsAndReportsABounceForThatTickOnly) {
    SceneRig rig;
    MotionConfigPlan plan;
    plan.clips = {Clip("walk.dat", true, {MotionStepPlan{1, 0, 0, 0, 1}, MotionStepPlan{2, 200, 10, 0, 1}}),
                  Clip("drift.dat", true, {MotionStepPlan{1, 30, -300, 0, 1}}, true)};
    ASSERT_TRUE(rig.Load(plan));
    TheDriftVelocity().chosen = TRUE;
    TheDriftVelocity().x = 20;
    TheDriftVelocity().y = -7;
    // Tick 1: (0,0)-(10,10) to (200,10)-(210,20); the drifting clip turns at x 40: (30,-300) to (10,-307).
    EXPECT_EQ(rig.scene.Advance(), (RECT{0, -307, 210, 20}));
    EXPECT_TRUE(rig.scene.m_bBounced);
    EXPECT_EQ(rig.scene.Advance(), (RECT{-10, -314, 210, 20}));
    EXPECT_FALSE(rig.scene.m_bBounced);
}

TEST(Scene, TheMovedAreasLeaveOutClipsThatDrawTheSamePictureAndTheStageBetweenClips) {
    SceneRig rig;
    MotionConfigPlan plan;
    plan.clips = {
        // Moves every tick.
        Clip("walk.dat", true, {MotionStepPlan{1, 0, 0, 0, 1}, MotionStepPlan{2, 200, 10, 0, 1}}),
        // Changes step every tick, but to the same frame at the same place.
        Clip("walk.dat", true, {MotionStepPlan{1, 500, 450, 0, 1}, MotionStepPlan{1, 500, 450, 0, 1}}),
        // Holds its one step for ten ticks.
        Clip("walk.dat", true, {MotionStepPlan{3, 600, 0, 0, 10}}),
        // Changes its frame in place on the second tick, far from the first clip.
        Clip("walk.dat", true, {MotionStepPlan{1, 100, 100, 0, 2}, MotionStepPlan{3, 100, 100, 0, 2}}),
        // Moves by two pixels inside the first clip's rectangle on the fourth tick.
        Clip("walk.dat", true, {MotionStepPlan{1, 50, 5, 0, 4}, MotionStepPlan{1, 52, 5, 0, 4}}),
    };
    ASSERT_TRUE(rig.Load(plan));
    struct Tick {
        RECT advanced;
        std::vector<RECT> moved;
    };
    const Tick ticks[] = {
        {RECT{0, 0, 610, 460}, {RECT{0, 0, 210, 20}}},
        {RECT{0, 0, 610, 460}, {RECT{0, 0, 210, 20}, RECT{100, 100, 110, 110}}},
        {RECT{0, 0, 610, 460}, {RECT{0, 0, 210, 20}}},
        {RECT{0, 0, 610, 460}, {RECT{0, 0, 210, 20}, RECT{100, 100, 110, 110}}},
    };
    for (const Tick& t : ticks) {
        EXPECT_EQ(rig.scene.Advance(), t.advanced);
        // In any order.
        std::vector<RECT> moved = rig.scene.MovedAreas();
        std::sort(moved.begin(), moved.end(), [](const RECT& a, const RECT& b) { return a.left < b.left; });
        EXPECT_EQ(moved, t.moved);
    }

    // A scene where nothing moves still reports its clips' rectangles, and moves nowhere.
    plan.clips = {plan.clips[1], plan.clips[2]};
    ASSERT_TRUE(rig.Load(plan));
    EXPECT_EQ(rig.scene.Advance(), (RECT{500, 0, 610, 460}));
    EXPECT_TRUE(rig.scene.MovedAreas().empty());
}

// Composing only the moved areas each tick leaves the offscreen surface as composing all of it
// would: keyed clips that jump and change frames, and drifting stencils whose frames are mostly
// pixels they leave alone (a key-coloured corner and a pool of light far from it).
// One by one (Compose) or all at once (ComposeAreas, which draws in each area only the clips
// that reach it), on alternate ticks.
TEST(Scene, ComposingOnlyTheMovedAreasOneByOneOrTogetherGivesThePictureOfComposingEverything) {
    for (PixelFormat format : {PixelFormat::Xrgb32(), PixelFormat::Rgb565()}) {
        SCOPED_TRACE(format.bits);
        SceneRig rig(format);
        const std::vector<RGBQUAD> colours{Colour(255, 220, 150), Colour(0, 0, 0)};
        PackFrame light = SolidPackFrame(200, 300, colours, 1);
        light.pixels[0] = 0;
        for (int y = 250; y < 290; ++y)
            for (int x = 150; x < 190; ++x)
                if ((x + y) % 3 == 0) light.pixels[static_cast<std::size_t>(y * 200 + x)] = 0;
        ASSERT_TRUE(WriteFramePack(rig.env.DataFile("light.dat"), {light}));
        MotionConfigPlan plan;
        plan.clips = {
            Clip("walk.dat", true, {MotionStepPlan{1, 0, 0, 0, 1}, MotionStepPlan{2, 200, 10, 0, 2}, MotionStepPlan{3, 205, 12, 0, 1}}),
            Clip("light.dat", true, {MotionStepPlan{1, -100, -200, 0, 1}}, true),
            Clip("light.dat", true, {MotionStepPlan{1, -40, -150, 0, 1}}, true),
            Clip("walk.dat", true, {MotionStepPlan{3, 120, 60, 0, 3}, MotionStepPlan{1, 125, 62, 0, 1}}),
        };
        ASSERT_TRUE(rig.Load(plan));
        TheDriftVelocity().chosen = TRUE;
        TheDriftVelocity().x = 13;
        TheDriftVelocity().y = 9;
        rig.scene.Compose(nullptr);
        int bounces = 0, severalAreas = 0;
        for (int tick = 1; tick <= 60; ++tick) {
            SCOPED_TRACE(tick);
            rig.scene.Advance();
            bounces += rig.scene.m_bBounced ? 1 : 0;
            double movedPixels = 0;
            for (const RECT& r : rig.scene.MovedAreas()) {
                if (tick % 2 == 0) rig.scene.Compose(&r);
                movedPixels += static_cast<double>(r.Width()) * r.Height();
            }
            if (tick % 2 == 1) rig.scene.ComposeAreas(rig.scene.MovedAreas());
            severalAreas += rig.scene.MovedAreas().size() >= 2 ? 1 : 0;
            const std::vector<std::uint8_t> composed = rig.OffscreenBytes();
            rig.scene.Compose(nullptr);
            ASSERT_TRUE(composed == rig.OffscreenBytes());
            // Not the lights' frames whole: over 60 000 pixels each, before and after.
            EXPECT_LT(movedPixels, 30000);
        }
        EXPECT_GE(bounces, 2);
        EXPECT_GE(severalAreas, 10);
    }
}

// After another scene is loaded over the last, composing where either scene's clips draw leaves
// the picture of composing everything.
TEST(Scene, ComposingWhereEitherScenesClipsDrawGivesThePictureOfTheNewScene) {
    SceneRig rig;
    const std::vector<RGBQUAD> colours{Colour(255, 220, 150), Colour(0, 0, 0)};
    PackFrame light = SolidPackFrame(200, 300, colours, 1);
    light.pixels[0] = 0;
    for (int y = 250; y < 290; ++y)
        for (int x = 150; x < 190; ++x) light.pixels[static_cast<std::size_t>(y * 200 + x)] = 0;
    ASSERT_TRUE(WriteFramePack(rig.env.DataFile("light.dat"), {light}));
    MotionConfigPlan first, second;
    first.clips = {Clip("walk.dat", true, {MotionStepPlan{1, 10, 10, 0, 1}}),
                   Clip("light.dat", true, {MotionStepPlan{1, -100, -200, 0, 1}}, true),
                   Clip("walk.dat", true, {MotionStepPlan{3, 600, 400, 0, 1}})};
    second.clips = {Clip("walk.dat", true, {MotionStepPlan{2, 300, 200, 0, 1}}),
                    Clip("light.dat", true, {MotionStepPlan{1, 200, 0, 0, 1}}, true)};
    ASSERT_TRUE(rig.Load(first));
    rig.scene.Compose(nullptr);
    std::vector<RECT> areas;
    rig.scene.AddClipAreas(areas);
    ASSERT_TRUE(rig.Load(second));
    rig.scene.AddClipAreas(areas);
    double pixels = 0;
    for (const RECT& r : areas) {
        rig.scene.Compose(&r);
        pixels += static_cast<double>(r.Width()) * r.Height();
    }
    const std::vector<std::uint8_t> composed = rig.OffscreenBytes();
    rig.scene.Compose(nullptr);
    EXPECT_TRUE(composed == rig.OffscreenBytes());
    EXPECT_EQ(rig.Offscreen(305, 205), kGreen);
    // Four frames of walk.dat, two pools of light and a corner dot: not the screen.
    EXPECT_LT(pixels, 10000);
}

TEST(Scene, SetBackgroundNeedsADeviceAndADisplayOfMoreThanEightBits) {
    {
        SceneRig rig;
        MotionConfigPlan plan;
        plan.clips = {Once()};
        ASSERT_TRUE(rig.Load(plan));
        rig.scene.Release();
        EXPECT_FALSE(rig.scene.SetBackground(&rig.bitmap));
        EXPECT_TRUE(rig.scene.m_clips.empty());
        EXPECT_EQ(rig.scene.m_pBackground, nullptr);
        // Without a device nothing is loaded either.
        EXPECT_FALSE(rig.Load(plan));
        EXPECT_TRUE(rig.scene.m_clips.empty());
    }
    {
        SceneRig rig(PixelFormat::Indexed8(), true, false);
        EXPECT_EQ(rig.scene.m_nBitsPixel, 8);
        EXPECT_FALSE(rig.backgroundSet);
        EXPECT_EQ(rig.scene.m_pBackground, nullptr);
    }
}

// A system whose bitmaps lay out 16-bit channels otherwise than its display layer (5-5-5 beside
// 5-6-5): the background shows its colours in the display's layout, reduced as frames are.
TEST(Scene, ASixteenBitBackgroundTakesTheDisplaysChannelLayout) {
    struct Case {
        const char* name;
        PixelFormat display, bitmap;
        std::uint16_t given, shown;
    } cases[] = {
        {"grey 5-5-5 on 5-6-5", PixelFormat::Rgb565(), PixelFormat::Rgb555(), 0x6318, 0xC638},
        {"green 5-5-5 on 5-6-5", PixelFormat::Rgb565(), PixelFormat::Rgb555(), 0x03E0, 0x07E0},
        {"red 5-5-5 on 5-6-5", PixelFormat::Rgb565(), PixelFormat::Rgb555(), 0x7C00, 0xF800},
        {"grey 5-6-5 on 5-5-5", PixelFormat::Rgb555(), PixelFormat::Rgb565(), 0xC638, 0x6318},
        {"green 5-6-5 on 5-5-5", PixelFormat::Rgb555(), PixelFormat::Rgb565(), 0x07E0, 0x03E0},
        {"same layout as it is", PixelFormat::Rgb565(), PixelFormat::Rgb565(), 0x1234, 0x1234},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneRig rig(c.display, false);
        rig.bitmap.Pixels() = PixelBuffer(640, 480, c.bitmap, 2);
        rig.bitmap.Pixels().Fill(0, 0, 640, 480, 0);
        rig.bitmap.Pixels().Fill(100, 50, 102, 51, c.given);
        ASSERT_TRUE(rig.scene.SetBackground(&rig.bitmap));
        rig.scene.Compose(nullptr);
        rig.scene.Present(&rig.env.window, nullptr, nullptr);
        const PixelBuffer& screen = ThePlatform().Screen();
        EXPECT_EQ(screen.GetPixel(100, 50), c.shown);
        EXPECT_EQ(screen.GetPixel(101, 50), c.shown);
        EXPECT_EQ(screen.GetPixel(99, 50), 0u);
        EXPECT_EQ(screen.GetPixel(100, 51), 0u);
    }
}

TEST(Scene, WithoutABackgroundTheClipsLoadButAreNotPreparedNorDrawn) {
    SceneRig rig(PixelFormat::Xrgb32(), false);
    MotionConfigPlan plan;
    plan.clips = {Clip("walk.dat", true, {MotionStepPlan{1, 0, 0, 0, 1}})};
    EXPECT_FALSE(rig.Load(plan));
    ASSERT_EQ(rig.scene.m_clips.size(), 1u);
    EXPECT_NE(rig.scene.m_clips[0]->FindFrame(1)->m_pColors, nullptr);
    rig.FillOffscreen(0x11);
    rig.scene.Compose(nullptr);
    EXPECT_EQ(rig.Offscreen(5, 5), 0x11111111u);
}

TEST(Scene, AFrameThatCannotBeConvertedFailsTheLoadAndIsNeverDrawn) {
    SceneRig rig;
    MotionConfigPlan plan;
    plan.clips = {Clip("walk.dat", true, {MotionStepPlan{2, 50, 50, 0, 1}})};
    // Reading takes one block per frame (3), converting a header per frame (the pixels go into
    // the key runs' own memory): the second frame's new header cannot be had.
    rig.env.backend.faults.images.Fail(3 + 1);
    EXPECT_FALSE(rig.Load(plan));
    ASSERT_EQ(rig.scene.m_clips.size(), 1u);
    rig.scene.Compose(nullptr);
    EXPECT_EQ(rig.Offscreen(55, 55), kBackground);
}

TEST(Scene, EachClipIsConvertedBeforeTheNextIsRead) {
    // So that a scene's frames are never all held as read at once. Reading the first clip takes
    // three blocks and converting it three; the next block is the second clip's first frame, which
    // cannot be had: that clip ends the list with the message, and the first plays converted.
    SceneRig rig;
    std::filesystem::copy_file(rig.env.DataFile("walk.dat"), rig.env.DataFile("walk2.dat"));
    MotionConfigPlan plan;
    plan.clips = {Clip("walk.dat", true, {MotionStepPlan{1, 50, 50, 0, 1}}),
                  Clip("walk2.dat", true, {MotionStepPlan{2, 100, 100, 0, 1}})};
    rig.env.backend.faults.images.Fail(3 + 3);
    EXPECT_TRUE(rig.Load(plan));
    ASSERT_EQ(rig.scene.m_clips.size(), 1u);
    EXPECT_EQ(rig.env.MessageTexts(),
              (std::vector<std::string>{std::string("メモリが足りません\n") + rig.env.DataFile("walk2.dat")}));
    rig.scene.Compose(nullptr);
    EXPECT_EQ(rig.Offscreen(55, 55), kRed);
    EXPECT_EQ(rig.Offscreen(105, 105), kBackground);
}

TEST(Scene, ClipsOfOnePackShareItsFramesReadOnceForEachLoad) {
    SceneRig rig;
    MotionConfigPlan plan;
    plan.clips = {Clip("walk.dat", true, {MotionStepPlan{1, 50, 50, 0, 1}}),
                  Clip("drift.dat", true, {MotionStepPlan{1, 300, 300, 0, 1}}),
                  Clip("walk.dat", true, {MotionStepPlan{3, 100, 100, 0, 1}})};
    const std::uint64_t before = rig.env.backend.faults.images.Count();
    ASSERT_TRUE(rig.Load(plan));
    // walk.dat: three frames read, then a header for each converted; drift.dat: one.
    EXPECT_EQ(rig.env.backend.faults.images.Count() - before, 3u * 2 + 1u * 2);
    const auto& clips = rig.scene.m_clips;
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(clips[0]->FindFrame(2), clips[2]->FindFrame(2));
    EXPECT_NE(clips[0]->FindFrame(1), clips[1]->FindFrame(1));
    EXPECT_EQ(clips[2]->GetFrameCount(), 3);
    rig.scene.Compose(nullptr);
    EXPECT_EQ(rig.Offscreen(55, 55), kRed);
    EXPECT_EQ(rig.Offscreen(105, 105), kBlue);

    // The next load reads the pack again: a pack changed on disk shows its new frames.
    const std::vector<RGBQUAD> colours{Colour(0, 0, 0), Colour(0, 0, 255)};
    PackFrame blue = SolidPackFrame(10, 10, colours, 1);
    blue.pixels[0] = 0;
    ASSERT_TRUE(WriteFramePack(rig.env.DataFile("walk.dat"), {blue, blue, blue}));
    ASSERT_TRUE(rig.Load(plan));
    rig.scene.Compose(nullptr);
    EXPECT_EQ(rig.Offscreen(55, 55), kBlue);
    // Freeing one clip leaves the frames it shared to the other.
    delete rig.scene.m_clips[0];
    rig.scene.m_clips.erase(rig.scene.m_clips.begin());
    rig.scene.Compose(nullptr);
    EXPECT_EQ(rig.Offscreen(55, 55), kBackground);
    EXPECT_EQ(rig.Offscreen(105, 105), kBlue);
}

TEST(Scene, AReadErrorInTheConfigFileEndsTheListWithAMessage) {
    SceneRig rig;
    WriteText(rig.env.DataFile("s.cfg"), "walk.dat\nloop = 1\n1 0 0 0 1\n2 0 0 0 1\n");
    rig.env.backend.faults.reads.FailAfter(25);
    CStdioFile file;
    ASSERT_TRUE(file.Open(rig.env.DataFile("s.cfg")));
    EXPECT_EQ(rig.scene.LoadClip(&file, nullptr), nullptr);
    EXPECT_EQ(rig.env.MessageTexts(),
              (std::vector<std::string>{std::string(kReadFailed) + "\n" + rig.env.DataFile("s.cfg")}));
}

TEST(Scene, OneTickOnTheScreenMovesTheFrameAndRestoresTheBackgroundBehindIt) {
    SceneRig rig;
    MotionConfigPlan plan;
    plan.clips = {Clip("walk.dat", true, {MotionStepPlan{1, 10, 10, 0, 1}, MotionStepPlan{2, 15, 12, 0, 1}})};
    ASSERT_TRUE(rig.Load(plan));
    rig.scene.Compose(nullptr);
    rig.scene.Present(&rig.env.window, nullptr, nullptr);
    EXPECT_EQ(test::ScreenPixel(11, 11), kRed);
    rig.env.backend.ClearRecords();

    RECT changed = rig.scene.Advance();
    EXPECT_EQ(changed, (RECT{10, 10, 25, 22}));
    const RECT screen{0, 0, 640, 480};
    IntersectRect(&changed, &changed, &screen);
    rig.scene.Compose(&changed);
    rig.scene.Present(&rig.env.window, &changed, nullptr);
    EXPECT_EQ(test::ScreenPixel(11, 11), kBackground);
    EXPECT_EQ(test::ScreenPixel(16, 13), kGreen);
    EXPECT_EQ(test::ScreenPixel(15, 12), kBackground);  // the key corner
    ASSERT_EQ(rig.env.backend.Updates().size(), 1u);
    EXPECT_EQ(rig.env.backend.Updates()[0].area, std::optional<RECT>(changed));
}

TEST(Scene, SixteenAndTwentyFourBitDisplaysShowTheSameColours) {
    for (PixelFormat f : {PixelFormat::Rgb565(), PixelFormat::Rgb555(), PixelFormat::Bgr24()}) {
        SCOPED_TRACE(f.bits);
        SceneRig rig(f);
        MotionConfigPlan plan;
        plan.clips = {Clip("walk.dat", true, {MotionStepPlan{1, 10, 10, 0, 1}}),
                      Clip("drift.dat", true, {MotionStepPlan{1, 30, 30, 0, 1}}, true)};
        ASSERT_TRUE(rig.Load(plan));
        rig.scene.Compose(nullptr);
        rig.scene.Present(&rig.env.window, nullptr, nullptr);
        const PixelBuffer& s = ThePlatform().Screen();
        EXPECT_EQ(s.GetRgb(12, 12), (Rgb{255, 0, 0}));
        EXPECT_EQ(s.GetRgb(10, 10), s.GetRgb(0, 0));   // the key corner shows the background
        EXPECT_EQ(s.GetRgb(32, 32), (Rgb{0, 255, 0}));  // a stencil of one colour draws it all
    }
}

// Inputs kept from fuzzing lie in fuzz/regressions; their frame pack is the rig's walk.dat.
std::string Kept(const std::string& name) { return std::string(LUMIDREA_REGRESSIONS) + "/motion/" + name; }

TEST(Scene, StepsAtTheEndOfTheCoordinateRangeNeitherWrapNorDraw) {
    const POINT offsets[] = {{0, 0}, {300, 200}, {-300, -200}, {INT32_MAX, INT32_MIN}};
    for (const POINT& offset : offsets) {
        SCOPED_TRACE(std::to_string(offset.x) + ", " + std::to_string(offset.y));
        test::ResetDrift();
        SceneRig rig;
        ASSERT_TRUE(rig.scene.LoadMotion(Kept("steps-at-the-end-of-the-range.cfg"), &offset));
        ASSERT_EQ(rig.scene.m_clips.size(), 2u);
        for (int tick = 0; tick < 12; ++tick) {
            const RECT r = rig.scene.Advance();
            // A frame placed at the end of the range reaches at most to it: its edges keep their order.
            EXPECT_LE(r.left, r.right);
            EXPECT_LE(r.top, r.bottom);
            const RECT screen{0, 0, 640, 480};
            RECT onScreen;
            IntersectRect(&onScreen, &r, &screen);
            rig.scene.Compose(&onScreen);
        }
        rig.scene.Compose(nullptr);
        for (const POINT p : {POINT{0, 0}, POINT{639, 0}, POINT{0, 479}, POINT{639, 479}, POINT{320, 240}})
            EXPECT_EQ(rig.Offscreen(p.x, p.y), kBackground);
    }
}

TEST(Scene, TheStepsOfAllClipsShareOneBound) {
    const int half = static_cast<int>(kMaxSteps / 2);
    auto clip = [](int steps) {
        return Clip("walk.dat", false, {MotionLoopBlock{steps, {MotionStepPlan{1, 0, 0, 0, 1}}}});
    };
    struct Case {
        const char* name;
        std::vector<MotionClipPlan> clips;
        std::vector<std::int32_t> loaded;  // steps of the clips that load
    } cases[] = {
        {"two halves fill the bound", {clip(half), clip(half)}, {half, half}},
        {"one step more ends the list there", {clip(half), clip(half + 1), clip(1)}, {half}},
        {"a clip that fills it alone leaves room for clips without steps only",
         {clip(static_cast<int>(kMaxSteps)), clip(0), clip(1)}, {static_cast<std::int32_t>(kMaxSteps), 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneRig rig;
        MotionConfigPlan plan;
        plan.clips = c.clips;
        EXPECT_TRUE(rig.Load(plan));
        std::vector<std::int32_t> loaded;
        for (const CAnimClip* loadedClip : rig.scene.m_clips) loaded.push_back(loadedClip->m_nSteps);
        EXPECT_EQ(loaded, c.loaded);
    }
    SCOPED_TRACE("kept input: forty clips of a million steps each");
    SceneRig rig;
    EXPECT_TRUE(rig.scene.LoadMotion(Kept("forty-clips-of-a-million-steps.cfg"), nullptr));
    ASSERT_EQ(rig.scene.m_clips.size(), 1u);
    EXPECT_EQ(rig.scene.m_clips[0]->m_nSteps, kMaxSteps);
    EXPECT_EQ(rig.scene.m_clips[0]->m_steps.size(), static_cast<std::size_t>(kMaxSteps));
}

TEST(Scene, AMotionConfigFileLongerThanOneMebibyteIsNotRead) {
    MotionConfigPlan plan;
    plan.clips = {Once()};
    const std::string text = BuildMotionConfig(plan);
    const std::string told = "ファイルが大きすぎます（1 MiB まで）\n";
    SceneRig rig;
    // Empty lines after the last section change nothing up to the bound.
    EXPECT_TRUE(rig.Load(text + std::string(kMaxTextFileBytes - text.size(), '\n')));
    EXPECT_EQ(rig.scene.m_clips.size(), 1u);
    EXPECT_FALSE(rig.Load(text + std::string(kMaxTextFileBytes + 1 - text.size(), '\n')));
    EXPECT_TRUE(rig.scene.m_clips.empty());
    EXPECT_EQ(rig.env.MessageTexts(), std::vector<std::string>{told + rig.env.DataFile("scene.cfg")});
}

}  // namespace
}  // namespace lumi

namespace lumi {
namespace {

// What a player of the scene can see after a tick: where each clip draws which frame, which
// clips are played out, whether one bounced and whether the scene is over.
struct SceneLook {
    std::vector<std::tuple<const CFrameImage*, std::int32_t, std::int32_t, BOOL>> clips;
    BOOL bounced = FALSE;
    BOOL finished = FALSE;
    bool operator==(const SceneLook&) const = default;
};

SceneLook LookOf(CAnimScene& scene) {
    SceneLook look;
    for (const CAnimClip* clip : scene.m_clips) {
        const CMotionStep* s = clip->GetCurrentStep();
        look.clips.emplace_back(s ? clip->FindFrame(s->m_nFrame) : nullptr, s ? s->m_x : 0, s ? s->m_y : 0,
                                clip->IsFinished());
    }
    look.bounced = scene.m_bBounced;
    look.finished = scene.IsFinished();
    return look;
}

// The ticks a scene says it holds are exactly those, stepped one by one, after which it looks the
// same: it never says too many (a change would be slept through) nor too few.
TEST(Scene, TicksHeldAreTheTicksAfterWhichNothingChangesAsSteppedTickByTick) {
    constexpr int kTicks = 120;
    struct Case {
        const char* name;
        std::vector<MotionClipPlan> clips;
    } cases[] = {
        {"frames changing after holds of 1, 7, 0 and -2",
         {Clip("walk.dat", true,
               {MotionStepPlan{1, 0, 0, 0, 1}, MotionStepPlan{2, 0, 0, 0, 7}, MotionStepPlan{3, 0, 0, 0, 0},
                MotionStepPlan{1, 0, 0, 0, -2}})}},
        {"steps that repeat the frame in place, then move",
         {Clip("walk.dat", true,
               {MotionStepPlan{1, 5, 5, 0, 4}, MotionStepPlan{1, 5, 5, 0, 6}, MotionStepPlan{1, 5, 5, 0, 0},
                MotionStepPlan{1, 6, 5, 0, 3}, MotionStepPlan{2, 6, 5, 0, 5}})}},
        {"a loop whose end and start show the same frame in place",
         {Clip("walk.dat", true, {MotionStepPlan{1, 0, 0, 0, 9}, MotionStepPlan{2, 0, 0, 0, 2}, MotionStepPlan{1, 0, 0, 0, 9}})}},
        {"two clips with holds that interleave",
         {Clip("walk.dat", true, {MotionStepPlan{1, 0, 0, 0, 5}, MotionStepPlan{2, 0, 0, 0, 8}}),
          Clip("walk.dat", true, {MotionStepPlan{3, 100, 0, 0, 3}, MotionStepPlan{1, 100, 0, 0, 11}})}},
        {"a clip played once and held on its last step before a looping one",
         {Clip("walk.dat", false, {MotionStepPlan{1, 0, 0, 0, 3}, MotionLoopBlock{2, {MotionStepPlan{2, 0, 0, 0, 4}}}}),
          Clip("walk.dat", true, {MotionStepPlan{3, 50, 0, 0, 25}, MotionStepPlan{2, 50, 0, 0, 25}})}},
        {"a last clip played once: the scene ends",
         {Clip("walk.dat", true, {MotionStepPlan{3, 50, 0, 0, 2}, MotionStepPlan{2, 50, 0, 0, 2}}),
          Clip("walk.dat", false, {MotionStepPlan{1, 0, 0, 0, 10}, MotionStepPlan{2, 0, 0, 0, 30}})}},
        {"a step whose frame the pack lacks stops its clip",
         {Clip("walk.dat", true, {MotionStepPlan{1, 0, 0, 0, 2}, MotionStepPlan{9, 0, 0, 0, 2}}),
          Clip("walk.dat", true, {MotionStepPlan{3, 100, 0, 0, 13}, MotionStepPlan{2, 100, 0, 0, 4}})}},
        {"one step held forever", {Clip("walk.dat", true, {MotionStepPlan{2, 0, 0, 0, 10}})}},
        {"a drifting clip beside a held one",
         {Clip("walk.dat", true, {MotionStepPlan{2, 0, 0, 0, 50}}), Clip("drift.dat", true, {MotionStepPlan{1, -300, -400, 0, 1}}, true)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneRig rig;
        test::ResetDrift();
        MotionConfigPlan plan;
        plan.clips = c.clips;
        ASSERT_TRUE(rig.Load(plan));
        // Held counts before each tick, and how the scene looks after it.
        std::vector<std::int64_t> held;
        std::vector<SceneLook> looks{LookOf(rig.scene)};
        for (int tick = 0; tick < kTicks; ++tick) {
            held.push_back(rig.scene.TicksHeld());
            rig.scene.Advance();
            looks.push_back(LookOf(rig.scene));
        }
        bool slept = false;
        for (int tick = 0; tick < kTicks; ++tick) {
            // Ticks after this one that look as it does (and a finished scene acts at once).
            std::int64_t same = 0;
            while (tick + same + 1 < kTicks + 1 && looks[tick + same + 1] == looks[tick] && !looks[tick].finished) ++same;
            const bool toTheEnd = tick + same == kTicks;
            if (held[tick] == kHeldForever)
                EXPECT_TRUE(toTheEnd) << "before tick " << tick + 1 << ": a change after " << same << " ticks";
            else if (toTheEnd)
                EXPECT_GE(held[tick], same) << "before tick " << tick + 1;
            else
                EXPECT_EQ(held[tick], same) << "before tick " << tick + 1;
            slept = slept || held[tick] > 0;
        }
        const bool anyHold = c.name != std::string("a drifting clip beside a held one");
        EXPECT_EQ(slept, anyHold);
    }
}

}  // namespace
}  // namespace lumi

namespace lumi {
namespace {

// What a saver over a picture background does, step by step, and the screen after each step
// (as a hash) and the offscreen surface at the end. `leave`: rows without clips are left to the
// background; `bandFails`: the band that shows them cannot be made.
struct PlayedScreens {
    std::vector<std::size_t> screens;
    std::vector<std::uint8_t> offscreen;
    std::size_t rowsLeftAfterFirstCompose = 0;
    std::size_t rowsLeftUnwritten = 0;
};

MotionConfigPlan ScenePlan(std::vector<MotionClipPlan> clips) {
    MotionConfigPlan plan;
    plan.clips = std::move(clips);
    return plan;
}

PlayedScreens PlayOverAPicture(bool leave, bool bandFails) {
    PlayedScreens out;
    SceneRig rig(PixelFormat::Xrgb32(), false);
    CClientDC dc(&rig.env.window);
    EXPECT_TRUE(rig.bitmap.CreateCompatibleBitmap(&dc, 640, 480));
    PixelBuffer& px = rig.bitmap.Pixels();
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) px.SetPixel(x, y, static_cast<std::uint32_t>(x * 0x10101 + y * 0x300) & 0xFFFFFF);
    EXPECT_TRUE(rig.scene.SetBackground(&rig.bitmap));
    rig.scene.LeaveUndrawnRowsToBackground(leave);
    if (bandFails) rig.env.backend.faults.display.Fail(DisplayCall::CreateOffscreenSurface, 100);
    const auto snap = [&] {
        const PixelBuffer& screen = ThePlatform().Screen();
        out.screens.push_back(std::hash<std::string_view>{}(std::string_view(
            reinterpret_cast<const char*>(screen.Bits()), static_cast<std::size_t>(screen.Pitch()) * screen.Height())));
    };
    const POINT cell{100, 200};
    EXPECT_TRUE(rig.Load(ScenePlan({Once(), Drifting()}), &cell));
    rig.scene.Compose(nullptr);
    out.rowsLeftAfterFirstCompose = rig.scene.m_rowsLeft.size();
    const std::vector<std::uint8_t> bytes = rig.OffscreenBytes();
    for (std::size_t y = 0; y < rig.scene.m_rowsLeft.size(); ++y)
        if (rig.scene.m_rowsLeft[y] &&
            std::all_of(bytes.begin() + y * 640 * 4, bytes.begin() + (y + 1) * 640 * 4, [](std::uint8_t b) { return b == 0; }))
            ++out.rowsLeftUnwritten;
    rig.scene.Present(&rig.env.window, nullptr, nullptr);  // the first paint
    snap();
    const RECT whole{0, 0, 640, 480};
    for (int tick = 0; tick < 40; ++tick) {
        RECT area = rig.scene.Advance();
        IntersectRect(&area, &area, &whole);
        for (RECT moved : rig.scene.MovedAreas()) {
            IntersectRect(&moved, &moved, &area);
            if (IsRectEmpty(moved)) continue;
            rig.scene.Compose(&moved);
            rig.scene.Present(&rig.env.window, &moved, nullptr);
        }
        snap();
        if (tick == 20) {
            // A repaint, a whole compose given as an area, then a scene at another place.
            rig.scene.Present(&rig.env.window, nullptr, nullptr);
            rig.scene.Compose(&whole);
            rig.scene.Present(&rig.env.window, &whole, nullptr);
            snap();
            std::vector<RECT> areas;
            rig.scene.AddClipAreas(areas);
            const POINT other{400, 20};
            EXPECT_TRUE(rig.Load(ScenePlan({Drifting(), Once()}), &other));
            rig.scene.AddClipAreas(areas);
            for (RECT a : areas) {
                IntersectRect(&a, &a, &whole);
                rig.scene.Compose(&a);
                rig.scene.Present(&rig.env.window, &a, nullptr);
            }
            snap();
        }
    }
    rig.scene.LeaveUndrawnRowsToBackground(false);  // every row gets its pixels
    out.offscreen = rig.OffscreenBytes();
    return out;
}

// Rows left to a picture background stay unwritten, and the screen shows at every step what it
// shows when every row is composed: after the first paint, each tick, a repaint, a whole compose
// and a new scene; also when the band that shows such rows cannot be made.
TEST(Scene, RowsLeftToAPictureBackgroundShowWhatComposingThemShows) {
    const PlayedScreens composed = PlayOverAPicture(false, false);
    EXPECT_EQ(composed.rowsLeftAfterFirstCompose, 0u);
    for (const bool bandFails : {false, true}) {
        SCOPED_TRACE(bandFails ? "the band cannot be made" : "through the band");
        const PlayedScreens left = PlayOverAPicture(true, bandFails);
        EXPECT_EQ(left.rowsLeftAfterFirstCompose, 480u);
        // The clips stand in 10-row frames: most rows are left, and none of them was written.
        EXPECT_GT(left.rowsLeftUnwritten, 400u);
        ASSERT_EQ(left.screens.size(), composed.screens.size());
        for (std::size_t k = 0; k < composed.screens.size(); ++k) EXPECT_EQ(left.screens[k], composed.screens[k]) << "step " << k;
        EXPECT_EQ(left.offscreen, composed.offscreen);
    }
}

}  // namespace
}  // namespace lumi

namespace lumi {
namespace {

// A pack that only drifting clips name is drawn only as stencils: its frames give up their
// packed pixels, and the scene composes what it composed with them. A pack that a clip which
// does not drift names too keeps them.
TEST(Scene, FramesOfAPackOnlyDriftingClipsNameKeepNoPackedPixels) {
    const std::vector<RGBQUAD> colours{Colour(0, 0, 0), Colour(255, 0, 0), Colour(0, 255, 0)};
    // A wide frame with long runs: a key-coloured border and bars around solid blocks.
    PackFrame big;
    big.width = 200;
    big.height = 40;
    big.colors = colours;
    for (int y = 0; y < big.height; ++y)
        for (int x = 0; x < big.width; ++x)
            big.pixels.push_back(x < 4 || y < 3 || x % 50 < 6 ? 0 : static_cast<std::uint8_t>(1 + (y / 10) % 2));
    const auto heldAndOffscreen = [&](bool alsoKeyed, std::size_t& held) {
        SceneRig rig;
        EXPECT_TRUE(WriteFramePack(rig.env.DataFile("big.dat"), {big}));
        std::vector<MotionClipPlan> clips{Clip("big.dat", true, {MotionStepPlan{1, 30, 40, 0, 5}}, true)};
        if (alsoKeyed) clips.push_back(Clip("big.dat", true, {MotionStepPlan{1, 300, 300, 0, 5}}));
        MotionConfigPlan plan;
        plan.clips = clips;
        EXPECT_TRUE(rig.Load(plan));
        const FrameList* frames = rig.scene.m_clips[0]->Frames();
        EXPECT_TRUE(frames && frames->size() == 1 && (*frames)[0]->DrawsFromRunsOnly());
        held = frames && !frames->empty() ? (*frames)[0]->HeldBytes() : 0;
        rig.scene.Compose(nullptr);
        return rig.OffscreenBytes();
    };
    std::size_t droppedHeld = 0, keptHeld = 0;
    const std::vector<std::uint8_t> dropped = heldAndOffscreen(false, droppedHeld);
    const std::vector<std::uint8_t> kept = heldAndOffscreen(true, keptHeld);
    EXPECT_LT(droppedHeld + 150 * 4 * 30, keptHeld) << "the solid pixels, 4 bytes each, are gone";
    // The drifting clip's stencil draws the same pixels either way; the keyed clip adds its own
    // far from it.
    ASSERT_EQ(dropped.size(), kept.size());
    const std::size_t pitch = dropped.size() / 480;
    for (std::size_t y = 0; y < 200; ++y)
        EXPECT_TRUE(std::equal(dropped.begin() + y * pitch, dropped.begin() + y * pitch + 250 * 4, kept.begin() + y * pitch))
            << "row " << y;
}

}  // namespace
}  // namespace lumi
