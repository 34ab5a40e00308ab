/*
 * Drives the tile saver through a headless backend and checks what it paints and the state it
 * keeps. Each test writes sixteen 160 x 120 tiles and one 640 x 480 whole picture, each in a flat
 * colour, so TileAt can tell which tile a screen pixel shows. The saver is only read inside
 * callbacks that At schedules at times taken from After, and a key press at a chosen time ends
 * Run. A cycle lays one tile per step, shows the whole picture, clears to black and draws a new
 * mode; the tests follow that order and the messages given at creation.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <set>

#include "platform/core/random.h"
#include "saver_fixtures.h"
#include "savers/tile_saver_wnd.h"

namespace lumi::test {
namespace {

// The mode number handed to SaverRun to start the tile saver.
constexpr int kTileMode = 0;
// Colour of the whole picture; it is far from every tile colour, so a tile can never be mistaken
// for it.
constexpr Rgb kWholeColour{250, 240, 30};

// Gives each tile its own colour and keeps every channel inside 0..255 for i in 0..15. For
// example, tile 0 is {20, 235, 20} and tile 15 is {230, 40, 200}.
Rgb TileColour(int i) {
    return Rgb{static_cast<std::uint8_t>(20 + i * 14), static_cast<std::uint8_t>(235 - i * 13),
               static_cast<std::uint8_t>((i % 4) * 60 + 20)};
}

// The %.2d format zero-pads the index, so tile 5 is written as REVIEW05.JPG.
void WritePictures(const Installation& inst) {
    for (int i = 0; i < 16; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "REVIEW%.2d.JPG", i);
        inst.WriteJpeg(name, 160, 120, TileColour(i));
    }
    inst.WriteJpeg("REVIEW.JPG", 640, 480, kWholeColour);
}

// The tile whose colour a pixel shows, -1 for black, -2 for anything else.
int TileAt(HeadlessBackend& b, POINT p) {
    const Rgb c = b.Screen().GetRgb(p.x, p.y);
    // Black is tested first because it means no tile has been laid in that place yet.
    if (Near(c, Rgb{0, 0, 0})) return -1;
    for (int i = 0; i < 16; ++i)
        if (Near(c, TileColour(i))) return i;
    return -2;
}

// Adding half a tile, 80 and 60, moves from the cell's top-left corner to its centre.
POINT CellCentre(const CTileSaverWnd& w, int cell) { return POINT{w.m_ptCell[cell].x + 80, w.m_ptCell[cell].y + 60}; }

// Step k of a cycle that starts at `cycleStart` fires at cycleStart + 500 (k + 1).
std::int64_t After(int step, std::int64_t cycleStart = 0) { return cycleStart + 500 * (step + 1) + 100; }

// Each offset is half the spare room, with integer division: 1024 x 768 gives ((1024-640)/2,
// (768-480)/2) = (192, 144), and 801 x 601 gives (80, 60). A screen smaller than the grid gives a
// negative offset, as with (-20, -40).
TEST(TileSaver, GridIsCentredOnTheScreen) {
    struct Case {
        int width, height;
        POINT offset;
    } cases[] = {{640, 480, {0, 0}}, {1024, 768, {192, 144}}, {801, 601, {80, 60}}, {600, 400, {-20, -40}}};
    Installation inst;
    WritePictures(inst);
    for (const Case& c : cases) {
        SaverRun run(kTileMode, inst, c.width, c.height);
        POINT offset{-1, -1};
        std::array<POINT, 16> cells{};
        int firstTile = -3;
        // At time 0, after creation, the grid has been placed but nothing has been laid yet.
        run.Backend().At(0, [&] {
            const auto* w = run.Window<CTileSaverWnd>();
            offset = w->m_ptOffset;
            cells = w->m_ptCell;
        });
        run.Backend().At(After(0), [&] {
            // Tile 0 lies in cell 0, its top-left corner at the offset.
            const POINT p{std::max(0, offset.x), std::max(0, offset.y)};
            firstTile = TileAt(run.Backend(), p);
        });
        run.Backend().KeyAt(After(0) + 10);
        EXPECT_EQ(run.Run(2000), 0);
        EXPECT_EQ(offset, c.offset) << c.width << "x" << c.height;
        for (int j = 0; j < 16; ++j)
            EXPECT_EQ(cells[j], (POINT{c.offset.x + (j % 4) * 160, c.offset.y + (j / 4) * 120})) << j;
        EXPECT_EQ(firstTile, 0) << c.width << "x" << c.height;
    }
}

// For each mode in the table, step k lays tile k's picture in cells[k], and cells not reached yet
// stay black.
TEST(TileSaver, EachPathLaysTileKInItsCellStepByStep) {
    struct Case {
        int mode;
        std::array<int, 16> cells;  // cell of the tile of step k
    } cases[] = {
        {0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {1, {3, 7, 11, 15, 2, 6, 10, 14, 1, 5, 9, 13, 0, 4, 8, 12}},
        {3, {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}},
        {4, {0, 1, 2, 3, 7, 11, 15, 14, 13, 12, 8, 4, 5, 6, 10, 9}},
        {5, {15, 14, 13, 12, 8, 4, 0, 1, 2, 3, 7, 11, 10, 9, 5, 6}},
    };
    Installation inst;
    WritePictures(inst);
    for (const Case& c : cases) {
        SaverRun run(kTileMode, inst);
        HeadlessBackend& b = run.Backend();
        // The mode is set at time 0 so that it already applies at the first step, 600 ms later.
        b.At(0, [&] { run.Window<CTileSaverWnd>()->m_nMode = c.mode; });
        for (int k = 0; k < 16; ++k) {
            // k is captured by value because the callback runs during Run, long after this loop
            // has finished.
            b.At(After(k), [&, k] {
                const auto& w = *run.Window<CTileSaverWnd>();
                // m_nStep has already moved on, so after step k it reads k + 1.
                EXPECT_EQ(w.m_nStep, k + 1);
                for (int j = 0; j < 16; ++j) {
                    // The expected tile is the step s that put a tile in cell j, or -1 if no step
                    // so far has reached that cell.
                    int expected = -1;
                    for (int s = 0; s <= k; ++s)
                        if (c.cells[s] == j) expected = s;
                    EXPECT_EQ(TileAt(b, CellCentre(w, j)), expected) << "mode " << c.mode << " step " << k << " cell " << j;
                }
            });
        }
        // At 8110 ms, just after the last tile step, the key press ends the run.
        b.KeyAt(After(15) + 10);
        EXPECT_EQ(run.Run(20'000), 0);
    }
}

TEST(TileSaver, WholePictureThenBlackThenANewMode) {
    Installation inst;
    WritePictures(inst);
    SaverRun run(kTileMode, inst);
    HeadlessBackend& b = run.Backend();
    int drawnMode = -1;
    // Step 16 fires at 8500 ms and replaces all the tiles with the whole picture; the corners at
    // (5, 5) and (634, 474) show it covers the screen.
    b.At(After(16), [&] {
        EXPECT_TRUE(Near(b.Screen().GetRgb(5, 5), kWholeColour));
        EXPECT_TRUE(Near(b.Screen().GetRgb(634, 474), kWholeColour));
        EXPECT_EQ(run.Window<CTileSaverWnd>()->m_nStep, 17);
    });
    // Step 17, at 9000 ms, clears the screen to black, sets the step back to 0 and draws the next
    // mode. That mode is checked against the generator at the end of the test.
    b.At(After(17), [&] {
        const auto& w = *run.Window<CTileSaverWnd>();
        EXPECT_EQ(w.m_nStep, 0);
        drawnMode = w.m_nMode;
        // A sample every 7 pixels covers the screen without reading every pixel.
        for (int y = 0; y < 480; y += 7)
            for (int x = 0; x < 640; x += 7) ASSERT_TRUE(Near(b.Screen().GetRgb(x, y), Rgb{0, 0, 0})) << x << "," << y;
    });
    // The next cycle starts 500 ms after the clearing.
    b.At(After(0, 9000), [&] { EXPECT_EQ(run.Window<CTileSaverWnd>()->m_nStep, 1); });
    b.KeyAt(After(0, 9000) + 10);
    EXPECT_EQ(run.Run(20'000), 0);

    // The generator is seeded with the time at the end of creation; the first draw is the mode.
    SRand(static_cast<std::uint32_t>(HeadlessBackend::Options{}.time));
    EXPECT_EQ(drawnMode, Rand() % 6);
}

// In random mode, every cell must be taken exactly once in each cycle, and the taken marks must be
// released when the whole picture is shown.
TEST(TileSaver, RandomModeLaysEveryCellOnceInTwoCyclesInARow) {
    Installation inst;
    WritePictures(inst);
    SaverRun run(kTileMode, inst);
    HeadlessBackend& b = run.Backend();
    auto force = [&] { run.Window<CTileSaverWnd>()->m_nMode = CTileSaverWnd::kRandomMode; };
    auto allLaid = [&](const char* when) {
        const auto& w = *run.Window<CTileSaverWnd>();
        std::set<int> tiles;
        for (int j = 0; j < 16; ++j) {
            tiles.insert(TileAt(b, CellCentre(w, j)));
            // When a cell is taken, its m_nTaken entry holds the cell's own index.
            EXPECT_EQ(w.m_nTaken[j], j) << when;
        }
        // Sixteen distinct results, none black and none unknown, mean each tile landed in a
        // different cell.
        EXPECT_EQ(tiles.size(), 16u) << when;
        EXPECT_EQ(tiles.count(-1) + tiles.count(-2), 0u) << when;
    };
    auto allFree = [&](const char* when) {
        for (int t : run.Window<CTileSaverWnd>()->m_nTaken) EXPECT_EQ(t, -1) << when;
        EXPECT_TRUE(Near(b.Screen().GetRgb(320, 240), kWholeColour)) << when;
    };
    b.At(0, force);
    b.At(After(15), [&] { allLaid("first cycle"); });
    b.At(After(16), [&] { allFree("first cycle"); });
    b.At(After(17), force);  // the mode drawn at the clearing is replaced before the next cycle
    // 9600 ms is just after the first step of the second cycle, so exactly one cell should show
    // tile 0.
    b.At(After(0, 9000), [&] {
        // The second cycle lays a tile at its first step instead of showing the whole picture.
        const auto& w = *run.Window<CTileSaverWnd>();
        EXPECT_EQ(w.m_nStep, 1);
        int laid = 0;
        for (int j = 0; j < 16; ++j) laid += TileAt(b, CellCentre(w, j)) == 0;
        EXPECT_EQ(laid, 1);
    });
    b.At(After(15, 9000), [&] { allLaid("second cycle"); });
    b.At(After(16, 9000), [&] { allFree("second cycle"); });
    b.KeyAt(After(16, 9000) + 10);
    EXPECT_EQ(run.Run(30'000), 0);
}

// Called directly on a window that is never created. Once every cell is taken, the next call
// returns -1 and frees all cells.
TEST(TileSaver, PickFreeCellTakesEachCellOnceThenFreesAll) {
    CTileSaverWnd w{std::string()};  // no window and no data needed
    // A fixed seed makes the order of picked cells the same on every run.
    SRand(12345);
    std::set<int> picked;
    for (int k = 0; k < 16; ++k) {
        const int cell = w.PickFreeCell();
        ASSERT_GE(cell, 0);
        ASSERT_LT(cell, 16);
        EXPECT_EQ(w.m_nTaken[cell], cell);
        picked.insert(cell);
    }
    EXPECT_EQ(picked.size(), 16u);
    // None free: every cell is freed, and no number is drawn for it.
    SRand(777);
    EXPECT_EQ(w.PickFreeCell(), -1);
    for (int t : w.m_nTaken) EXPECT_EQ(t, -1);
    const int next = Rand();
    SRand(777);
    EXPECT_EQ(Rand(), next);
}

// REVIEW05 and the whole picture are removed. Cell 5 stays black at every step, and the tiles stay
// on screen where the whole picture would have been shown.
TEST(TileSaver, MissingPicturesAreReportedAtCreationAndNeverPainted) {
    Installation inst;
    WritePictures(inst);
    inst.Remove("REVIEW05.JPG");
    inst.Remove("REVIEW.JPG");
    SaverRun run(kTileMode, inst);
    HeadlessBackend& b = run.Backend();
    b.At(After(15), [&] {
        const auto& w = *run.Window<CTileSaverWnd>();
        for (int j = 0; j < 16; ++j) EXPECT_EQ(TileAt(b, CellCentre(w, j)), j == 5 ? -1 : j) << j;
    });
    // No whole picture: the tiles stay until the clearing.
    b.At(After(16), [&] { EXPECT_EQ(TileAt(b, CellCentre(*run.Window<CTileSaverWnd>(), 0)), 0); });
    // 20000 ms is past the clearing and the start of the second cycle, so any message given again
    // later would show up in Messages.
    b.KeyAt(20'000);
    EXPECT_EQ(run.Run(30'000), 0);
    // Each missing file is told once, by name, at creation only.
    ASSERT_EQ(b.Messages().size(), 2u);
    for (const auto& m : b.Messages()) {
        // Both messages are at time 0, none from the steps. The tile comes before the whole
        // picture.
        EXPECT_EQ(m.t, 0);
        EXPECT_EQ(m.caption, "エラー");
    }
    EXPECT_EQ(b.Messages()[0].text, "ファイルがありません\n" + inst.DataDir() + "REVIEW05.JPG");
    EXPECT_EQ(b.Messages()[1].text, "ファイルがありません\n" + inst.DataDir() + "REVIEW.JPG");
}

// The pictures are read and decoded at creation, where whatever they have to say is told, and are
// kept as their files' bytes, decoded again as each step lays one.
TEST(TileSaver, PicturesAreCheckedAtCreationAndKeptAsTheirFilesBytes) {
    Installation inst;
    WritePictures(inst);
    namespace fs = std::filesystem;
    const std::string cut = inst.DataPath("REVIEW03.JPG");
    // Cutting the end off the file leaves the library's warning as the only message for it.
    fs::resize_file(cut, fs::file_size(cut) - 64);  // the library warns of the early end and fills the rest
    SaverRun run(kTileMode, inst);
    HeadlessBackend& b = run.Backend();
    b.At(100, [&] {
        const auto& w = *run.Window<CTileSaverWnd>();
        for (int i = 0; i <= 16; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, i < 16 ? "REVIEW%.2d.JPG" : "REVIEW.JPG", i);
            const SDib& picture = i < 16 ? *w.m_pTile[i] : *w.m_pWhole;
            // After creation, each picture holds exactly the bytes of its file, truncated file
            // included, and not a decoded image.
            EXPECT_TRUE(picture.IsCompressed()) << name;
            EXPECT_EQ(picture.HeldBytes(), fs::file_size(inst.DataPath(name))) << name;
        }
    });
    b.At(After(15), [&] {
        const auto& w = *run.Window<CTileSaverWnd>();
        // Samples are taken 8 pixels inside each cell's top-left corner, not at the centre. This
        // keeps the check for REVIEW03 on its upper rows, which come before the cut.
        for (int j = 0; j < 16; ++j) EXPECT_EQ(TileAt(b, POINT{w.m_ptCell[j].x + 8, w.m_ptCell[j].y + 8}), j) << j;
    });
    b.At(After(16), [&] { EXPECT_TRUE(Near(b.Screen().GetRgb(320, 240), kWholeColour)); });
    // At 18100 ms the run goes through a second cycle, so every picture is decoded again.
    b.KeyAt(After(17, 9000));  // through a second cycle
    EXPECT_EQ(run.Run(30'000), 0);
    // Exactly one message, at time 0: decoding again at each step adds no new warning.
    ASSERT_EQ(b.Messages().size(), 1u);
    EXPECT_EQ(b.Messages()[0].t, 0);
    EXPECT_EQ(b.Messages()[0].caption, "ERR");
    EXPECT_EQ(b.Messages()[0].text, "Premature end of JPEG file\n" + cut);
}

TEST(TileSaver, APictureTheDecoderCannotReadEndsTheProgramAtCreation) {
    Installation inst;
    WritePictures(inst);
    inst.WriteText("REVIEW.JPG", "not a picture at all");
    SaverRun run(kTileMode, inst);
    HeadlessBackend& b = run.Backend();
    b.KeyAt(20'000);
    EXPECT_EQ(run.Run(30'000), 0);
    // Now() still reads 0, which shows the program ended during creation, before time moved on.
    EXPECT_EQ(b.Now(), 0);
    ASSERT_EQ(b.Messages().size(), 1u);
    EXPECT_EQ(b.Messages()[0].caption, "ERR");
    EXPECT_NE(b.Messages()[0].text.find(inst.DataPath("REVIEW.JPG")), std::string::npos) << b.Messages()[0].text;
}

}  // namespace
}  // namespace lumi::test
