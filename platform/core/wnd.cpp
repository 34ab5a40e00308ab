/*
 * Implements window objects and the Win32-style free functions by forwarding each call to the
 * platform's WindowManager or backend, reached through ThePlatform(). Messages reach WindowProc,
 * which calls the virtual handlers and passes the rest to DefWindowProc. CreateEx turns the
 * caller's coordinates into a screen rectangle before WindowManager::Create sends msg::Create, so
 * OnCreate runs inside CreateEx.
 */
#include "platform/core/wnd.h"

#include <cstdlib>

#include "platform/core/app.h"
#include "platform/core/backend.h"
#include "platform/core/rect.h"

namespace lumi {
namespace {
WindowManager& Windows() { return ThePlatform().Windows(); }
}  // namespace

CWnd::~CWnd() = default;

// The window's own object comes first; any other handle gets the manager's wrapper, which lives as
// long as the manager. kNoWindow gives null.
CWnd* CWnd::FromHandle(HWND h) {
    if (h == kNoWindow) return nullptr;
    if (CWnd* own = Windows().Object(h)) return own;
    return Windows().ForeignWrapper(h);
}

BOOL CWnd::CreateEx(DWORD exStyle, const WndClass& cls, const char* title, DWORD style, int x, int y, int width,
                    int height, HWND parent, UINT id) {
    RECT r{x, y, x + width, y + height};
    if (parent != kNoWindow) {
        // A parent that is gone fails before any window or message is made.
        if (!Windows().IsWindow(parent)) return FALSE;
        const RECT pr = Windows().WindowRect(parent);
        // A child's position is relative to its parent's screen rectangle: parent at (100,50),
        // x=10, y=20, 30 by 40 gives {110,70,140,110}.
        r = RECT{pr.left + x, pr.top + y, pr.left + x + width, pr.top + y + height};
    }
    // Only a top-level window of such a class hides the cursor, and it does so before creation.
    if (cls.invisibleCursor && parent == kNoWindow) ThePlatform().SetCursorHidden(true);
    const HWND h = Windows().Create(this, cls, exStyle, style, r, parent);
    return h != kNoWindow ? TRUE : FALSE;
}

BOOL CWnd::DestroyWindow() {
    if (m_hWnd == kNoWindow) return FALSE;
    return Windows().Destroy(m_hWnd) ? TRUE : FALSE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case msg::Create: return OnCreate();
        case msg::Timer: OnTimer(static_cast<UINT_PTR>(wParam)); return 0;
        case msg::Paint: OnPaint(); return 0;
        case msg::Destroy: OnDestroy(); return 0;
        case msg::Size:
            // Width in the low 16 bits, height in the next 16: lParam 0x01E00280 gives cx 640, cy
            // 480.
            OnSize(static_cast<UINT>(wParam), static_cast<int>(lParam & 0xFFFF), static_cast<int>((lParam >> 16) & 0xFFFF));
            return 0;
        case msg::NcDestroy: {
            // The main window going ends the message loop.
            CWinApp* app = AfxGetApp();
            // The application's pointer is cleared before the quit is posted, since the object's
            // PostNcDestroy runs after this message.
            if (app && app->m_pMainWnd == this) {
                app->m_pMainWnd = nullptr;
                PostQuitMessage(0);
            }
            return 0;
        }
        default: return DefWindowProc(message, wParam, lParam);
    }
}

// The default only validates, so the invalid area is cleared even when nothing is drawn.
void CWnd::OnPaint() { ThePlatform().Windows().BeginPaint(m_hWnd); }

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case msg::Close: DestroyWindow(); return 0;
        case msg::EraseBackground: return 0;  // the window manager fills the class background
        case msg::SetCursor: {
            const WndClass* cls = Windows().ClassOf(m_hWnd);
            // Shown or hidden anew on every SetCursor; returning 1 marks the message as handled.
            ThePlatform().SetCursorHidden(cls && cls->invisibleCursor);
            return 1;
        }
        case msg::NcActivate: return 1;
        default: return 0;
    }
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return Windows().Post(m_hWnd, message, wParam, lParam) ? TRUE : FALSE;
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT periodMs) { return Windows().SetTimer(m_hWnd, id, periodMs); }

BOOL CWnd::KillTimer(UINT_PTR id) { return Windows().KillTimer(m_hWnd, id) ? TRUE : FALSE; }

BOOL CWnd::SetTimerPeriod(UINT_PTR id, UINT periodMs) {
    return Windows().SetTimerPeriod(m_hWnd, id, periodMs) ? TRUE : FALSE;
}

void CWnd::InvalidateRect(const RECT* rect, BOOL erase) { Windows().Invalidate(m_hWnd, rect, erase); }

void CWnd::GetClientRect(RECT* rect) const {
    // The window has no frame: its client area is the whole window rectangle, moved to the origin.
    const RECT r = Windows().WindowRect(m_hWnd);
    *rect = RECT{0, 0, r.Width(), r.Height()};
}

void CWnd::ClientToScreen(POINT* p) const {
    const RECT r = Windows().WindowRect(m_hWnd);
    p->x += r.left;
    p->y += r.top;
}

BOOL CWnd::IsWindow() const { return Windows().IsWindow(m_hWnd) ? TRUE : FALSE; }

void PostQuitMessage(int exitCode) { ThePlatform().Windows().PostQuit(exitCode); }

int GetSystemMetrics(int index) {
    const SIZE s = ThePlatform().ScreenSize();
    switch (index) {
        case SM_CXSCREEN: return s.cx;
        case SM_CYSCREEN: return s.cy;
        default: return 0;
    }
}

BOOL GetCursorPos(POINT* p) {
    *p = ThePlatform().GetCursorPos();
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    ThePlatform().SetCursorPos(x, y);
    return TRUE;
}

void ExitProcess(int code) {
    ThePlatform().ExitProcess(code);
    // Reached only if a backend's ExitProcess returns.
    std::abort();  // a backend's ExitProcess never comes back
}

void EndRun(int code, const std::string& why) {
    ThePlatform().EndRun(code, why);
    std::abort();
}

}  // namespace lumi
