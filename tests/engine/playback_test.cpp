/*
 * Tests how a CAnimClip plays back. They check how Advance walks the steps by their holds, loops
 * or finishes, and returns the rectangle covering the frame before and after. They also check how
 * a drifting clip moves its current step by a shared velocity and turns it at the edges of the
 * DriftBox rectangle. Each test uses a ClipRig, which writes a three-frame pack and a clip section
 * into the data folder and loads the clip at depth 32. When asked, the rig also creates a 640 x
 * 480 device and converts the frames so DrawCurrent can draw. Drift tests set TheDriftVelocity
 * directly or seed the generator, because the velocity is state shared by every clip.
 */
#include <gtest/gtest.h>

#include "engine/anim_clip.h"
#include "engine_fixtures.h"
#include "platform/core/file.h"
#include "platform/core/random.h"
#include "platform/core/rect.h"

namespace lumi {
namespace {
using test::Colour;
using test::EngineEnv;

// Frames 1: 100 x 50, 2: 20 x 20, 3: 10 x 10; a clip section loaded at depth 32.
struct ClipRig {
    // The pack must exist before Load, because the section's first line names f.dat. Pass convert
    // = true only for tests that draw, since drawing needs a device and converted frames.
    explicit ClipRig(const std::string& section, bool convert = false) {
        const std::vector<RGBQUAD> colours{Colour(0, 0, 0), Colour(255, 0, 0), Colour(0, 255, 0)};
        EXPECT_TRUE(WriteFramePack(env.DataFile("f.dat"), {SolidPackFrame(100, 50, colours, 1),
                                                          SolidPackFrame(20, 20, colours, 2),
                                                          SolidPackFrame(10, 10, colours, 1)}));
        WriteText(env.DataFile("s.txt"), section);
        CStdioFile file;
        EXPECT_TRUE(file.Open(env.DataFile("s.txt")));
        EXPECT_TRUE(clip.Load(&file, env.DataDir(), 32, nullptr));
        if (convert) {
            EXPECT_TRUE(dev.Create(&env.window, 640, 480));
            // Frames are converted for the primary surface's format; DrawCurrent tests rely on
            // this having succeeded.
            EXPECT_TRUE(clip.ConvertFrames(dev.m_pPrimary));
        }
    }
    // Another clip of the same data folder (only one backend can be installed at a time).
    std::unique_ptr<CAnimClip> Another(const std::string& section) {
        // A separate file is used so the rig's own s.txt stays as it was; the returned clip is
        // owned by the caller.
        WriteText(env.DataFile("s2.txt"), section);
        CStdioFile file;
        EXPECT_TRUE(file.Open(env.DataFile("s2.txt")));
        auto c = std::make_unique<CAnimClip>();
        EXPECT_TRUE(c->Load(&file, env.DataDir(), 32, nullptr));
        return c;
    }
    // Index into clip.m_steps of the step now being shown.
    int Current() const { return clip.m_nCurStep; }
    EngineEnv env;
    CDDrawDevice dev;
    CAnimClip clip;
};

// In "looping P(3) Q(1)", step 0 shows for three states (0, 1 and 2 calls), step 1 after the third
// call, and step 0 again after the fourth. In "once P(1) Q(2)", step 1 becomes current after one
// call, holds two more, and the clip reports finished from the third call on.
TEST(Playback, StepsFollowTheirHoldsThenLoopOrFinish) {
    struct Case {
        const char* name;
        std::string section;
        // Entry n is the state after n calls, so entry 0 is the state straight after Load.
        std::vector<int> current;      // after 0, 1, 2, ... calls of Advance
        std::vector<bool> finished;
    } cases[] = {
        {"looping P(3) Q(1)", "f.dat\nloop = 1\n1 0 0 0 3\n2 0 0 0 1\n", {0, 0, 0, 1, 0, 0, 0, 1},
         {false, false, false, false, false, false, false, false}},
        {"once P(1) Q(2)", "f.dat\nloop = 0\n1 0 0 0 1\n2 0 0 0 2\n", {0, 1, 1, 1, 1}, {false, false, false, true, true}},
        {"a single step of hold 1", "f.dat\nloop = 0\n1 0 0 0 1\n", {0, 0, 0}, {false, true, true}},
        {"holds of 0 and below act as 1", "f.dat\nloop = 1\n1 0 0 0 0\n2 0 0 0 -5\n3 0 0 0 1\n", {0, 1, 2, 0, 1},
         {false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipRig rig(c.section);
        for (std::size_t n = 0; n < c.current.size(); ++n) {
            // No Advance on the first pass, so the state before any tick is checked too.
            if (n) rig.clip.Advance();
            EXPECT_EQ(rig.Current(), c.current[n]) << "after " << n;
            // GetCurrentStep must point into m_steps at the current index, not to a copy.
            EXPECT_EQ(rig.clip.GetCurrentStep(), &rig.clip.m_steps[static_cast<std::size_t>(c.current[n])]);
            EXPECT_EQ(rig.clip.IsFinished() != FALSE, c.finished[n]) << "after " << n;
        }
    }
}

// Advance returns the union of the old and new frame rectangles. For example, frame 1 (100 x 50)
// at 0,0 and frame 2 (20 x 20) at 200,10 give {0, 0, 220, 50}. A missing new frame adds nothing; a
// missing current frame gives an empty rectangle.
TEST(Playback, AdvanceReportsTheFrameBeforeAndAfter) {
    struct Case {
        const char* name;
        std::string section;
        RECT rect;
    } cases[] = {
        {"a step that stays current", "f.dat\nloop = 1\n2 7 8 0 5\n", {7, 8, 27, 28}},
        {"to another frame and place", "f.dat\nloop = 1\n1 0 0 0 1\n2 200 10 0 1\n", {0, 0, 220, 50}},
        {"into a frame that does not exist", "f.dat\nloop = 1\n2 30 40 0 1\n9 0 0 0 1\n", {30, 40, 50, 60}},
        {"from a frame that does not exist", "f.dat\nloop = 1\n0 30 40 0 1\n2 0 0 0 1\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipRig rig(c.section);
        EXPECT_EQ(rig.clip.Advance(), c.rect);
        // No section here has ",1" after the pack name, so no clip drifts and none can bounce.
        EXPECT_FALSE(rig.clip.m_bBounced);
    }
}

TEST(Playback, AStepWithoutItsFrameDrawsNothingAndTheClipNeverMovesOn) {
    // Frames 0 and 4 are both outside the pack, which holds frames 1 to 3.
    for (const char* first : {"0", "4"}) {
        ClipRig rig(std::string("f.dat\nloop = 0\n") + first + " 5 5 0 1\n2 0 0 0 1\n", true);
        for (int n = 0; n < 5; ++n) EXPECT_EQ(rig.clip.Advance(), RECT{});
        EXPECT_EQ(rig.Current(), 0);
        // The hold counter is not advanced either, so the clip is stuck on the frameless step.
        EXPECT_EQ(rig.clip.m_steps[0].m_nTick, 0);
        EXPECT_FALSE(rig.clip.IsFinished());
        const RECT area{0, 0, 640, 480};
        rig.clip.DrawCurrent(rig.dev.m_pOffscreen, &area);
        EXPECT_EQ(rig.env.backend.Updates().size(), 0u);
    }
}

TEST(Playback, AClipWithoutStepsIsNeverPlayed) {
    for (bool loop : {false, true}) {
        ClipRig rig(std::string("f.dat\nloop = ") + (loop ? "1" : "0") + "\n\n", true);
        EXPECT_EQ(rig.clip.GetCurrentStep(), nullptr);
        EXPECT_EQ(rig.clip.Step(), nullptr);
        EXPECT_EQ(rig.clip.Advance(), RECT{});
        const RECT area{0, 0, 640, 480};
        rig.clip.DrawCurrent(rig.dev.m_pOffscreen, &area);
        // Nothing left to play: a non-looping clip counts as finished, a looping one never does.
        EXPECT_EQ(rig.clip.IsFinished() != FALSE, !loop);
    }
}

// On a 640 x 480 screen the box runs from x -200 to 40 and y -480 to -120. Reaching or passing the
// right or bottom edge bounces. For example, x 30 + 20 = 50 is past 40, so the step moves back 20
// to x 10 and vx becomes -20. Landing exactly on the left or top edge does not bounce.
TEST(Drift, OnA640By480ScreenTheBoxTurnsTheVelocityAtItsEdges) {
    EXPECT_EQ(DriftBox(640, 480), (RECT{-200, -480, 40, -120}));
    EXPECT_EQ(DriftBox(1920, 1080), (RECT{440, -180, 680, 180}));
    EXPECT_EQ(DriftBox(321, 479), (RECT{-360, -480, -120, -120}));  // halves truncate toward zero

    struct Case {
        const char* name;
        POINT from;
        int vx, vy;
        POINT to;
        int vx2, vy2;
        bool bounced;
    } cases[] = {
        {"past the right edge", {30, -300}, 20, -7, {10, -307}, -20, -7, true},
        {"inside", {0, -300}, 20, -7, {20, -307}, 20, -7, false},
        {"past the left edge", {-190, -300}, -20, 7, {-170, -293}, 20, 7, true},
        {"onto the bottom edge", {0, -125}, 1, 5, {1, -130}, 1, -5, true},
        {"past the top edge", {0, -478}, 1, -5, {1, -473}, 1, 5, true},
        {"past a corner", {35, -122}, 10, 10, {25, -132}, -10, -10, true},
        {"the left and top edges are inside", {-210, -490}, 10, 10, {-200, -480}, 10, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ",1" after the pack name makes the clip drift; frame 3 is 10 x 10, which the expected
        // union below depends on.
        ClipRig rig("f.dat,1\nloop = 1\n3 " + std::to_string(c.from.x) + " " + std::to_string(c.from.y) + " 0 1\n");
        // Setting chosen keeps Advance from drawing a velocity from the generator.
        TheDriftVelocity().chosen = TRUE;
        TheDriftVelocity().x = c.vx;
        TheDriftVelocity().y = c.vy;
        const RECT r = rig.clip.Advance();
        const CMotionStep* s = rig.clip.GetCurrentStep();
        EXPECT_EQ((POINT{s->m_x, s->m_y}), c.to);
        EXPECT_EQ(TheDriftVelocity().x, c.vx2);
        EXPECT_EQ(TheDriftVelocity().y, c.vy2);
        EXPECT_EQ(rig.clip.m_bBounced != FALSE, c.bounced);
        RECT want;
        const RECT a{c.from.x, c.from.y, c.from.x + 10, c.from.y + 10};
        const RECT b{c.to.x, c.to.y, c.to.x + 10, c.to.y + 10};
        // The expected return value is the union of the 10 x 10 frame at its start and end
        // positions.
        UnionRect(&want, &a, &b);
        EXPECT_EQ(r, want);
    }
}

TEST(Drift, TheVelocityIsDrawnOnceFromTheSharedGeneratorAndKeptByEveryClip) {
    // The run time's generator from a known seed: four draws, sizes then signs.
    std::uint32_t state = 77;
    // Mirrors the run time's linear congruential rand: the state is multiplied and incremented,
    // then bits 16 to 30 are returned.
    auto draw = [&] {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    };
    // The size is taken modulo 50 and the next draw's low bit picks the sign, so each component
    // lies in -49..49.
    int vx = draw() % 50;
    if (draw() & 1) vx = -vx;
    int vy = draw() % 50;
    if (draw() & 1) vy = -vy;

    ClipRig rig("f.dat,1\nloop = 1\n3 -100 -300 0 1\n");
    // The seed is set after the rig is built, so the velocity draw made by the first Advance
    // starts from seed 77.
    SRand(77);
    rig.clip.Advance();
    EXPECT_TRUE(TheDriftVelocity().chosen);
    EXPECT_EQ(TheDriftVelocity().x, vx);
    EXPECT_EQ(TheDriftVelocity().y, vy);
    // The fifth value in the sequence; seeing it next proves the second clip took no draw.
    const int next = Rand();
    // Another clip, even of another scene, drifts with the same velocity without drawing again.
    auto other = rig.Another("f.dat,1\nloop = 1\n3 -100 -300 0 1\n");
    SRand(77);
    // Skipping four values puts the generator where it was after the first clip's draw.
    for (int i = 0; i < 4; ++i) Rand();
    other->Advance();
    EXPECT_EQ(other->GetCurrentStep()->m_x, -100 + vx);
    EXPECT_EQ(Rand(), next);  // no draw was taken
}

TEST(Drift, OnlyTheCurrentStepMovesAndItMovesOnEveryTickItIsCurrent) {
    // LOOP 2 expands into two copies of the inner step (steps 1 and 2), and each copy keeps its
    // own position.
    ClipRig rig("f.dat,1\nloop = 1\n3 -100 -300 0 2\nLOOP 2\n2 -150 -250 0 1\nLOOPEND\n");
    TheDriftVelocity().chosen = TRUE;
    TheDriftVelocity().x = 3;
    TheDriftVelocity().y = 4;
    auto pos = [&](int i) { return POINT{rig.clip.m_steps[static_cast<std::size_t>(i)].m_x, rig.clip.m_steps[static_cast<std::size_t>(i)].m_y}; };
    // Tick 1: step 0 stays current and moves.
    EXPECT_EQ(rig.clip.Advance(), (RECT{-100, -300, -87, -286}));
    EXPECT_EQ(pos(0), (POINT{-97, -296}));
    // Tick 2: step 1 becomes current and moves at once; step 0 stays where it was left.
    EXPECT_EQ(rig.clip.Advance(), (RECT{-147, -296, -87, -226}));
    EXPECT_EQ(pos(1), (POINT{-147, -246}));
    EXPECT_EQ(pos(0), (POINT{-97, -296}));
    // Tick 3: step 2, the LOOP copy, moves on its own.
    rig.clip.Advance();
    // Step 2 starts from its own (-150,-250), so after one move it matches step 1's position.
    EXPECT_EQ(pos(2), (POINT{-147, -246}));
    EXPECT_EQ(pos(1), (POINT{-147, -246}));
    // Tick 4: back at step 0, which goes on from where it was.
    rig.clip.Advance();
    EXPECT_EQ(pos(0), (POINT{-94, -292}));
}

TEST(Drift, AClipThatDoesNotDriftNeverMovesNorBounces) {
    // Without ",1" the clip keeps its place even though a velocity is chosen; the rectangle is
    // just frame 3 at (5000,5000).
    ClipRig rig("f.dat\nloop = 1\n3 5000 5000 0 1\n");
    TheDriftVelocity().chosen = TRUE;
    TheDriftVelocity().x = 9;
    TheDriftVelocity().y = 9;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rig.clip.Advance(), (RECT{5000, 5000, 5010, 5010}));
        EXPECT_FALSE(rig.clip.m_bBounced);
    }
}

// The 4 x 4 frame is green with red at pixels 0 and 15. Pixel 0 sets the key colour, so both red
// pixels are key-coloured. A normal clip draws the green pixels and skips the key; a drifting clip
// draws only the red key pixels.
TEST(DrawCurrent, ANormalClipDrawsAroundItsKeyAndADriftingOneOnlyItsKey) {
    const std::vector<RGBQUAD> colours{Colour(0, 0, 0), Colour(255, 0, 0), Colour(0, 255, 0)};
    PackFrame f = SolidPackFrame(4, 4, colours, 2);
    f.pixels[0] = 1;   // the key
    f.pixels[15] = 1;  // bottom-right: key coloured too
    for (bool drift : {false, true}) {
        EngineEnv env;
        CDDrawDevice dev;
        ASSERT_TRUE(dev.Create(&env.window, 640, 480));
        ASSERT_TRUE(WriteFramePack(env.DataFile("k.dat"), {f}));
        WriteText(env.DataFile("s.txt"), std::string("k.dat") + (drift ? ",1" : "") + "\nloop = 1\n1 10 20 0 1\n");
        CStdioFile file;
        ASSERT_TRUE(file.Open(env.DataFile("s.txt")));
        CAnimClip clip;
        ASSERT_TRUE(clip.Load(&file, env.DataDir(), 32, nullptr));
        ASSERT_TRUE(clip.ConvertFrames(dev.m_pPrimary));
        const RECT area{0, 0, 640, 480};
        clip.DrawCurrent(dev.m_pOffscreen, &area);
        // Present copies the offscreen surface to the screen that ScreenPixel reads.
        dev.Present(&env.window, nullptr, nullptr);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const bool key = (x == 0 && y == 0) || (x == 3 && y == 3);
                // Pixels that are not drawn keep the screen's initial value, 0.
                const std::uint32_t want = key == drift ? (key ? 0xFF0000u : 0x00FF00u) : 0u;
                EXPECT_EQ(test::ScreenPixel(10 + x, 20 + y), want) << drift << " " << x << "," << y;
            }
    }
}

}  // namespace
}  // namespace lumi
