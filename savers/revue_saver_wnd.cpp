/*
 * Plays the revue scene centred on its stage: creation composes the first frame, then each frame
 * tick advances the scene, presents the changed area, and draws a new frame period after a bounce.
 */
#include "savers/revue_saver_wnd.h"

#include "platform/core/gdi.h"
#include "platform/core/random.h"

namespace lumi {
namespace {
constexpr int kStageWidth = 320;
constexpr int kStageHeight = 480;
constexpr COLORREF kBackground = RGB(0, 0, 0);
}  // namespace

CRevueSaverWnd::CRevueSaverWnd(std::string dataDir)
    : CAnimSaverWnd(std::move(dataDir), Background::Black, kFirstFrameMs) {}

CRevueSaverWnd::~CRevueSaverWnd() = default;

POINT CRevueSaverWnd::StageOffset(const RECT& screen) {
    // Half the room left around the stage on each axis; a screen smaller than the stage gives a
    // negative offset, e.g. width 600 gives x = -20.
    return POINT{(screen.right - screen.left - kStageWidth) / 2, (screen.bottom - screen.top - kStageHeight) / 2};
}

// Rand() % 100 spans 0..99, so periods run 10..1000 ms in 10 ms steps.
int CRevueSaverWnd::DrawFramePeriod() { return (Rand() % 100 + 1) * 10; }

int CRevueSaverWnd::OnCreate() {
    if (CSaverWnd::OnCreate() == -1) return -1;
    SeedRandomFromTime();
    CreateScene();
    SetSolidBackground(kBackground);

    m_ptOffset = StageOffset(m_rcScreen);
    m_pScene->LoadMotion(DataFilePath("review.cfg"), &m_ptOffset);  // missing: the black background stays
    m_pScene->Compose(nullptr);

    m_nFrameMs = kFirstFrameMs;
    StartFrameTimer();
    return 0;
}

void CRevueSaverWnd::OnFrameTick() {
    const RECT area = m_pScene->Advance();
    // The new pace takes effect from the next tick; a bounce in the next step draws again.
    if (m_pScene->m_bBounced) {
        StopFrameTimer();
        m_nFrameMs = DrawFramePeriod();
        StartFrameTimer();
    }
    ShowChange(area);
}

}  // namespace lumi
