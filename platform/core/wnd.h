// Window objects. A window's messages arrive at WindowProc, which hands them to the handlers
// below (our message map) or to default processing.
#pragma once
#include <string>

#include "platform/core/types.h"
#include "platform/core/window_manager.h"

namespace lumi {

class CWnd {
public:
    CWnd() = default;
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = kNoWindow;
    HWND GetSafeHwnd() const { return m_hWnd; }

    // A window object for a handle: the window's own object, or a wrapper kept for the process.
    static CWnd* FromHandle(HWND h);

    // Creates the window (x, y in the parent's client coordinates for a child, else the screen's).
    // The creation handler runs inside; FALSE when the window could not be made or was refused.
    BOOL CreateEx(DWORD exStyle, const WndClass& cls, const char* title, DWORD style, int x, int y, int width,
                  int height, HWND parent, UINT id);
    BOOL DestroyWindow();

    // Every message passes here first; the default dispatches to the handlers.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Called after the window's last message.
    virtual void PostNcDestroy() {}

    // Handlers. Defaults do what default processing would.
    virtual int OnCreate() { return 0; }
    virtual void OnTimer(UINT_PTR id) {}
    virtual void OnPaint();
    virtual void OnDestroy() {}
    virtual void OnSize(UINT type, int cx, int cy) {}

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    UINT_PTR SetTimer(UINT_PTR id, UINT periodMs);
    BOOL KillTimer(UINT_PTR id);
    // See WindowManager::SetTimerPeriod.
    BOOL SetTimerPeriod(UINT_PTR id, UINT periodMs);
    void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
    void GetClientRect(RECT* rect) const;
    void ClientToScreen(POINT* p) const;
    BOOL IsWindow() const;
};

// Posts the quit message with an exit code.
void PostQuitMessage(int exitCode);
int GetSystemMetrics(int index);
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
BOOL GetCursorPos(POINT* p);
BOOL SetCursorPos(int x, int y);
// Ends the process at once with a code: nothing more runs.
[[noreturn]] void ExitProcess(int code);
// The saver cannot go on (Backend::EndRun): ends the process with `code`, or says why and waits.
[[noreturn]] void EndRun(int code, const std::string& why);

}  // namespace lumi
