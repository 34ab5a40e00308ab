/*
 * Runs the revue saver (mode 2) headless to check four things: how its stage is centred, how its
 * tick pace changes at each bounce of the drifting clip, which frame periods it draws, and what it
 * does without a scene file. The tests predict the pacing by reseeding the shared generator with
 * the backend's default time and drawing the same numbers as the saver. A dancer clip that changes
 * every tick makes every tick present something. Tick times are read from those presents.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/anim_clip.h"
#include "platform/core/random.h"
#include "saver_fixtures.h"
#include "savers/revue_saver_wnd.h"

namespace lumi::test {
namespace {

constexpr int kRevueMode = 2;
// Seeding with this reproduces the periods the saver draws during a run.
const std::uint32_t kSeed = static_cast<std::uint32_t>(HeadlessBackend::Options{}.time);

// review.cfg: a drifting clip whose only step starts at `driftAt` of the stage, and a looping
// two-frame clip that changes on every tick so that each tick presents something.
void WriteRevue(const Installation& inst, POINT driftAt) {
    inst.WriteSpritePack("ball.dat", 20, 20, Rgb{250, 250, 250});
    inst.WriteTwoFramePack("dancer.dat", 40, 80, Rgb{250, 0, 0}, Rgb{0, 0, 250});
    inst.WriteScene("review.cfg", Scene({Clip("dancer.dat", {Step(1, 0, 0, 7, 1), Step(2, 0, 0, 7, 1)}, true),
                                         Clip("ball.dat", {Step(1, driftAt.x, driftAt.y, 0, 1)}, true, true)}));
}

// Fixes the drift velocity before the run and marks it as chosen.
void SetDrift(int x, int y) {
    TheDriftVelocity().chosen = TRUE;
    TheDriftVelocity().x = x;
    TheDriftVelocity().y = y;
}

// Leaves out the presents at time 0; each later one is taken as one tick.
std::vector<std::int64_t> TickTimes(const SaverRun& run) {
    std::vector<std::int64_t> out;
    for (const auto& p : run.Presents())
        if (p.t > 0) out.push_back(p.t);
    return out;
}

TEST(RevueSaver, StageIsCentred) {
    struct Case {
        int width, height;
        POINT offset;
    } cases[] = {{640, 480, {160, 0}}, {320, 480, {0, 0}}, {300, 600, {-10, 60}}, {1025, 767, {352, 143}}};
    Installation inst;
    WriteRevue(inst, POINT{0, 0});
    for (const Case& c : cases) {
        EXPECT_EQ(CRevueSaverWnd::StageOffset(RECT{0, 0, c.width, c.height}), c.offset);
        SaverRun run(kRevueMode, inst, c.width, c.height);
        POINT placed{};
        // The first step is at stage (0, 0), so its position at time 0 is the stage offset itself.
        run.Backend().At(0, [&] { placed = FirstStepAt(*run.Window<CRevueSaverWnd>()->m_pScene); });
        run.Backend().KeyAt(10);
        EXPECT_EQ(run.Run(1000), 0);
        EXPECT_EQ(placed, c.offset) << c.width << "x" << c.height;
    }
}

TEST(RevueSaver, SteadyPaceUntilTheFirstBounceThenANewPaceAtEveryBounce) {
    Installation inst;
    // On 640 x 480 the stage starts at x 160 and the drift box spans x -200 .. 40: the ball starts
    // at -140, 20 px a tick, and turns at the 9th tick; back at the left edge at the 20th.
    WriteRevue(inst, POINT{-300, -300});
    SaverRun run(kRevueMode, inst);
    SetDrift(20, 0);
    run.Backend().KeyAt(60'000);
    EXPECT_EQ(run.Run(100'000), 0);

    SRand(kSeed);
    // p1 is the period drawn at the first bounce and p2 the period drawn at the second.
    const int p1 = (Rand() % 100 + 1) * 10;
    const int p2 = (Rand() % 100 + 1) * 10;
    std::vector<std::int64_t> expected;
    std::int64_t t = 0;
    for (int tick = 1; tick <= 22; ++tick) {
        // Ticks 1 to 9 come 500 ms apart, ending at 4500. Tick 10 then comes at 4500 + p1.
        t += tick <= 9 ? 500 : tick <= 20 ? p1 : p2;
        expected.push_back(t);
    }
    std::vector<std::int64_t> ticks = TickTimes(run);
    ASSERT_GE(ticks.size(), expected.size());
    ticks.resize(expected.size());
    EXPECT_EQ(ticks, expected);
}

TEST(RevueSaver, BounceInSuccessiveStepsDrawsEachTime) {
    Installation inst;
    // Outside the drift box and standing still: every step turns.
    WriteRevue(inst, POINT{0, 0});
    SaverRun run(kRevueMode, inst);
    SetDrift(0, 0);
    run.Backend().KeyAt(20'001);
    EXPECT_EQ(run.Run(100'000), 0);

    const std::vector<std::int64_t> ticks = TickTimes(run);
    ASSERT_GE(ticks.size(), 10u);
    // The first tick comes before any bounce, at the steady 500 ms pace.
    EXPECT_EQ(ticks[0], 500);
    SRand(kSeed);
    for (std::size_t i = 1; i < ticks.size(); ++i) ASSERT_EQ(ticks[i] - ticks[i - 1], (Rand() % 100 + 1) * 10) << i;
}

TEST(RevueSaver, DrawnPeriodsAreTheHundredMultiplesOfTenUpToASecond) {
    std::set<int> periods;
    SRand(99);
    // 20 000 draws are enough to reach each of the 100 values many times over.
    for (int i = 0; i < 20'000; ++i) periods.insert(CRevueSaverWnd::DrawFramePeriod());
    std::set<int> expected;
    for (int p = 10; p <= 1000; p += 10) expected.insert(p);
    EXPECT_EQ(periods, expected);
}

TEST(RevueSaver, MissingSceneLeavesTheBlackBackgroundAndTheTimerRunning) {
    Installation inst;
    SaverRun run(kRevueMode, inst);
    HeadlessBackend& b = run.Backend();
    // The screen starts green, so black at its centre at 2 s shows that the saver cleared it even
    // though no review.cfg was written.
    b.Screen().Fill(0, 0, 640, 480, b.Screen().MapRgb(Rgb{30, 90, 30}));
    BOOL running = FALSE;
    b.At(2000, [&] {
        running = run.Window<CRevueSaverWnd>()->m_bFrameTimer;
        EXPECT_TRUE(Near(b.Screen().GetRgb(320, 240), Rgb{0, 0, 0}));
    });
    b.KeyAt(2010);
    EXPECT_EQ(run.Run(5000), 0);
    EXPECT_TRUE(running);
}

}  // namespace
}  // namespace lumi::test
