#include "savers/revue_saver_wnd.h"

#include "platform/core/gdi.h"
#include "platform/core/random.h"
#include "platform/core/rect.h"
#include "savers/data_path.h"
#include "savers/saver_timer.h"
#include "savers/scene_background.h"

namespace lumi {
namespace {
constexpr int kStageWidth = 320;
constexpr int kStageHeight = 480;
constexpr COLORREF kBackground = RGB(0, 0, 0);
}  // namespace

CRevueSaverWnd::CRevueSaverWnd() = default;

CRevueSaverWnd::~CRevueSaverWnd() = default;

BOOL CRevueSaverWnd::Create() { return CreateSaverWindow(Background::Black); }

POINT CRevueSaverWnd::StageOffset(const RECT& screen) {
    return POINT{(screen.right - screen.left - kStageWidth) / 2, (screen.bottom - screen.top - kStageHeight) / 2};
}

int CRevueSaverWnd::DrawFramePeriod() { return (Rand() % 100 + 1) * 10; }

void CRevueSaverWnd::Fail() {
    m_pScene.reset();
    ExitProcess(-1);
}

int CRevueSaverWnd::OnCreate() {
    if (CSaverWnd::OnCreate() == -1) return -1;
    SeedRandomFromTime();
    m_rcScreen = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    m_pScene = std::make_unique<CAnimScene>();
    if (!m_pScene->Create(this, m_rcScreen.right, m_rcScreen.bottom)) Fail();
    if (!SetSolidBackground(*m_pScene, this, m_rcScreen.right, m_rcScreen.bottom, kBackground)) Fail();

    m_ptOffset = StageOffset(m_rcScreen);
    m_pScene->LoadMotion(DataFilePath("review.cfg"), &m_ptOffset);  // missing: the black background stays
    m_pScene->Compose(nullptr);

    m_nFrameMs = kFirstFrameMs;
    StartSaverTimer(this, kFrameTimer, m_nFrameMs, m_bFrameTimer);
    return 0;
}

void CRevueSaverWnd::OnTimer(UINT_PTR) {
    RECT area = m_pScene->Advance();
    // The new pace takes effect from the next tick; a bounce in the next step draws again.
    if (m_pScene->m_bBounced) {
        StopSaverTimer(this, kFrameTimer, m_bFrameTimer);
        m_nFrameMs = DrawFramePeriod();
        StartSaverTimer(this, kFrameTimer, m_nFrameMs, m_bFrameTimer);
    }
    IntersectRect(&area, &area, &m_rcScreen);
    m_pScene->Compose(&area);
    const POINT origin{0, 0};
    m_pScene->Present(this, &area, &origin);
}

void CRevueSaverWnd::OnPaint() {
    CPaintDC dc(this);
    const POINT origin{0, 0};
    if (m_pScene) m_pScene->Present(this, nullptr, &origin);
}

void CRevueSaverWnd::OnDestroy() {
    CSaverWnd::OnDestroy();
    StopSaverTimer(this, kFrameTimer, m_bFrameTimer);
    m_pScene.reset();
}

}  // namespace lumi
