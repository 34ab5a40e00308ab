#include "savers/anim_saver_wnd.h"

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

void CAnimSaverWnd::Fail(const std::string& why) {
    m_pScene.reset();
    EndRun(-1, why);
}

void CAnimSaverWnd::CreateScene() {
    m_rcScreen = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    m_pScene = std::make_unique<CAnimScene>(DataDir());
    if (!m_pScene->Create(this, m_rcScreen.right, m_rcScreen.bottom)) Fail(LoadText(IDS_HACK_DISPLAY));
}

void CAnimSaverWnd::SetSolidBackground(COLORREF colour) {
    const int width = m_rcScreen.right, height = m_rcScreen.bottom;
    BOOL set = FALSE;
    {
        CClientDC windowDc(this);
        CBitmap bitmap;
        CDC memoryDc;
        CBrush brush;
        if (bitmap.CreateCompatibleBitmap(&windowDc, width, height) && memoryDc.CreateCompatibleDC(&windowDc) &&
            brush.CreateSolidBrush(colour)) {
            CBitmap* oldBitmap = memoryDc.SelectObject(&bitmap);
            CBrush* oldBrush = memoryDc.SelectObject(&brush);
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
            memoryDc.BitBlt(0, 0, width, height, &windowDc, 0, 0, SRCCOPY);
            set = m_pScene->SetBackground(&bitmap, CaptureBits::Take);
            memoryDc.SelectObject(oldBitmap);
        }
    }
    if (!set) Fail(LoadText(IDS_HACK_DISPLAY));
}

void CAnimSaverWnd::ShowChange(RECT area) {
    IntersectRect(&area, &area, &m_rcScreen);
    // Clips that stayed where they were on the same frame would only draw their pixels again,
    // unless a lost surface took them away.
    if (!m_pScene->SurfacesLost()) {
        for (RECT moved : m_pScene->MovedAreas()) {
            IntersectRect(&moved, &moved, &area);
            if (IsRectEmpty(moved)) continue;
            m_pScene->Compose(&moved);
            m_pScene->Present(this, &moved, nullptr);
        }
        return;
    }
    m_pScene->Compose(&area);
    m_pScene->Present(this, &area, nullptr);
}

void CAnimSaverWnd::ShowScreen() {
    m_pScene->Compose(&m_rcScreen);
    m_pScene->Present(this, &m_rcScreen, nullptr);
}

void CAnimSaverWnd::ShowSceneChange(std::vector<RECT> before) {
    if (m_pScene->SurfacesLost()) {
        ShowScreen();
        return;
    }
    m_pScene->AddClipAreas(before);
    for (RECT area : before) {
        IntersectRect(&area, &area, &m_rcScreen);
        if (IsRectEmpty(area)) continue;
        m_pScene->Compose(&area);
        m_pScene->Present(this, &area, nullptr);
    }
}

void CAnimSaverWnd::ShowAll() {
    m_pScene->Compose(nullptr);
    m_pScene->Present(this, nullptr, nullptr);
}

void CAnimSaverWnd::StartFrameTimer() { StartSaverTimer(this, kFrameTimer, m_nFrameMs, m_bFrameTimer); }

void CAnimSaverWnd::StopFrameTimer() { StopSaverTimer(this, kFrameTimer, m_bFrameTimer); }

void CAnimSaverWnd::OnPaint() {
    CPaintDC dc(this);
    if (m_pScene) m_pScene->Present(this, nullptr, nullptr);
}

void CAnimSaverWnd::OnDestroy() {
    CSaverWnd::OnDestroy();
    StopFrameTimer();
    m_pScene.reset();
}

}  // namespace lumi
