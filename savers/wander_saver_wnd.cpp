#include "savers/wander_saver_wnd.h"

#include "platform/core/gdi.h"
#include "platform/core/ini_file.h"
#include "platform/core/random.h"
#include "platform/core/rect.h"
#include "resources/strings.h"
#include "savers/wander_conf.h"

namespace lumi {
namespace {
constexpr int kFrameMs = 30;
constexpr int kConfigKeys = 46;
constexpr int kMoveChance = 4;  // one in four choices is a move
constexpr const char* kConfFile = "conf.lst";

struct Direction {
    int dCol, dRow;
};
// Clockwise from up.
constexpr Direction kSteps[CWanderSaverWnd::kDirections] = {{0, -1}, {1, -1}, {1, 0},  {1, 1},
                                                            {0, 1},  {-1, 1}, {-1, 0}, {-1, -1}};

// How many of the points 0, step, 2 step ... along one axis lie inside the screen.
int PointsInside(const RECT& screen, int stepX, int stepY) {
    int count = 0;
    POINT p{0, 0};
    while (PtInRect(&screen, p)) {
        ++count;
        p.x += stepX;
        p.y += stepY;
    }
    return count;
}
}  // namespace

CWanderSaverWnd::CWanderSaverWnd(std::string dataDir)
    : CAnimSaverWnd(std::move(dataDir), Background::None, kFrameMs) {}

CWanderSaverWnd::~CWanderSaverWnd() = default;

int CWanderSaverWnd::ColumnsFor(const RECT& screen) { return PointsInside(screen, kCellWidth, 0) - kColumnsTakenOff; }

int CWanderSaverWnd::RowsFor(const RECT& screen) { return PointsInside(screen, 0, kCellHeight) - kRowsTakenOff; }

BOOL CWanderSaverWnd::BuildGrid(const RECT& screen) {
    m_nCols = ColumnsFor(screen);
    if (m_nCols <= 0) return FALSE;
    m_nRows = RowsFor(screen);
    if (m_nRows <= 0) return FALSE;
    m_pCellOrigins = std::make_unique<POINT[]>(static_cast<std::size_t>(m_nRows) * m_nCols);
    for (int i = 0; i < m_nRows; ++i)
        for (int j = 0; j < m_nCols; ++j) m_pCellOrigins[i * m_nCols + j] = POINT{j * kCellWidth, i * kCellHeight};
    return TRUE;
}

POINT CWanderSaverWnd::CurrentCellOrigin() const { return m_pCellOrigins[m_nRow * m_nCols + m_nCol]; }

BOOL CWanderSaverWnd::CanMove(int direction) const {
    const bool up = m_nRow > 0;
    const bool down = m_nRow < m_nRows - 1;
    const bool left = m_nCol > 0;
    const bool right = m_nCol < m_nCols - 1;
    switch (direction) {
        case 0: return up;
        case 1: return up && right;
        case 2: return right;
        case 3: return right && down;
        case 4: return down;
        case 5: return down && left;
        case 6: return left;
        case 7: return left && up;
        default: return FALSE;
    }
}

int CWanderSaverWnd::ReadSceneNumber(const char* section, int key) const {
    return WanderSceneNumber(IniFile::Load(DataFilePath(kConfFile)), section, key);
}

int CWanderSaverWnd::ConfigScene() { return ReadSceneNumber("CONFIG", Rand() % m_nConfigKeys); }

int CWanderSaverWnd::MoveToNeighbour() {
    bool anyAllowed = false;
    for (int d = 0; d < kDirections; ++d) anyAllowed = anyAllowed || CanMove(d);
    // A grid of one cell has no neighbour: the figure stays and plays a scene of its cell.
    if (!anyAllowed) return ConfigScene();

    int d;
    do {
        d = Rand() % kDirections;
    } while (!CanMove(d));
    m_nCol += kSteps[d].dCol;
    m_nRow += kSteps[d].dRow;
    if (m_nCol < 0) m_nCol = 0;
    if (m_nCol > m_nCols - 1) m_nCol = m_nCols - 1;
    if (m_nRow < 0) m_nRow = 0;
    if (m_nRow > m_nRows - 1) m_nRow = m_nRows - 1;
    return ReadSceneNumber("MOVE", d);
}

int CWanderSaverWnd::ChooseNextScene() {
    if (Rand() % kMoveChance == 0) return MoveToNeighbour();
    return ConfigScene();
}

int CWanderSaverWnd::OnCreate() {
    if (CSaverWnd::OnCreate() == -1) return -1;
    SeedRandomFromTime();
    CreateScene();
    // The desktop's picture is the screen's size: where the figure never goes, the offscreen
    // surface does not hold it again.
    m_pScene->LeaveUndrawnRowsToBackground(true);
    // Nothing has been drawn in the window yet and its class erases nothing: the copy is the desktop.
    SetScreenCopyBackground();
    if (!BuildGrid(m_rcScreen))
        Fail(FormatText(IDS_HACK_TOO_SMALL, {std::to_string(m_rcScreen.right), std::to_string(m_rcScreen.bottom)}));

    m_nCol = Rand() % m_nCols;
    m_nRow = Rand() % m_nRows;
    m_nConfigKeys = kConfigKeys;

    // The scene is placed where the figure stands before a move.
    const POINT offset = CurrentCellOrigin();
    const int n = ChooseNextScene();  // a failed lookup asks for 00.cfg here
    m_pScene->LoadMotion(DataFilePath(WanderSceneFileName(n)), &offset);
    m_pScene->Compose(nullptr);

    m_nFrameMs = kFrameMs;
    StartFrameTimer();
    return 0;
}

void CWanderSaverWnd::OnFrameTick() {
    ShowChange(m_pScene->Advance());
    if (!m_pScene->IsFinished()) return;

    const POINT offset = CurrentCellOrigin();
    int n = ChooseNextScene();
    if (n == 0) n = 1;
    const std::string path = DataFilePath(WanderSceneFileName(n));
    StopFrameTimer();
    std::vector<RECT> before;
    m_pScene->AddClipAreas(before);
    if (m_pScene->LoadMotion(path, &offset)) ShowSceneChange(std::move(before));
    // Also after a failed load: a scene without clips is finished, so the next tick chooses again.
    StartFrameTimer();
}

void CWanderSaverWnd::OnDestroy() {
    CAnimSaverWnd::OnDestroy();
    m_pCellOrigins.reset();
}

}  // namespace lumi
