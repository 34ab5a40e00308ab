#include "app/ui/preview_wnd.h"

#include "platform/core/gdi.h"

namespace lumi {
namespace {
// No background, so the host's area keeps its pixels; the cursor over it is invisible.
const WndClass& PreviewClass() {
    static const WndClass cls{CS_HREDRAW | CS_VREDRAW, Background::None, true};
    return cls;
}
}  // namespace

CPreviewWnd::CPreviewWnd(BOOL autoDelete) : m_bAutoDelete(autoDelete) {}

BOOL CPreviewWnd::Create(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT, void*) {
    return CreateEx(exStyle, PreviewClass(), "", style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->m_hWnd : kNoWindow, 0);
}

int CPreviewWnd::OnCreate() { return CWnd::OnCreate() == -1 ? -1 : 0; }

void CPreviewWnd::OnPaint() { CPaintDC dc(this); }

void CPreviewWnd::PostNcDestroy() {
    if (m_bAutoDelete) delete this;
}

CWnd* CreatePreviewWindow(HWND parent) {
    CWnd* host = CWnd::FromHandle(parent);
    if (!host || !host->IsWindow()) return nullptr;
    RECT client;
    host->GetClientRect(&client);
    auto* preview = new CPreviewWnd(TRUE);
    if (!preview->Create(0, WS_CHILD | WS_VISIBLE, client, host, 0, nullptr)) {
        delete preview;  // never had a window, so nothing else will free it
        return nullptr;
    }
    return preview;
}

}  // namespace lumi
