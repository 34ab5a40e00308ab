#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "platform/core/random.h"
#include "platform/core/rect.h"
#include "saver_fixtures.h"
#include "savers/finger_saver_wnd.h"

namespace lumi::test {
namespace {

constexpr int kFingerMode = 4;

void WriteFinger(const Installation& inst, int n, std::vector<MotionStepPlan> steps) {
    char name[32];
    std::snprintf(name, sizeof name, "yubi%d.cfg", n);
    inst.WriteScene(name, Scene({Clip("finger.dat", std::move(steps))}));
}

// yubi1.cfg to yubi12.cfg, each one tick long and marked with its number.
void WriteFingers(const Installation& inst) {
    inst.WriteTwoFramePack("finger.dat", 40, 20, Rgb{240, 200, 150}, Rgb{90, 200, 250});
    for (int n = 1; n <= 12; ++n) WriteFinger(inst, n, {Step(1, 0, 0, n, 1)});
}

struct Placement {
    int scene;
    int y;
    friend bool operator==(const Placement&, const Placement&) = default;
};

// Scenes and heights after every tick of a run of `ticks` one-tick scenes.
std::vector<Placement> Placements(const Installation& inst, int height, int ticks) {
    SaverRun run(kFingerMode, inst, 640, height);
    std::vector<Placement> seen;
    run.Backend().Every(30, [&](std::int64_t) {
        const auto& w = *run.Window<CFingerSaverWnd>();
        seen.push_back(Placement{PlayingMark(*w.m_pScene), FirstStepAt(*w.m_pScene).y});
    }, 30);
    run.Backend().KeyAt(30 * ticks + 5);
    EXPECT_EQ(run.Run(100'000), 0);
    return seen;
}

TEST(FingerSaver, SameSequenceOfHeightsAndScenesOnEveryRun) {
    Installation inst;
    WriteFingers(inst);
    const std::vector<Placement> first = Placements(inst, 480, 200);
    const std::vector<Placement> second = Placements(inst, 480, 200);
    ASSERT_EQ(first.size(), 200u);
    EXPECT_EQ(first, second);

    // Never seeded: the generator starts from state 1; the height is drawn first, then the scene.
    SRand(1);
    for (std::size_t i = 0; i < first.size(); ++i) {
        const int y = Rand() % 360;
        const int n = Rand() % 12 + 1;
        ASSERT_EQ(first[i], (Placement{n, y})) << i;
        ASSERT_LE(first[i].y, 359);
    }
}

TEST(FingerSaver, HeightsKeepTheBottomBandFree) {
    Installation inst;
    WriteFingers(inst);
    for (int height : {121, 122, 200, 768}) {
        std::set<int> heights;
        for (const Placement& p : Placements(inst, height, 300)) {
            ASSERT_GE(p.y, 0);
            ASSERT_LE(p.y, height - 121) << height;
            heights.insert(p.y);
        }
        if (height == 122) {
            EXPECT_EQ(heights, (std::set<int>{0, 1}));
        }
    }
}

TEST(FingerSaver, ScreenNoHigherThanTheBandPlaysAtTheTop) {
    Installation inst;
    WriteFingers(inst);
    for (int height : {120, 60}) {
        const std::vector<Placement> seen = Placements(inst, height, 50);
        ASSERT_EQ(seen.size(), 50u) << height;
        // Both numbers are still drawn: the scenes follow the same sequence as on a tall screen.
        SRand(1);
        for (const Placement& p : seen) {
            Rand();
            EXPECT_EQ(p, (Placement{Rand() % 12 + 1, 0})) << height;
        }
    }
}

TEST(FingerSaver, LastFrameIsDrawnInTheTickTheNextSceneLoads) {
    Installation inst;
    WriteFingers(inst);
    // yubi1: frame 1 at (0, 0), then frame 2 at (100, 50), one tick each.
    WriteFinger(inst, 1, {Step(1, 0, 0, 1, 1), Step(2, 100, 50, 1, 1)});
    SaverRun run(kFingerMode, inst);
    int markAt60 = 0;
    run.Backend().At(61, [&] { markAt60 = PlayingMark(*run.Window<CFingerSaverWnd>()->m_pScene); });
    run.Backend().KeyAt(70);
    EXPECT_EQ(run.Run(1000), 0);

    std::vector<HeadlessBackend::PresentRecord> at30, at60;
    for (const auto& p : run.Presents()) {
        if (p.t == 30) at30.push_back(p);
        if (p.t == 60) at60.push_back(p);
    }
    // Tick 1 moves from frame 1 to frame 2, far enough to present the two places apart.
    ASSERT_EQ(at30.size(), 2u);
    EXPECT_EQ(at30[0].area, (RECT{0, 0, 40, 20}));
    EXPECT_EQ(at30[1].area, (RECT{100, 50, 140, 70}));
    // Tick 2: frame 2 is the last and stays where tick 1 showed it, so only the next scene, loaded
    // in the same tick, is presented: where frame 2 was and where the new scene's frame is (its
    // offset the first number drawn), not the rest of the screen.
    SRand(1);
    const int y = Rand() % 360;
    EXPECT_EQ(markAt60, Rand() % 12 + 1);
    ASSERT_FALSE(at60.empty());
    int presented = 0;
    for (const auto& p : at60) {
        ASSERT_TRUE(p.area);
        presented += p.area->Width() * p.area->Height();
    }
    EXPECT_LT(presented, 640 * 480 / 4);
    for (const RECT& shown : {RECT{100, 50, 140, 70}, RECT{0, y, 40, y + 20}}) {
        EXPECT_TRUE(std::any_of(at60.begin(), at60.end(), [&](const HeadlessBackend::PresentRecord& p) {
            RECT both;
            return IntersectRect(&both, &*p.area, &shown) && both == shown;
        })) << shown.left << "," << shown.top;
    }
}

TEST(FingerSaver, MissingLaterSceneStopsTheAnimationForGood) {
    Installation inst;
    WriteFingers(inst);
    SRand(1);
    Rand();
    const int next = Rand() % 12 + 1;
    ASSERT_NE(next, 1);
    char name[32];
    std::snprintf(name, sizeof name, "yubi%d.cfg", next);
    inst.Remove(name);

    SaverRun run(kFingerMode, inst);
    BOOL timerRunning = TRUE;
    run.Backend().At(500, [&] { timerRunning = run.Window<CFingerSaverWnd>()->m_bFrameTimer; });
    run.Backend().KeyAt(2000);
    EXPECT_EQ(run.Run(5000), 0);
    EXPECT_EQ(run.Backend().Now(), 2000);  // the window stays until input
    EXPECT_FALSE(timerRunning);
    for (const auto& p : run.Presents()) EXPECT_LE(p.t, 30);
}

TEST(FingerSaver, MissingFirstSceneMovesOnAtTheFirstTick) {
    Installation inst;
    WriteFingers(inst);
    inst.Remove("yubi1.cfg");
    SaverRun run(kFingerMode, inst);
    int atStart = 0, afterTick = 0;
    run.Backend().At(0, [&] { atStart = PlayingMark(*run.Window<CFingerSaverWnd>()->m_pScene); });
    run.Backend().At(31, [&] { afterTick = PlayingMark(*run.Window<CFingerSaverWnd>()->m_pScene); });
    run.Backend().KeyAt(40);
    EXPECT_EQ(run.Run(1000), 0);
    EXPECT_EQ(atStart, -1);
    SRand(1);
    Rand();
    EXPECT_EQ(afterTick, Rand() % 12 + 1);
}

}  // namespace
}  // namespace lumi::test
