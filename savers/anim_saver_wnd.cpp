/*
 * Drives an animated saver through a CAnimScene that covers the whole screen. CreateScene sizes
 * the scene from the screen metrics; one of the two background setters then gives it a full-screen
 * bitmap, either a solid colour or a copy of the window. The Show methods compose and present the
 * areas to redraw. The frame timer calls OnFrameTick, and SleepWhileHeld stretches the timer's
 * period over ticks in which the scene stays still. Any setup failure frees the scene, so later
 * ticks and paints do nothing.
 */
#include "savers/anim_saver_wnd.h"

#include <algorithm>

#include "platform/core/backend.h"
#include "platform/core/gdi.h"
#include "platform/core/rect.h"
#include "resources/strings.h"
#include "savers/saver_timer.h"

namespace lumi {

CAnimSaverWnd::CAnimSaverWnd(std::string dataDir, Background variant, int frameMs)
    : CSaverWnd(std::move(dataDir)), m_nFrameMs(frameMs), m_variant(variant) {}

CAnimSaverWnd::~CAnimSaverWnd() = default;

BOOL CAnimSaverWnd::Create() { return CreateSaverWindow(m_variant); }

// The scene is freed before the run ends, so timer ticks and paints that still arrive find no
// scene and return.
void CAnimSaverWnd::Fail(const std::string& why) {
    m_pScene.reset();
    EndRun(-1, why);
}

void CAnimSaverWnd::CreateScene() {
    m_rcScreen = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    m_pScene = std::make_unique<CAnimScene>(DataDir());
    // The scene is as large as the whole screen. A failed setup ends the run with the display
    // message.
    if (!m_pScene->Create(this, m_rcScreen.right, m_rcScreen.bottom)) Fail(LoadText(IDS_HACK_DISPLAY));
}

void CAnimSaverWnd::SetSolidBackground(COLORREF colour) {
    const int width = m_rcScreen.right, height = m_rcScreen.bottom;
    BOOL set = FALSE;
    {
        // The inner block frees the device contexts, the bitmap and the brush before any Fail
        // below, after the old objects are put back.
        CClientDC windowDc(this);
        CBitmap bitmap;
        CDC memoryDc;
        CBrush brush;
        if (bitmap.CreateCompatibleBitmap(&windowDc, width, height) && memoryDc.CreateCompatibleDC(&windowDc) &&
            brush.CreateSolidBrush(colour)) {
            CBitmap* oldBitmap = memoryDc.SelectObject(&bitmap);
            CBrush* oldBrush = memoryDc.SelectObject(&brush);
            // PATCOPY fills the whole bitmap with the selected brush, giving a single-colour
            // background.
            memoryDc.PatBlt(0, 0, width, height, PATCOPY);
            set = m_pScene->SetBackground(&bitmap, CaptureBits::Take);
            memoryDc.SelectObject(oldBrush);
            memoryDc.SelectObject(oldBitmap);
        }
    }
    if (!set) Fail(LoadText(IDS_HACK_DISPLAY));
    // A magnified stage's margins continue its background.
    ThePlatform().SetStageMargin(Rgb{static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
                                     static_cast<std::uint8_t>(colour >> 16)});
}

void CAnimSaverWnd::SetScreenCopyBackground() {
    const int width = m_rcScreen.right, height = m_rcScreen.bottom;
    BOOL set = FALSE;
    {
        CClientDC windowDc(this);
        CBitmap bitmap;
        CDC memoryDc;
        if (bitmap.CreateCompatibleBitmap(&windowDc, width, height) && memoryDc.CreateCompatibleDC(&windowDc)) {
            CBitmap* oldBitmap = memoryDc.SelectObject(&bitmap);
            // The background is whatever the window shows at this moment, copied pixel for pixel.
            memoryDc.BitBlt(0, 0, width, height, &windowDc, 0, 0, SRCCOPY);
            set = m_pScene->SetBackground(&bitmap, CaptureBits::Take);
            memoryDc.SelectObject(oldBitmap);
        }
    }
    if (!set) Fail(LoadText(IDS_HACK_DISPLAY));
}

void CAnimSaverWnd::ShowChange(RECT area) {
    // The requested area is clipped to the screen first. When surfaces are intact, only the moved
    // areas inside it are composed and presented, so an area with nothing moved sends an empty
    // list.
    IntersectRect(&area, &area, &m_rcScreen);
    // Clips that stayed where they were on the same frame would only draw their pixels again,
    // unless a lost surface took them away.
    if (!m_pScene->SurfacesLost()) {
        m_areas.clear();
        for (RECT moved : m_pScene->MovedAreas()) {
            IntersectRect(&moved, &moved, &area);
            if (!IsRectEmpty(moved)) m_areas.push_back(moved);
        }
        m_pScene->ComposeAndPresent(this, m_areas);
        return;
    }
    m_pScene->Compose(&area);
    m_pScene->Present(this, &area, nullptr);
}

void CAnimSaverWnd::ShowScreen() {
    m_pScene->Compose(&m_rcScreen);
    m_pScene->Present(this, &m_rcScreen, nullptr);
}

// When surfaces were lost, the whole screen is drawn again. Otherwise the areas the clips held
// before are handed to the scene and then presented, clipped to the screen with empty ones
// dropped.
void CAnimSaverWnd::ShowSceneChange(std::vector<RECT> before) {
    if (m_pScene->SurfacesLost()) {
        ShowScreen();
        return;
    }
    m_pScene->AddClipAreas(before);
    m_areas.clear();
    for (RECT area : before) {
        IntersectRect(&area, &area, &m_rcScreen);
        if (!IsRectEmpty(area)) m_areas.push_back(area);
    }
    m_pScene->ComposeAndPresent(this, m_areas);
}

void CAnimSaverWnd::ShowAll() {
    m_pScene->Compose(nullptr);
    m_pScene->Present(this, nullptr, nullptr);
}

// Each start goes back to one tick per frame with no steps owed, whatever period an earlier sleep
// left set.
void CAnimSaverWnd::StartFrameTimer() {
    m_nHeldTicks = 0;
    m_nTimerMs = m_nFrameMs;
    StartSaverTimer(this, kFrameTimer, m_nFrameMs, m_bFrameTimer);
}

// Dropping the owed steps keeps a restart from replaying ticks from before the stop.
void CAnimSaverWnd::StopFrameTimer() {
    m_nHeldTicks = 0;
    StopSaverTimer(this, kFrameTimer, m_bFrameTimer);
}

void CAnimSaverWnd::OnTimer(UINT_PTR id) {
    // Other timer ids go to the subclass through OnOtherTimer.
    if (id != kFrameTimer) {
        OnOtherTimer(id);
        return;
    }
    if (!m_pScene) return;
    // Nothing moved in the ticks slept through, so nothing was drawn; their steps are counted now.
    for (; m_nHeldTicks > 0; --m_nHeldTicks) m_pScene->Advance();
    // The catch-up steps run before the tick's own work, so the scene reaches the right position
    // before OnFrameTick draws it.
    OnFrameTick();
    SleepWhileHeld();
}

void CAnimSaverWnd::SleepWhileHeld() {
    // Sleeping happens only when enabled, with a frame timer running, a scene and a positive frame
    // time.
    if (!m_bSleepWhileHeld || !m_bFrameTimer || !m_pScene || m_nFrameMs <= 0) return;
    // A lost surface is drawn again by the next tick that composes, so it is not slept through.
    const std::int64_t held = m_pScene->SurfacesLost() ? 0 : m_pScene->TicksHeld();
    // The sleep is capped at kLongestSleepMs, counted in whole frames. The tick that wakes the
    // timer takes up one of those frames, hence the minus one.
    const std::int64_t longest = std::max(0, kLongestSleepMs / m_nFrameMs - 1);
    m_nHeldTicks = std::min(held, longest);
    // For example, with 50 ms frames and 3 ticks held within the cap, the period becomes 4 × 50 =
    // 200 ms, and the next tick advances the scene three times first.
    const int period = static_cast<int>((m_nHeldTicks + 1) * m_nFrameMs);
    // Counted from this tick's due time, so a late wake does not delay the ticks after it.
    if (period != m_nTimerMs) {
        m_nTimerMs = period;
        // When the period cannot be changed in place, the timer is started again with the new
        // period.
        if (!SetTimerPeriod(kFrameTimer, static_cast<UINT>(period))) StartSaverTimer(this, kFrameTimer, period, m_bFrameTimer);
    }
}

// The paint DC validates the window. The scene is presented as last composed, without composing it
// again.
void CAnimSaverWnd::OnPaint() {
    CPaintDC dc(this);
    if (m_pScene) m_pScene->Present(this, nullptr, nullptr);
}

// The frame timer is stopped before the scene is freed, and the scene goes last.
void CAnimSaverWnd::OnDestroy() {
    CSaverWnd::OnDestroy();
    StopFrameTimer();
    m_pScene.reset();
}

}  // namespace lumi
