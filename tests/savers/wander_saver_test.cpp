#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/core/random.h"
#include "saver_fixtures.h"
#include "savers/wander_saver_wnd.h"

namespace lumi::test {
namespace {

constexpr int kWanderMode = 1;
const std::int64_t kTime = HeadlessBackend::Options{}.time;

// conf.lst: CONFIG keys all name `configScene`, MOVE d names 10 + d.
std::string ConfLst(int configScene) {
    std::string text = "[CONFIG]\r\n";
    for (int k = 0; k < 46; ++k) text += std::to_string(k) + "=" + std::to_string(configScene) + "\r\n";
    text += "[MOVE]\r\n";
    for (int d = 0; d < 8; ++d) text += std::to_string(d) + "=" + std::to_string(10 + d) + "\r\n";
    return text;
}

// Scene file "%.2d.cfg" of n: one 20 x 20 step held `hold` ticks, marked with n.
void WriteNumberedScene(const Installation& inst, int n, int hold = 1) {
    char name[32];
    std::snprintf(name, sizeof name, "%.2d.cfg", n);
    inst.WriteScene(name, Scene({Clip("fig.dat", {Step(1, 0, 0, n, hold)})}));
}

void WriteFigure(const Installation& inst) { inst.WriteSpritePack("fig.dat", 20, 20, Rgb{200, 30, 30}); }

// The grid of a window that is never shown: the operations of their own need no window.
struct Grid {
    CWanderSaverWnd w;
    Grid(int cols, int rows, int col, int row, std::string dataDir = {}) : w(std::move(dataDir)) {
        w.m_nCols = cols;
        w.m_nRows = rows;
        w.m_nCol = col;
        w.m_nRow = row;
    }
    int Allowed() const {
        int n = 0;
        for (int d = 0; d < 8; ++d) n += w.CanMove(d) ? 1 : 0;
        return n;
    }
};

TEST(WanderSaver, GridOfTheScreen) {
    struct Case {
        int width, height, cols, rows;
    } cases[] = {{640, 480, 4, 6}, {800, 600, 5, 9}, {1024, 768, 8, 14}, {301, 241, 1, 1}, {399, 279, 1, 1},
                 {401, 281, 2, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(CWanderSaverWnd::ColumnsFor(RECT{0, 0, c.width, c.height}), c.cols) << c.width;
        EXPECT_EQ(CWanderSaverWnd::RowsFor(RECT{0, 0, c.width, c.height}), c.rows) << c.height;
    }
    // Run on a real screen: the grid and the cell origins, row by row.
    Installation inst;
    for (const Case& c : {cases[0], cases[1], cases[2]}) {
        SaverRun run(kWanderMode, inst, c.width, c.height);
        int cols = 0, rows = 0;
        bool originsRight = true;
        run.Backend().At(0, [&] {
            const auto& w = *run.Window<CWanderSaverWnd>();
            cols = w.m_nCols;
            rows = w.m_nRows;
            for (int i = 0; i < rows; ++i)
                for (int j = 0; j < cols; ++j)
                    originsRight = originsRight && w.m_pCellOrigins[i * cols + j] == POINT{j * 100, i * 40};
        });
        run.Backend().KeyAt(10);
        EXPECT_EQ(run.Run(1000), 0);
        EXPECT_EQ(cols, c.cols);
        EXPECT_EQ(rows, c.rows);
        EXPECT_TRUE(originsRight) << c.width << "x" << c.height;
    }
}

TEST(WanderSaver, DirectionsAllowedByPlaceInTheGrid) {
    struct Case {
        const char* where;
        int col, row, allowed;
    } cases[] = {{"top-left", 0, 0, 3},    {"top-right", 3, 0, 3}, {"bottom-left", 0, 5, 3}, {"bottom-right", 3, 5, 3},
                 {"top edge", 1, 0, 5},    {"left edge", 0, 2, 5}, {"right edge", 3, 4, 5},  {"bottom edge", 2, 5, 5},
                 {"inside", 1, 1, 8},      {"inside", 2, 4, 8}};
    for (const Case& c : cases) EXPECT_EQ(Grid(4, 6, c.col, c.row).Allowed(), c.allowed) << c.where;

    // From the top-left corner: right, down-right and down.
    Grid corner(4, 6, 0, 0);
    for (int d = 0; d < 8; ++d) EXPECT_EQ(corner.w.CanMove(d), d == 2 || d == 3 || d == 4) << d;
    // A single row allows only sideways steps; a single cell allows none.
    Grid row(4, 1, 1, 0);
    for (int d = 0; d < 8; ++d) EXPECT_EQ(row.w.CanMove(d), d == 2 || d == 6) << d;
    EXPECT_EQ(Grid(1, 1, 0, 0).Allowed(), 0);
}

TEST(WanderSaver, MovesStepToANeighbourAndNameTheMoveScene) {
    HeadlessBackend b;
    b.Install();
    Installation inst;
    inst.WriteText("conf.lst", ConfLst(20));
    const int dCol[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    const int dRow[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    SRand(4242);
    Grid g(4, 6, 0, 0, inst.DataDir());
    for (int i = 0; i < 2000; ++i) {
        const int col = g.w.m_nCol, row = g.w.m_nRow;
        const int scene = g.w.MoveToNeighbour();
        const int d = scene - 10;
        ASSERT_TRUE(d >= 0 && d < 8) << scene;
        ASSERT_TRUE(Grid(4, 6, col, row).w.CanMove(d));
        ASSERT_EQ(g.w.m_nCol, col + dCol[d]);
        ASSERT_EQ(g.w.m_nRow, row + dRow[d]);
    }
}

TEST(WanderSaver, ConfLstLookupsAndTheirFailures) {
    HeadlessBackend b;
    b.Install();
    Installation inst;
    struct Case {
        const char* text;
        int scene;
    } cases[] = {
        {"[CONFIG]\n%d=7\n", 7},
        {"[config]\n%d = 123 \n", 123},
        {"[CONFIG]\n%d=  -4x\n", -4},
        {"[CONFIG]\n%d=12abc\n", 12},
        {"[CONFIG]\n%d=abc\n", 0},
        {"[CONFIG]\n%d=ERR\n", 0},
        {"[CONFIG]\n%d=ERRX\n", 0},
        {"[CONFIG]\n%d=\"42\"\n", 42},          // quotes dropped
        {"[CONFIG]\n%d=99999999999\n", INT_MAX},  // saturates instead of wrapping
        {"[CONFIG]\n99=5\n", 0},  // key missing
        {"[OTHER]\n%d=5\n", 0},   // section missing
        {nullptr, 0},             // file missing
    };
    for (const Case& c : cases) {
        // A CONFIG choice: r = rand % 4 must not be 0; then the key.
        std::uint32_t seed = 1;
        int key = 0;
        for (;; ++seed) {
            SRand(seed);
            if (Rand() % 4 == 0) continue;
            key = Rand() % 46;
            break;
        }
        inst.Remove("conf.lst");
        if (c.text) {
            char text[128];
            std::snprintf(text, sizeof text, c.text, key);
            inst.WriteText("conf.lst", text);
        }
        Grid g(4, 6, 2, 2, inst.DataDir());
        SRand(seed);
        EXPECT_EQ(g.w.ChooseNextScene(), c.scene) << (c.text ? c.text : "no file");
        EXPECT_EQ(g.w.m_nCol, 2);  // a CONFIG choice keeps the cell
        EXPECT_EQ(g.w.m_nRow, 2);
    }
}

// Finds a time whose seed starts the figure in the top-left cell with a move to the right.
std::int64_t TimeForAMoveRightFromTopLeft(int cols, int rows) {
    for (std::int64_t t = kTime;; ++t) {
        SRand(static_cast<std::uint32_t>(t));
        if (Rand() % cols != 0 || Rand() % rows != 0 || Rand() % 4 != 0) continue;
        int d;
        do {
            d = Rand() % 8;
        } while (d != 2 && d != 3 && d != 4);
        if (d == 2) return t;
    }
}

TEST(WanderSaver, MovingSceneAtTheOldCellAndTheNextAtTheNewOne) {
    Installation inst;
    WriteFigure(inst);
    inst.WriteText("conf.lst", ConfLst(20));
    for (int n : {10, 11, 12, 13, 14, 15, 16, 17, 20}) WriteNumberedScene(inst, n);
    SaverRun run(kWanderMode, inst);
    run.Backend().SetTime(TimeForAMoveRightFromTopLeft(4, 6));
    int firstMark = -1, secondMark = -1;
    POINT firstAt{}, secondAt{}, cellAfterMove{};
    run.Backend().At(0, [&] {
        const auto& w = *run.Window<CWanderSaverWnd>();
        firstMark = PlayingMark(*w.m_pScene);
        firstAt = FirstStepAt(*w.m_pScene);
        cellAfterMove = POINT{w.m_nCol, w.m_nRow};
    });
    // The one-tick scene finishes at the first tick and the next is loaded in the same tick.
    run.Backend().At(40, [&] {
        const auto& w = *run.Window<CWanderSaverWnd>();
        secondMark = PlayingMark(*w.m_pScene);
        secondAt = FirstStepAt(*w.m_pScene);
    });
    run.Backend().KeyAt(50);
    EXPECT_EQ(run.Run(1000), 0);
    EXPECT_EQ(firstMark, 12);  // MOVE 2
    EXPECT_EQ(firstAt, (POINT{0, 0}));
    EXPECT_EQ(cellAfterMove, (POINT{1, 0}));
    EXPECT_NE(secondMark, -1);
    EXPECT_EQ(secondAt, (POINT{100, 0}));
}

TEST(WanderSaver, EverySceneIsPlacedWhereTheFigureStoodWhenItWasChosen) {
    Installation inst;
    WriteFigure(inst);
    inst.WriteText("conf.lst", ConfLst(20));
    for (int n : {10, 11, 12, 13, 14, 15, 16, 17, 20}) WriteNumberedScene(inst, n);
    SaverRun run(kWanderMode, inst);
    struct Seen {
        POINT cell, placed;
        int mark;
    };
    std::vector<Seen> seen;
    run.Backend().Every(30, [&](std::int64_t) {
        const auto& w = *run.Window<CWanderSaverWnd>();
        seen.push_back(Seen{w.CurrentCellOrigin(), FirstStepAt(*w.m_pScene), PlayingMark(*w.m_pScene)});
    });
    run.Backend().KeyAt(3000);
    EXPECT_EQ(run.Run(5000), 0);
    ASSERT_GT(seen.size(), 90u);
    int moves = 0;
    for (std::size_t i = 1; i < seen.size(); ++i) {
        // One-tick scenes: each tick chooses, placing the new scene at the cell before the choice.
        EXPECT_EQ(seen[i].placed, seen[i - 1].cell) << i;
        const bool moved = !(seen[i].cell == seen[i - 1].cell);
        EXPECT_EQ(moved, seen[i].mark != 20) << i;  // only MOVE scenes change the cell
        moves += moved;
    }
    EXPECT_GT(moves, 10);
}

TEST(WanderSaver, FailedLookupsPlay00AtCreationAnd01Later) {
    Installation inst;
    WriteFigure(inst);
    WriteNumberedScene(inst, 0, 3);
    WriteNumberedScene(inst, 1, 3);
    // No conf.lst at all.
    SaverRun run(kWanderMode, inst);
    std::vector<int> marks;
    std::vector<POINT> placed;
    run.Backend().Every(30, [&](std::int64_t) {
        const auto& w = *run.Window<CWanderSaverWnd>();
        marks.push_back(PlayingMark(*w.m_pScene));
        placed.push_back(FirstStepAt(*w.m_pScene));
    });
    run.Backend().KeyAt(200);
    EXPECT_EQ(run.Run(1000), 0);
    // Three ticks of 00.cfg, then 01.cfg again and again.
    ASSERT_GE(marks.size(), 7u);
    EXPECT_EQ(std::vector<int>(marks.begin(), marks.begin() + 7), (std::vector<int>{0, 0, 0, 1, 1, 1, 1}));
    // Every scene is placed at the origin of a cell.
    for (std::size_t i = 0; i < placed.size(); ++i) EXPECT_EQ(placed[i].x % 100 + placed[i].y % 40, 0) << i;
}

TEST(WanderSaver, MissingSceneChoosesAgainAtTheNextTick) {
    Installation inst;
    WriteFigure(inst);
    inst.WriteText("conf.lst", ConfLst(33));  // neither 33.cfg nor the move scenes exist
    SaverRun run(kWanderMode, inst);
    std::vector<POINT> cells;
    BOOL timerRunning = TRUE;
    run.Backend().Every(30, [&](std::int64_t) {
        const auto& w = *run.Window<CWanderSaverWnd>();
        cells.push_back(POINT{w.m_nCol, w.m_nRow});
        timerRunning = timerRunning && w.m_bFrameTimer;
    }, 30);
    run.Backend().KeyAt(3000);
    EXPECT_EQ(run.Run(5000), 0);
    EXPECT_TRUE(timerRunning);
    // A scene without clips is finished, so every tick chooses anew: one choice in four moves.
    int moves = 0;
    for (std::size_t i = 1; i < cells.size(); ++i) moves += !(cells[i] == cells[i - 1]);
    EXPECT_GT(moves, 5);
    // A failed load recomposes nothing: no whole-screen present after creation.
    for (const auto& p : run.Presents()) {
        if (p.t > 0) {
            EXPECT_FALSE(p.area && *p.area == (RECT{0, 0, 640, 480})) << p.t;
        }
    }
}

TEST(WanderSaver, BackgroundIsTheDesktopAsItWas) {
    Installation inst;
    SaverRun run(kWanderMode, inst);
    HeadlessBackend& b = run.Backend();
    b.Screen().Fill(0, 0, 640, 480, b.Screen().MapRgb(Rgb{10, 120, 200}));
    b.Screen().Fill(300, 200, 340, 240, b.Screen().MapRgb(Rgb{250, 250, 0}));
    bool kept = false;
    b.At(100, [&] {
        // The window erased nothing; painting presents the copy of what was there.
        kept = Near(b.Screen().GetRgb(10, 10), Rgb{10, 120, 200}) && Near(b.Screen().GetRgb(320, 220), Rgb{250, 250, 0});
    });
    b.KeyAt(150);
    EXPECT_EQ(run.Run(1000), 0);
    EXPECT_TRUE(kept);
    EXPECT_FALSE(run.Presents().empty());
}

TEST(WanderSaver, ScreensWithoutACellEndTheProcess) {
    struct Case {
        int width, height;
    } cases[] = {{300, 480}, {640, 240}, {200, 200}, {300, 241}, {301, 240}};
    Installation inst;
    for (const Case& c : cases) {
        SaverRun run(kWanderMode, inst, c.width, c.height);
        EXPECT_EQ(run.Run(1000), -1) << c.width << "x" << c.height;
        EXPECT_EQ(run.Backend().Now(), 0);
    }
}

TEST(WanderSaver, OneCellGridKeepsPlayingConfigScenes) {
    Installation inst;
    WriteFigure(inst);
    inst.WriteText("conf.lst", ConfLst(20));
    WriteNumberedScene(inst, 20);
    SaverRun run(kWanderMode, inst, 350, 260);
    int loads = 0, lastMark = -1;
    run.Backend().Every(30, [&](std::int64_t) {
        const auto& w = *run.Window<CWanderSaverWnd>();
        EXPECT_EQ(w.m_nCol, 0);
        EXPECT_EQ(w.m_nRow, 0);
        lastMark = PlayingMark(*w.m_pScene);
        loads += lastMark == 20;
    });
    run.Backend().KeyAt(3000);
    EXPECT_EQ(run.Run(5000), 0);
    EXPECT_EQ(lastMark, 20);
    EXPECT_GT(loads, 90);
}

}  // namespace
}  // namespace lumi::test
