// Saver 0: lays sixteen pictures one by one on a centred 4 x 4 grid of 160 x 120 cells along one of
// six paths, shows a whole 640 x 480 picture over them, clears the screen and begins again.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "app/ui/saver_wnd.h"
#include "pictures/sdib.h"

namespace lumi {

class CTileSaverWnd : public CSaverWnd {
public:
    static constexpr int kCells = 16;
    static constexpr int kStepsPerCycle = 18;  // sixteen tiles, the whole picture, the clearing
    static constexpr int kWholeStep = 16;
    static constexpr int kClearStep = 17;
    static constexpr int kModes = 6;
    static constexpr int kRandomMode = 2;

    explicit CTileSaverWnd(std::string dataDir);
    ~CTileSaverWnd() override;

    BOOL Create();

    // A random free cell of m_nTaken, now taken; -1 (and every cell freed) when none is free.
    int PickFreeCell();
    // The cell in which the picture of the current step is laid (-1: none left in the random mode).
    int TargetCell();

    int OnCreate() override;
    void OnTimer(UINT_PTR id) override;
    void OnPaint() override;
    void OnDestroy() override;

    // State, in the order it is described; public so tests and tools can watch a run.
    int m_nStepMs = 500;
    RECT m_rcScreen{};
    POINT m_ptOffset{};
    std::array<POINT, kCells> m_ptCell{};
    std::array<std::unique_ptr<SDib>, kCells> m_pTile;
    std::unique_ptr<SDib> m_pWhole;
    BOOL m_bStepTimer = FALSE;
    int m_nMode = 0;
    int m_nStep = 0;
    std::array<int, kCells> m_nTaken{};
    std::array<int, kCells> m_nColumnsFromLeft{};
    std::array<int, kCells> m_nColumnsFromRight{};
    std::array<int, kCells> m_nSpiralFromTopLeft{};
    std::array<int, kCells> m_nSpiralFromBottomRight{};

private:
    void LayTile(CDC& dc, int cell);
    void ShowWhole(CDC& dc);
    void Clear();
    void FreePictures();
};

}  // namespace lumi
