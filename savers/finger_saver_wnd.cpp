#include "savers/finger_saver_wnd.h"

#include <cstdio>

#include "platform/core/gdi.h"
#include "platform/core/random.h"

namespace lumi {
namespace {
constexpr int kScenes = 12;
constexpr COLORREF kBackground = RGB(0, 0, 0);
}  // namespace

CFingerSaverWnd::CFingerSaverWnd(std::string dataDir)
    : CAnimSaverWnd(std::move(dataDir), Background::Black, kFrameMs) {}

CFingerSaverWnd::~CFingerSaverWnd() = default;

int CFingerSaverWnd::DrawHeight(const RECT& screen) {
    const int band = screen.bottom - screen.top - kBottomBand;
    const int draw = Rand();
    return band > 0 ? draw % band : 0;
}

int CFingerSaverWnd::OnCreate() {
    if (CSaverWnd::OnCreate() == -1) return -1;
    CreateScene();
    SetSolidBackground(kBackground);

    // A missing first scene leaves no clips, which counts as finished: the first tick moves on.
    const POINT top{0, 0};
    m_pScene->LoadMotion(DataFilePath("yubi1.cfg"), &top);
    m_pScene->Compose(nullptr);

    m_nFrameMs = kFrameMs;
    StartFrameTimer();
    return 0;
}

void CFingerSaverWnd::StartNextScene() {
    StopFrameTimer();
    const int y = DrawHeight(m_rcScreen);  // drawn first
    char name[32];
    std::snprintf(name, sizeof name, "yubi%d.cfg", Rand() % kScenes + 1);
    const POINT offset{0, y};
    std::vector<RECT> before;
    m_pScene->AddClipAreas(before);
    // A scene that fails to load ends the playing: the timer stays stopped, the picture stays.
    if (!m_pScene->LoadMotion(DataFilePath(name), &offset)) return;
    ShowSceneChange(std::move(before));
    StartFrameTimer();
}

void CFingerSaverWnd::OnFrameTick() {
    ShowChange(m_pScene->Advance());
    if (m_pScene->IsFinished()) StartNextScene();
}

}  // namespace lumi
