/*
 * Checks behaviour every saver mode shares, each case in its own SaverRun. On an 8-bit indexed
 * display the animated modes end at once with -1. In every mode a key, a button or a mouse move
 * ends the run with 0 at that very moment and leaves no window. Letting the frame timer sleep
 * through unchanged ticks presents and shows exactly what waking at every tick does.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "saver_fixtures.h"
#include "savers/anim_saver_wnd.h"

namespace lumi::test {
namespace {

struct ModeCase {
    int mode;
    const char* name;
};
// kAnimated leaves out mode 0 (tile); kAll adds it for the input test.
constexpr ModeCase kAnimated[] = {{1, "wander"}, {2, "revue"}, {3, "rose"}, {4, "finger"}};
constexpr ModeCase kAll[] = {{0, "tile"}, {1, "wander"}, {2, "revue"}, {3, "rose"}, {4, "finger"}};

TEST(Savers, AnimatedSaversOnAnEightBitDisplayEndWithMinusOne) {
    Installation inst;
    for (const ModeCase& c : kAnimated) {
        SaverRun run(c.mode, inst, 640, 480, PixelFormat::Indexed8());
        run.Backend().KeyAt(100);
        EXPECT_EQ(run.Run(1000), -1) << c.name;
        // The clock is still at 0 and no message is recorded, so the run ends before its first
        // tick and the key at 100 is never reached.
        EXPECT_EQ(run.Backend().Now(), 0) << c.name;
        EXPECT_TRUE(run.Backend().Messages().empty()) << c.name;
    }
}

TEST(Savers, InputClosesEverySaverThroughItsBaseWindow) {
    // Nothing is written to the data folder here, so every saver meets its input without any scene
    // or picture.
    Installation inst;
    struct Input {
        const char* what;
        std::function<void(HeadlessBackend&)> script;
        std::int64_t at;
    } inputs[] = {
        {"key", [](HeadlessBackend& b) { b.KeyAt(700); }, 700},
        {"button", [](HeadlessBackend& b) { b.ButtonAt(700); }, 700},
        {"moves", [](HeadlessBackend& b) { b.MoveAt(300, 100, 100); b.MoveAt(700, 104, 100); }, 700},
    };
    // Every mode is crossed with every input, each pair in a new run against the same empty
    // installation.
    for (const ModeCase& c : kAll) {
        for (const Input& in : inputs) {
            SaverRun run(c.mode, inst);
            in.script(run.Backend());
            EXPECT_EQ(run.Run(5000), 0) << c.name << " " << in.what;
            EXPECT_FALSE(run.Backend().TimedOut()) << c.name << " " << in.what;
            // The run stops at the input's own moment, 700, not at the 5000 limit, which TimedOut
            // confirms from the other side.
            EXPECT_EQ(run.Backend().Now(), in.at) << c.name << " " << in.what;
            EXPECT_TRUE(run.Backend().Windows().AllWindows().empty()) << c.name << " " << in.what;
        }
    }
}

// Every scene file of every saver: a looping clip and, last, one played once, whose steps hold
// for many ticks, repeat a frame in place, and move.
void WriteHeldScenes(const Installation& inst) {
    // Two 40 x 30 frames, so a step that switches frame changes the picture.
    inst.WriteTwoFramePack("a.dat", 40, 30, Rgb{200, 0, 0}, Rgb{0, 0, 200});
    // In the looping clip, step two repeats frame 1 in place after a 9-tick hold, and the last
    // step moves x from 100 to 120. The clip played once holds 4, 20, 0, 7 and 3 ticks and moves
    // in its last two steps.
    const MotionConfigPlan scene = Scene(
        {Clip("a.dat", {Step(1, 100, 100, 1, 9), Step(1, 100, 100, 1, 5), Step(2, 100, 100, 1, 1), Step(2, 120, 100, 1, 13)},
              true),
         Clip("a.dat", {Step(1, 300, 200, 1, 4), Step(2, 300, 200, 1, 20), Step(2, 300, 200, 1, 0), Step(1, 310, 200, 1, 7),
                        Step(2, 330, 210, 1, 3)})});
    // The same scene goes under every name, so each mode finds all its files.
    for (const std::string& name : EverySceneFileName()) inst.WriteScene(name, scene);
    std::string conf = "[CONFIG]\n";
    // Keys 0 to 45 take k % 12 + 1: key 12 gives 1 and key 45 gives 10. The MOVE keys 0 to 7 give
    // 1 to 8.
    for (int k = 0; k < 46; ++k) conf += std::to_string(k) + "=" + std::to_string(k % 12 + 1) + "\n";
    conf += "[MOVE]\n";
    for (int d = 0; d < 8; ++d) conf += std::to_string(d) + "=" + std::to_string(d + 1) + "\n";
    inst.WriteText("conf.lst", conf);
}

// The frame timer sleeps through ticks in which no clip changes and plays them at its next wake:
// the screen shows the same pictures at the same times as a run that wakes at every tick, across
// scene changes (wandering, finger), new paces (revue) and switches (rose), and input still ends
// the run when it comes.
TEST(Savers, SleepingThroughTicksThatChangeNothingShowsWhatWakingAtEachTickShows) {
    Installation inst;
    WriteHeldScenes(inst);
    constexpr std::int64_t kKeyAt = 11'017;
    struct Outcome {
        std::vector<HeadlessBackend::PresentRecord> presents;
        std::vector<std::size_t> screens;  // hashes of the screen every 70 ms
        bool slept = false;
        std::int64_t endedAt = 0;
    };
    auto play = [&](int mode, bool sleep) {
        Outcome out;
        SaverRun run(mode, inst);
        // The flag is set at time 0, before the first tick, so the two runs differ only in it.
        run.Backend().At(0, [&] { run.Window<CAnimSaverWnd>()->m_bSleepWhileHeld = sleep ? TRUE : FALSE; });
        run.Backend().Every(10, [&](std::int64_t) {
            // Sampled every 10 ms; any sample with held ticks pending counts as having slept.
            if (auto* w = run.Window<CAnimSaverWnd>()) out.slept = out.slept || w->m_nHeldTicks > 0;
        });
        run.Backend().Every(70, [&](std::int64_t) {
            // The hash covers pitch times height raw bytes of the physical screen, so the screens
            // are compared as hashes only.
            const PixelBuffer& screen = run.Backend().PhysicalScreen();
            out.screens.push_back(std::hash<std::string_view>{}(std::string_view(
                reinterpret_cast<const char*>(screen.Bits()), static_cast<std::size_t>(screen.Pitch()) * screen.Height())));
        });
        run.Backend().KeyAt(kKeyAt);
        EXPECT_EQ(run.Run(20'000), 0);
        out.presents = run.Presents();
        out.endedAt = run.Backend().Now();
        return out;
    };
    for (const ModeCase& c : kAnimated) {
        SCOPED_TRACE(c.name);
        const Outcome everyTick = play(c.mode, false);
        const Outcome sleeping = play(c.mode, true);
        EXPECT_FALSE(everyTick.slept);
        EXPECT_TRUE(sleeping.slept);
        // The sizes are asserted before indexing, so a short list stops the test instead of
        // reading past its end.
        ASSERT_EQ(sleeping.presents.size(), everyTick.presents.size());
        for (std::size_t i = 0; i < sleeping.presents.size(); ++i) {
            const auto& a = sleeping.presents[i];
            const auto& b = everyTick.presents[i];
            ASSERT_TRUE(a.t == b.t && a.area == b.area) << "present " << i << " at " << a.t << " against " << b.t;
        }
        EXPECT_EQ(sleeping.screens, everyTick.screens);
        // Both runs end at the key's moment, so sleeping never postpones input.
        EXPECT_EQ(sleeping.endedAt, kKeyAt);
        EXPECT_EQ(everyTick.endedAt, kKeyAt);
    }
}

}  // namespace
}  // namespace lumi::test
