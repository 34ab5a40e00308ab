// Faults injected into whole runs of the savers: image memory that runs out at each allocation
// of an animated saver's start and first scene change, picture memory at each allocation of the
// tile saver's start and first picture, and surfaces lost on every tick for a while. Each run
// ends the way the saver is meant to and gives back every block and surface.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "platform/core/ddraw.h"
#include "platform/core/fault_plan.h"
#include "saver_fixtures.h"

namespace lumi::test {
namespace {

constexpr char kNoMemory[] = "メモリが足りません";

// Every scene file of the four animated savers: one clip of two 40 x 30 frames that plays once
// in eight ticks, so the finger and wandering savers change scenes within a quarter second.
void WriteEveryScene(const Installation& inst) {
    inst.WriteTwoFramePack("a.dat", 40, 30, Rgb{200, 0, 0}, Rgb{0, 0, 200});
    const MotionConfigPlan scene = Scene({Clip("a.dat", {Step(1, 300, 200, 1, 4), Step(2, 310, 200, 1, 4)})});
    for (const std::string& name : EverySceneFileName()) inst.WriteScene(name, scene);
    std::string conf = "[CONFIG]\n";
    for (int k = 0; k < 46; ++k) conf += std::to_string(k) + "=1\n";
    conf += "[MOVE]\n";
    for (int d = 0; d < 8; ++d) conf += std::to_string(d) + "=2\n";
    inst.WriteText("conf.lst", conf);
}

struct Mode {
    int mode;
    const char* name;
    std::int64_t startedBy;   // the start is over by then, and the first scene still plays
    std::int64_t changedBy;   // the first scene change is over by then (the revue saver has none)
};
constexpr Mode kModes[] = {
    {1, "wander", 15, 600}, {2, "revue", 15, 15}, {3, "rose", 15, 10'200}, {4, "finger", 15, 600}};

struct Outcome {
    int code = 0;
    std::int64_t endedAt = 0;
    std::vector<std::string> messages;
    int liveSurfaces = 0;  // display objects left when the run was over
    int liveDisplays = 0;
    std::uint64_t imageAllocations = 0;  // image blocks asked for
    std::int64_t liveImageBlocks = 0;    // and not given back when the run was over
};

// A run that fails image allocation number `failAt` (none when negative), ended by a key.
Outcome RunFailing(const Mode& m, const Installation& inst, std::int64_t failAt, std::int64_t keyAt) {
    SaverRun run(m.mode, inst);
    run.Backend().KeyAt(keyAt);
    FaultPlan& faults = run.Backend().faults;
    if (failAt >= 0) faults.images.Fail(static_cast<int>(failAt));
    Outcome out;
    out.code = run.Run(keyAt + 1000);
    out.endedAt = run.Backend().Now();
    for (const auto& msg : run.Backend().Messages()) out.messages.push_back(msg.text);
    out.liveSurfaces = faults.display.LiveSurfaces();
    out.liveDisplays = faults.display.LiveDisplays();
    out.imageAllocations = faults.images.Count();
    out.liveImageBlocks = faults.images.Live();
    return out;
}

TEST(FaultInjection, ImageMemoryRunningOutAtEachAllocationOfTheStartAndTheFirstSceneChange) {
    Installation inst;
    WriteEveryScene(inst);
    for (const Mode& m : kModes) {
        SCOPED_TRACE(m.name);
        const std::int64_t keyAt = m.changedBy + 300;
        // How many blocks a clean run asks for up to the end of its start, and of its first change.
        auto allocationsUpTo = [&](std::int64_t t) {
            const Outcome clean = RunFailing(m, inst, -1, t);
            EXPECT_EQ(clean.code, 0);
            EXPECT_TRUE(clean.messages.empty());
            EXPECT_EQ(clean.liveImageBlocks, 0);
            return static_cast<std::int64_t>(clean.imageAllocations);
        };
        const std::int64_t atStart = allocationsUpTo(m.startedBy);
        const std::int64_t atChange = allocationsUpTo(m.changedBy);
        ASSERT_GT(atStart, 0);
        if (m.changedBy > m.startedBy) {
            ASSERT_GT(atChange, atStart);
        }

        std::set<std::string> seen;
        for (std::int64_t k = 0; k < atChange; ++k) {
            SCOPED_TRACE("allocation " + std::to_string(k));
            const Outcome o = RunFailing(m, inst, k, keyAt);
            if (o.code == -1) {
                // Only the background, at the start: the saver ends at once, silently.
                EXPECT_LT(k, atStart);
                EXPECT_EQ(o.endedAt, 0);
                EXPECT_TRUE(o.messages.empty());
                seen.insert("ends with -1");
            } else {
                // A frame that could not be read ends its scene's clip list with the message; one
                // that could not be converted is not drawn. The saver plays on until the key.
                EXPECT_EQ(o.code, 0);
                EXPECT_EQ(o.endedAt, keyAt);
                for (const std::string& text : o.messages) EXPECT_EQ(text.substr(0, text.find('\n')), kNoMemory);
                seen.insert(o.messages.empty() ? "plays on silently" : "plays on after the message");
            }
            EXPECT_EQ(o.liveImageBlocks, 0);
            EXPECT_EQ(o.liveSurfaces, 0);
            EXPECT_EQ(o.liveDisplays, 0);
        }
        // The table reached the background, a frame being read, and one being converted.
        EXPECT_EQ(seen, (std::set<std::string>{"ends with -1", "plays on silently", "plays on after the message"}));
    }
}

// The tile saver's pictures: JPEGs of one colour each, tile 1 progressive (its decoding holds
// the whole picture's coefficients) and tile 2 a BMP under its JPG name (the DIB road). They are
// smaller than their cells: a table of some two thousand runs reads them all each time.
constexpr int kTiles = 16;
constexpr int kTileWidth = 40, kTileHeight = 30;
constexpr int kWholeWidth = 64, kWholeHeight = 48;
constexpr int kProgressiveTile = 1;
constexpr int kBmpTile = 2;
constexpr Rgb kWholeColour{250, 240, 30};

Rgb TileColour(int i) {
    return Rgb{static_cast<std::uint8_t>(20 + i * 14), static_cast<std::uint8_t>(235 - i * 13),
               static_cast<std::uint8_t>((i % 4) * 60 + 20)};
}

void WriteTilePictures(const Installation& inst) {
    for (int i = 0; i < kTiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "REVIEW%.2d.JPG", i);
        if (i == kBmpTile)
            inst.WriteBmp(name, kTileWidth, kTileHeight, TileColour(i));
        else
            inst.WriteJpeg(name, kTileWidth, kTileHeight, TileColour(i), i == kProgressiveTile);
    }
    inst.WriteJpeg("REVIEW.JPG", kWholeWidth, kWholeHeight, kWholeColour);
}

struct TileOutcome {
    int code = 0;
    std::int64_t endedAt = 0;
    std::vector<std::string> messages;
    std::vector<int> missing;  // tiles not laid in the first cycle; kTiles for the whole picture
    std::uint64_t allocations = 0;  // picture memory asked for: blocks and the decoder's
    std::uint64_t allocationsAtStart = 0;  // by the saver's creation, before the first step
    std::int64_t liveBlocks = 0;
    std::int64_t keyAt = 0;
};

// A run of the tile saver on a 640 x 480 screen whose picture allocation `failAt` fails (none
// when negative), through its first cycle of the reading-order path, ended by a key.
TileOutcome RunTileSaverFailing(const Installation& inst, PixelFormat format, std::int64_t failAt) {
    // Step k lays tile k in cell k (mode 0) at 500 (k + 1) ms; step 16 shows the whole picture.
    auto after = [](int step) { return std::int64_t{500} * (step + 1) + 100; };
    SaverRun run(0, inst, 640, 480, format);
    FaultPlan& faults = run.Backend().faults;
    if (failAt >= 0) faults.pictures.Fail(static_cast<int>(failAt));
    TileOutcome out;
    auto shows = [&](int x, int y, Rgb colour) {
        if (format.bits == 8) return true;  // colours are matched to a palette: leave them be
        return Near(run.Backend().Screen().GetRgb(x, y), colour);
    };
    run.Backend().At(100, [&] { out.allocationsAtStart = faults.pictures.Count(); });
    run.Backend().At(after(kTiles - 1), [&] {
        for (int i = 0; i < kTiles; ++i) {
            const int x = (i % 4) * 160 + kTileWidth / 2, y = (i / 4) * 120 + kTileHeight / 2;
            if (!shows(x, y, TileColour(i))) out.missing.push_back(i);
            // A tile that is not laid leaves its cell black, as the clearing left it.
            if (!shows(x, y, TileColour(i)) && !Near(run.Backend().Screen().GetRgb(x, y), Rgb{0, 0, 0}))
                out.missing.push_back(-1);
        }
    });
    run.Backend().At(after(kTiles), [&] {
        if (!shows(kWholeWidth / 2, kWholeHeight / 2, kWholeColour)) out.missing.push_back(kTiles);
    });
    out.keyAt = after(kTiles) + 10;
    run.Backend().KeyAt(out.keyAt);
    out.code = run.Run(out.keyAt + 1000);
    out.endedAt = run.Backend().Now();
    for (const auto& msg : run.Backend().Messages()) out.messages.push_back(msg.text);
    out.allocations = faults.pictures.Count();
    out.liveBlocks = faults.pictures.Live();
    return out;
}

TEST(FaultInjection, PictureMemoryRunningOutAtEachAllocationOfTheTileSaversFirstCycle) {
    constexpr char kJpegNotLoaded[] = "JPG を読み込めません。";
    constexpr char kDibNotLoaded[] = "DIB を読み込めません。";
    Installation inst;
    WriteTilePictures(inst);
    struct Screen {
        const char* name;
        PixelFormat format;
    } screens[] = {{"32 bits", PixelFormat::Xrgb32()}, {"8 bits: 256 colours", PixelFormat::Indexed8()}};
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        const bool trueColour = screen.format.bits != 8;
        const TileOutcome clean = RunTileSaverFailing(inst, screen.format, -1);
        ASSERT_EQ(clean.code, 0);
        EXPECT_TRUE(clean.messages.empty());
        EXPECT_TRUE(clean.missing.empty());
        EXPECT_EQ(clean.liveBlocks, 0);
        // Every picture is read and decoded at the start. In true colour the JPEGs are kept as
        // their files' bytes and decoded again as they are laid; in 256 colours they stay
        // decoded, and laying them takes no more picture memory.
        ASSERT_GT(clean.allocationsAtStart, 17u);
        if (trueColour)
            EXPECT_GT(clean.allocations, clean.allocationsAtStart);
        else
            EXPECT_EQ(clean.allocations, clean.allocationsAtStart);

        std::set<int> missedAtStart, missedWhenLaid;
        for (std::uint64_t k = 0; k < clean.allocations; ++k) {
            SCOPED_TRACE("allocation " + std::to_string(k));
            const bool atStart = k < clean.allocationsAtStart;
            const TileOutcome o = RunTileSaverFailing(inst, screen.format, static_cast<std::int64_t>(k));
            // One picture is not loaded, or not laid: the saver goes on without it.
            EXPECT_EQ(o.code, 0);
            EXPECT_EQ(o.endedAt, o.keyAt);
            EXPECT_EQ(o.liveBlocks, 0);
            if (!atStart) {
                // Loaded well, told nothing at the start: running out while it is laid leaves
                // its place as it was, without a word.
                EXPECT_TRUE(o.messages.empty());
                ASSERT_EQ(o.missing.size(), 1u);
                missedWhenLaid.insert(o.missing[0]);
                continue;
            }
            ASSERT_EQ(o.messages.size(), 1u);
            // The message names the picture's file on its second line.
            const std::string told = o.messages[0].substr(0, o.messages[0].find('\n'));
            EXPECT_EQ(o.messages[0].rfind(told + "\n" + inst.DataDir(), 0), 0u) << o.messages[0];
            if (!trueColour) {
                EXPECT_TRUE(told == kJpegNotLoaded || told == kDibNotLoaded) << o.messages[0];
                continue;
            }
            // That picture is never shown; every other one is, in its place.
            ASSERT_EQ(o.missing.size(), 1u);
            const int picture = o.missing[0];
            ASSERT_GE(picture, 0);
            EXPECT_EQ(told, picture == kBmpTile ? kDibNotLoaded : kJpegNotLoaded);
            missedAtStart.insert(picture);
        }
        if (!trueColour) continue;
        // Every picture's memory ran out at some allocation of the start; every JPEG's (all
        // but the BMP, which is held as read) at some allocation of its laying.
        EXPECT_EQ(missedAtStart.size(), static_cast<std::size_t>(kTiles + 1));
        std::set<int> jpegs;
        for (int i = 0; i <= kTiles; ++i)
            if (i != kBmpTile) jpegs.insert(i);
        EXPECT_EQ(missedWhenLaid, jpegs);
    }
}

TEST(FaultInjection, SurfacesLostOnEveryTickForAWhileAreRestoredAndTheSaverPlaysOn) {
    Installation inst;
    WriteEveryScene(inst);
    struct Case {
        const char* name;
        bool restoresFail;
    } cases[] = {{"lost on every tick", false}, {"lost on every tick, restores failing", true}};
    for (const Mode& m : kModes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(m.name) + ": " + c.name);
            SaverRun run(m.mode, inst);
            // From 0.1 s to 2 s every surface is lost at every 10 ms, so every tick meets lost ones.
            run.Backend().Every(10, [&](std::int64_t t) {
                if (t < 100 || t > 2000) return;
                run.Backend().faults.display.LoseAllSurfaces();
                if (c.restoresFail) run.Backend().faults.display.Fail(DisplayCall::Restore, 2);
            });
            run.Backend().KeyAt(12'000);
            EXPECT_EQ(run.Run(13'000), 0);
            EXPECT_EQ(run.Backend().Now(), 12'000);
            EXPECT_TRUE(run.Backend().Messages().empty());
            EXPECT_GT(run.Backend().faults.display.Calls(DisplayCall::Restore), 0);
            // Restored surfaces take presents again at once; surfaces that cannot be restored
            // take none until the losses stop. Either way the screen is shown again afterwards.
            int during = 0, after = 0;
            for (const auto& p : run.Presents()) {
                if (p.t > 100 && p.t <= 2000) ++during;
                if (p.t > 2000) ++after;
            }
            if (c.restoresFail)
                EXPECT_EQ(during, 0);
            else
                EXPECT_GT(during, 0);
            EXPECT_GT(after, 0);
            EXPECT_EQ(run.Backend().faults.display.LiveSurfaces(), 0);
        }
    }
}

}  // namespace
}  // namespace lumi::test
