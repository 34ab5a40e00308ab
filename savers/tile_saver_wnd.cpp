#include "savers/tile_saver_wnd.h"

#include <cstdio>

#include "platform/core/gdi.h"
#include "platform/core/random.h"
#include "savers/saver_timer.h"

namespace lumi {
namespace {
constexpr UINT_PTR kStepTimer = 1;
constexpr int kStepMs = 500;
constexpr int kWholeWidth = 640;
constexpr int kWholeHeight = 480;
constexpr int kCellWidth = 160;
constexpr int kCellHeight = 120;

constexpr std::array<int, 16> kColumnsFromRight{3, 7, 11, 15, 2, 6, 10, 14, 1, 5, 9, 13, 0, 4, 8, 12};
constexpr std::array<int, 16> kColumnsFromLeft{0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
constexpr std::array<int, 16> kSpiralFromTopLeft{0, 1, 2, 3, 7, 11, 15, 14, 13, 12, 8, 4, 5, 6, 10, 9};
constexpr std::array<int, 16> kSpiralFromBottomRight{15, 14, 13, 12, 8, 4, 0, 1, 2, 3, 7, 11, 10, 9, 5, 6};
}  // namespace

CTileSaverWnd::CTileSaverWnd(std::string dataDir) : CSaverWnd(std::move(dataDir)) { m_nTaken.fill(-1); }

CTileSaverWnd::~CTileSaverWnd() = default;

BOOL CTileSaverWnd::Create() { return CreateSaverWindow(Background::Black); }

int CTileSaverWnd::OnCreate() {
    if (CSaverWnd::OnCreate() == -1) return -1;
    m_rcScreen = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    m_ptOffset = POINT{(m_rcScreen.right - kWholeWidth) / 2, (m_rcScreen.bottom - kWholeHeight) / 2};

    // The pictures load while the window is being created, before it is active: their messages
    // have no owner.
    CClientDC dc(this);
    const PictureDisplay display{dc.GetDeviceCaps(BITSPIXEL), kNoWindow};
    // A picture that fails to load has shown its message; its cell is simply never painted.
    // Each is read and checked now but kept as its file's bytes, and decoded when a step lays
    // it: a step comes every 500 ms and a decode takes about a millisecond.
    for (int i = 0; i < kCells; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "REVIEW%.2d.JPG", i);
        m_pTile[i] = std::make_unique<SDib>(display, PictureStorage::Compressed);
        m_pTile[i]->Load(DataFilePath(name));
    }
    m_pWhole = std::make_unique<SDib>(display, PictureStorage::Compressed);
    m_pWhole->Load(DataFilePath("REVIEW.JPG"));

    for (int j = 0; j < kCells; ++j)
        m_ptCell[j] = POINT{m_ptOffset.x + (j % 4) * kCellWidth, m_ptOffset.y + (j / 4) * kCellHeight};

    m_nStepMs = kStepMs;
    StartSaverTimer(this, kStepTimer, m_nStepMs, m_bStepTimer);

    m_nMode = 0;
    m_nStep = 0;
    m_nTaken.fill(-1);
    m_nColumnsFromRight = kColumnsFromRight;
    m_nColumnsFromLeft = kColumnsFromLeft;
    m_nSpiralFromTopLeft = kSpiralFromTopLeft;
    m_nSpiralFromBottomRight = kSpiralFromBottomRight;

    SeedRandomFromTime();
    return 0;
}

int CTileSaverWnd::PickFreeCell() {
    bool anyFree = false;
    for (int taken : m_nTaken) anyFree = anyFree || taken == -1;
    if (!anyFree) {
        m_nTaken.fill(-1);
        return -1;
    }
    int r;
    do {
        r = Rand() % kCells;
    } while (m_nTaken[r] != -1);
    m_nTaken[r] = r;
    return r;
}

int CTileSaverWnd::TargetCell() {
    switch (m_nMode) {
        case 1: return m_nColumnsFromRight[m_nStep];
        case kRandomMode: return PickFreeCell();
        case 3: return m_nColumnsFromLeft[m_nStep];
        case 4: return m_nSpiralFromTopLeft[m_nStep];
        case 5: return m_nSpiralFromBottomRight[m_nStep];
        default: return m_nStep;
    }
}

void CTileSaverWnd::LayTile(CDC& dc, int cell) {
    SDib& tile = *m_pTile[m_nStep];
    tile.RealizePalette(this, TRUE);
    tile.Paint(&dc, &m_ptCell[cell]);
    ++m_nStep;
}

void CTileSaverWnd::ShowWhole(CDC& dc) {
    m_pWhole->RealizePalette(this, FALSE);
    m_pWhole->Paint(&dc, &m_ptOffset);
    m_nStep = kClearStep;
}

void CTileSaverWnd::Clear() {
    InvalidateRect(nullptr, TRUE);  // erasing paints the window black
    m_nStep = 0;
    m_nMode = Rand() % kModes;
}

void CTileSaverWnd::OnTimer(UINT_PTR) {
    CClientDC dc(this);
    if (m_nStep < kWholeStep) {
        const int cell = TargetCell();
        if (cell == -1)
            ShowWhole(dc);
        else
            LayTile(dc, cell);
    } else if (m_nStep == kWholeStep) {
        // The random mode's last call finds every cell taken and frees them all for the next
        // cycle; without it that cycle would find no free cell at its first step.
        if (m_nMode == kRandomMode) PickFreeCell();
        ShowWhole(dc);
    } else {
        Clear();
    }
}

void CTileSaverWnd::OnPaint() {
    CPaintDC dc(this);
    if (m_pWhole) m_pWhole->RealizePalette(this, FALSE);
}

void CTileSaverWnd::FreePictures() {
    for (auto& tile : m_pTile) tile.reset();
    m_pWhole.reset();
}

void CTileSaverWnd::OnDestroy() {
    CSaverWnd::OnDestroy();
    StopSaverTimer(this, kStepTimer, m_bStepTimer);
    FreePictures();
}

}  // namespace lumi
