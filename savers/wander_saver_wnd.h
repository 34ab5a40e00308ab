// Saver 1: a figure wanders over a frozen picture of the desktop, cell by cell on a grid of
// 100 x 40 cells, steered by the data folder's conf.lst.
#pragma once
#include <memory>
#include <string>

#include "savers/anim_saver_wnd.h"

namespace lumi {

class CWanderSaverWnd : public CAnimSaverWnd {
public:
    static constexpr int kCellWidth = 100;
    static constexpr int kCellHeight = 40;
    static constexpr int kColumnsTakenOff = 3;
    static constexpr int kRowsTakenOff = 6;
    static constexpr int kDirections = 8;

    explicit CWanderSaverWnd(std::string dataDir);
    ~CWanderSaverWnd() override;

    // Whether a step in direction 0..7 (clockwise from up) stays in the grid.
    BOOL CanMove(int direction) const;
    // Steps to a random allowed neighbour and returns the MOVE scene for that direction.
    int MoveToNeighbour();
    // The number of the next scene: a CONFIG scene in the current cell, or a move.
    int ChooseNextScene();

    // Columns and rows of a screen (may be 0 or less: the screen leaves no cell).
    static int ColumnsFor(const RECT& screen);
    static int RowsFor(const RECT& screen);
    // Sets up the grid for a screen and fills the cell origins; FALSE when it has no cell.
    BOOL BuildGrid(const RECT& screen);
    POINT CurrentCellOrigin() const;

    int OnCreate() override;
    void OnFrameTick() override;
    void OnDestroy() override;

    // State of its own; public so tests and tools can watch a run.
    std::unique_ptr<POINT[]> m_pCellOrigins;
    int m_nCol = 0;
    int m_nRow = 0;
    int m_nCols = 0;
    int m_nRows = 0;
    int m_nConfigKeys = 46;

private:
    int ConfigScene();
    int ReadSceneNumber(const char* section, int key) const;
};

}  // namespace lumi
