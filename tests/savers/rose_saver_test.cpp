#include <gtest/gtest.h>

#include <cstdio>

#include "platform/core/random.h"
#include "saver_fixtures.h"
#include "savers/rose_saver_wnd.h"

namespace lumi::test {
namespace {

constexpr int kRoseMode = 3;

// bara1.cfg to bara4.cfg: a looping two-frame clip at (10, 10) of the stage, marked n, that
// changes on every tick.
void WriteRoses(const Installation& inst) {
    inst.WriteTwoFramePack("rose.dat", 30, 30, Rgb{200, 0, 60}, Rgb{0, 160, 60});
    for (int n = 1; n <= 4; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "bara%d.cfg", n);
        inst.WriteScene(name, Scene({Clip("rose.dat", {Step(1, 10, 10, n, 1), Step(2, 10, 10, n, 1)}, true)}));
    }
}

TEST(RoseSaver, StageIsCentredWithoutClamping) {
    struct Case {
        int width, height;
        POINT offset;
    } cases[] = {{640, 480, {0, 0}},     {1025, 768, {192, 144}}, {639, 480, {0, 0}},
                 {1024, 481, {192, 0}},  {600, 400, {-20, -40}},  {320, 240, {-160, -120}}};
    Installation inst;
    WriteRoses(inst);
    for (const Case& c : cases) {
        EXPECT_EQ(CRoseSaverWnd::StageOffset(RECT{0, 0, c.width, c.height}), c.offset);
        SaverRun run(kRoseMode, inst, c.width, c.height);
        POINT offset{}, placed{};
        run.Backend().At(0, [&] {
            const auto& w = *run.Window<CRoseSaverWnd>();
            offset = w.m_ptOffset;
            placed = FirstStepAt(*w.m_pScene);
        });
        run.Backend().KeyAt(10);
        EXPECT_EQ(run.Run(1000), 0);
        EXPECT_EQ(offset, c.offset) << c.width << "x" << c.height;
        EXPECT_EQ(placed, (POINT{c.offset.x + 10, c.offset.y + 10})) << c.width << "x" << c.height;
    }
}

TEST(RoseSaver, BackgroundIsLightGreyAndTheFirstSceneIsBara1) {
    Installation inst;
    WriteRoses(inst);
    SaverRun run(kRoseMode, inst);
    int mark = 0;
    run.Backend().At(100, [&] {
        mark = PlayingMark(*run.Window<CRoseSaverWnd>()->m_pScene);
        EXPECT_TRUE(Near(run.Backend().Screen().GetRgb(300, 300), Rgb{192, 192, 192}));
        // The clip is drawn over it; its top-left key pixel lets the grey through.
        EXPECT_FALSE(Near(run.Backend().Screen().GetRgb(20, 20), Rgb{192, 192, 192}));
        EXPECT_TRUE(Near(run.Backend().Screen().GetRgb(10, 10), Rgb{192, 192, 192}));
    });
    run.Backend().KeyAt(110);
    EXPECT_EQ(run.Run(1000), 0);
    EXPECT_EQ(mark, 1);
}

// A time whose seed draws the same scene number at two switches in a row among the first four.
std::int64_t TimeWithARepeat() {
    for (std::int64_t t = HeadlessBackend::Options{}.time;; ++t) {
        SRand(static_cast<std::uint32_t>(t));
        int prev = -1;
        for (int i = 0; i < 4; ++i) {
            const int n = Rand() % 4 + 1;
            if (n == prev) return t;
            prev = n;
        }
    }
}

TEST(RoseSaver, SwitchesEveryTenSecondsToARandomSceneFromItsStart) {
    Installation inst;
    WriteRoses(inst);
    SaverRun run(kRoseMode, inst);
    const std::int64_t time = TimeWithARepeat();
    run.Backend().SetTime(time);
    std::vector<int> marks;
    std::vector<int> stepAfterSwitch;
    for (int k = 1; k <= 4; ++k) {
        run.Backend().At(10'000 * k + 1, [&] {
            const auto& w = *run.Window<CRoseSaverWnd>();
            marks.push_back(PlayingMark(*w.m_pScene));
            stepAfterSwitch.push_back(w.m_pScene->m_clips.front()->m_nCurStep);
        });
    }
    run.Backend().KeyAt(40'015);
    EXPECT_EQ(run.Run(50'000), 0);

    // The constructor seeded the generator; each switch draws rand % 4 + 1.
    SRand(static_cast<std::uint32_t>(time));
    std::vector<int> expected;
    for (int k = 0; k < 4; ++k) expected.push_back(Rand() % 4 + 1);
    EXPECT_EQ(marks, expected);
    // A scene drawn again restarts from its first step.
    EXPECT_EQ(stepAfterSwitch, (std::vector<int>{0, 0, 0, 0}));

    // Frames every 30 ms; the switch restarts the frame timer, so the first frame of the new
    // scene comes 30 ms after it, not at the old rhythm (10020).
    std::vector<std::int64_t> around;
    for (const auto& p : run.Presents())
        if (p.t >= 9960 && p.t <= 10'070) around.push_back(p.t);
    EXPECT_EQ(around, (std::vector<std::int64_t>{9960, 9990, 10'000, 10'030, 10'060}));
    for (const auto& p : run.Presents())
        if (p.t == 10'000) {
            EXPECT_TRUE(!p.area || *p.area == (RECT{0, 0, 640, 480}));
        }
}

TEST(RoseSaver, MissingSceneIsRetriedAtTheNextSwitch) {
    Installation inst;
    WriteRoses(inst);
    inst.Remove("bara1.cfg");
    SaverRun run(kRoseMode, inst);
    int atStart = 0, afterSwitch = 0;
    BOOL timersRunning = FALSE;
    run.Backend().At(5000, [&] {
        const auto& w = *run.Window<CRoseSaverWnd>();
        atStart = PlayingMark(*w.m_pScene);
        timersRunning = w.m_bFrameTimer && w.m_bSwitchTimer;
    });
    run.Backend().At(10'001, [&] { afterSwitch = PlayingMark(*run.Window<CRoseSaverWnd>()->m_pScene); });
    run.Backend().KeyAt(10'010);
    EXPECT_EQ(run.Run(20'000), 0);
    EXPECT_EQ(atStart, -1);
    EXPECT_TRUE(timersRunning);
    SRand(static_cast<std::uint32_t>(HeadlessBackend::Options{}.time));
    const int n = Rand() % 4 + 1;
    EXPECT_EQ(afterSwitch, n == 1 ? -1 : n);
}

}  // namespace
}  // namespace lumi::test
