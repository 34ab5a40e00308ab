#include "savers/finger_saver_wnd.h"

#include <cstdio>

#include "platform/core/gdi.h"
#include "platform/core/random.h"
#include "platform/core/rect.h"
#include "savers/data_path.h"
#include "savers/saver_timer.h"
#include "savers/scene_background.h"

namespace lumi {
namespace {
constexpr int kScenes = 12;
constexpr COLORREF kBackground = RGB(0, 0, 0);
}  // namespace

CFingerSaverWnd::CFingerSaverWnd() = default;

CFingerSaverWnd::~CFingerSaverWnd() = default;

BOOL CFingerSaverWnd::Create() { return CreateSaverWindow(Background::Black); }

int CFingerSaverWnd::DrawHeight(const RECT& screen) {
    const int band = screen.bottom - screen.top - kBottomBand;
    const int draw = Rand();
    return band > 0 ? draw % band : 0;
}

void CFingerSaverWnd::Fail() {
    m_pScene.reset();
    ExitProcess(-1);
}

int CFingerSaverWnd::OnCreate() {
    if (CSaverWnd::OnCreate() == -1) return -1;
    m_rcScreen = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    m_pScene = std::make_unique<CAnimScene>();
    if (!m_pScene->Create(this, m_rcScreen.right, m_rcScreen.bottom)) Fail();
    if (!SetSolidBackground(*m_pScene, this, m_rcScreen.right, m_rcScreen.bottom, kBackground)) Fail();

    // A missing first scene leaves no clips, which counts as finished: the first tick moves on.
    const POINT top{0, 0};
    m_pScene->LoadMotion(DataFilePath("yubi1.cfg"), &top);
    m_pScene->Compose(nullptr);

    m_nFrameMs = kFrameMs;
    StartSaverTimer(this, kFrameTimer, m_nFrameMs, m_bFrameTimer);
    return 0;
}

void CFingerSaverWnd::StartNextScene() {
    StopSaverTimer(this, kFrameTimer, m_bFrameTimer);
    const int y = DrawHeight(m_rcScreen);  // drawn first
    char name[32];
    std::snprintf(name, sizeof name, "yubi%d.cfg", Rand() % kScenes + 1);
    const POINT offset{0, y};
    // A scene that fails to load ends the playing: the timer stays stopped, the picture stays.
    if (!m_pScene->LoadMotion(DataFilePath(name), &offset)) return;
    m_pScene->Compose(&m_rcScreen);
    const POINT origin{0, 0};
    m_pScene->Present(this, &m_rcScreen, &origin);
    StartSaverTimer(this, kFrameTimer, m_nFrameMs, m_bFrameTimer);
}

void CFingerSaverWnd::OnTimer(UINT_PTR) {
    RECT area = m_pScene->Advance();
    IntersectRect(&area, &area, &m_rcScreen);
    m_pScene->Compose(&area);
    const POINT origin{0, 0};
    m_pScene->Present(this, &area, &origin);
    if (m_pScene->IsFinished()) StartNextScene();
}

void CFingerSaverWnd::OnPaint() {
    CPaintDC dc(this);
    const POINT origin{0, 0};
    if (m_pScene) m_pScene->Present(this, nullptr, &origin);
}

void CFingerSaverWnd::OnDestroy() {
    CSaverWnd::OnDestroy();
    StopSaverTimer(this, kFrameTimer, m_bFrameTimer);
    m_pScene.reset();
}

}  // namespace lumi
