#include "savers/rose_saver_wnd.h"

#include <cstdio>

#include "platform/core/gdi.h"
#include "platform/core/random.h"
#include "savers/saver_timer.h"

namespace lumi {
namespace {
constexpr int kStageWidth = 640;
constexpr int kStageHeight = 480;
constexpr int kScenes = 4;
constexpr COLORREF kBackground = RGB(192, 192, 192);
}  // namespace

CRoseSaverWnd::CRoseSaverWnd(std::string dataDir) : CAnimSaverWnd(std::move(dataDir), Background::White, kFrameMs) {
    SeedRandomFromTime();
}

CRoseSaverWnd::~CRoseSaverWnd() = default;

POINT CRoseSaverWnd::StageOffset(const RECT& screen) {
    return POINT{(screen.right - screen.left - kStageWidth) / 2, (screen.bottom - screen.top - kStageHeight) / 2};
}

int CRoseSaverWnd::OnCreate() {
    if (CSaverWnd::OnCreate() == -1) return -1;
    CreateScene();
    SetSolidBackground(kBackground);

    m_ptOffset = StageOffset(m_rcScreen);
    m_pScene->LoadMotion(DataFilePath("bara1.cfg"), &m_ptOffset);  // a missing scene is retried at the next switch
    m_pScene->Compose(nullptr);

    m_nFrameMs = kFrameMs;
    StartFrameTimer();
    StartSaverTimer(this, kSwitchTimer, kSwitchMs, m_bSwitchTimer);
    return 0;
}

void CRoseSaverWnd::SwitchScene() {
    StopFrameTimer();
    StopSaverTimer(this, kSwitchTimer, m_bSwitchTimer);
    m_ptOffset = StageOffset(m_rcScreen);

    // The scene showing may be drawn again; it then restarts from its beginning.
    char name[32];
    std::snprintf(name, sizeof name, "bara%d.cfg", Rand() % kScenes + 1);
    m_pScene->LoadMotion(DataFilePath(name), &m_ptOffset);
    ShowAll();

    // Restarting the frame timer puts the new scene's first frame one period after the switch.
    StartFrameTimer();
    StartSaverTimer(this, kSwitchTimer, kSwitchMs, m_bSwitchTimer);
}

void CRoseSaverWnd::OnFrameTick() { ShowChange(m_pScene->Advance()); }

void CRoseSaverWnd::OnOtherTimer(UINT_PTR id) {
    if (id == kSwitchTimer) SwitchScene();
}

void CRoseSaverWnd::OnDestroy() {
    StopSaverTimer(this, kSwitchTimer, m_bSwitchTimer);
    CAnimSaverWnd::OnDestroy();
}

}  // namespace lumi
