#include "savers/rose_saver_wnd.h"

#include <cstdio>

#include "platform/core/gdi.h"
#include "platform/core/random.h"
#include "platform/core/rect.h"
#include "savers/data_path.h"
#include "savers/saver_timer.h"
#include "savers/scene_background.h"

namespace lumi {
namespace {
constexpr int kStageWidth = 640;
constexpr int kStageHeight = 480;
constexpr int kScenes = 4;
constexpr COLORREF kBackground = RGB(192, 192, 192);
}  // namespace

CRoseSaverWnd::CRoseSaverWnd() { SeedRandomFromTime(); }

CRoseSaverWnd::~CRoseSaverWnd() = default;

BOOL CRoseSaverWnd::Create() { return CreateSaverWindow(Background::White); }

POINT CRoseSaverWnd::StageOffset(const RECT& screen) {
    return POINT{(screen.right - screen.left - kStageWidth) / 2, (screen.bottom - screen.top - kStageHeight) / 2};
}

void CRoseSaverWnd::Fail() {
    m_pScene.reset();
    ExitProcess(-1);
}

int CRoseSaverWnd::OnCreate() {
    if (CSaverWnd::OnCreate() == -1) return -1;
    m_rcScreen = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    m_pScene = std::make_unique<CAnimScene>();
    if (!m_pScene->Create(this, m_rcScreen.right, m_rcScreen.bottom)) Fail();
    if (!SetSolidBackground(*m_pScene, this, m_rcScreen.right, m_rcScreen.bottom, kBackground)) Fail();

    m_ptOffset = StageOffset(m_rcScreen);
    m_pScene->LoadMotion(DataFilePath("bara1.cfg"), &m_ptOffset);  // a missing scene is retried at the next switch
    m_pScene->Compose(nullptr);

    m_nFrameMs = kFrameMs;
    StartSaverTimer(this, kFrameTimer, m_nFrameMs, m_bFrameTimer);
    StartSaverTimer(this, kSwitchTimer, kSwitchMs, m_bSwitchTimer);
    return 0;
}

void CRoseSaverWnd::NextFrame() {
    RECT area = m_pScene->Advance();
    IntersectRect(&area, &area, &m_rcScreen);
    m_pScene->Compose(&area);
    const POINT origin{0, 0};
    m_pScene->Present(this, &area, &origin);
}

void CRoseSaverWnd::SwitchScene() {
    StopSaverTimer(this, kFrameTimer, m_bFrameTimer);
    StopSaverTimer(this, kSwitchTimer, m_bSwitchTimer);
    m_ptOffset = StageOffset(m_rcScreen);

    // The scene showing may be drawn again; it then restarts from its beginning.
    char name[32];
    std::snprintf(name, sizeof name, "bara%d.cfg", Rand() % kScenes + 1);
    m_pScene->LoadMotion(DataFilePath(name), &m_ptOffset);
    m_pScene->Compose(nullptr);
    const POINT origin{0, 0};
    m_pScene->Present(this, nullptr, &origin);

    // Restarting the frame timer puts the new scene's first frame one period after the switch.
    StartSaverTimer(this, kFrameTimer, m_nFrameMs, m_bFrameTimer);
    StartSaverTimer(this, kSwitchTimer, kSwitchMs, m_bSwitchTimer);
}

void CRoseSaverWnd::OnTimer(UINT_PTR id) {
    if (id == kFrameTimer)
        NextFrame();
    else
        SwitchScene();
}

void CRoseSaverWnd::OnPaint() {
    CPaintDC dc(this);
    const POINT origin{0, 0};
    if (m_pScene) m_pScene->Present(this, nullptr, &origin);
}

void CRoseSaverWnd::OnDestroy() {
    CSaverWnd::OnDestroy();
    StopSaverTimer(this, kFrameTimer, m_bFrameTimer);
    StopSaverTimer(this, kSwitchTimer, m_bSwitchTimer);
    m_pScene.reset();
}

}  // namespace lumi
