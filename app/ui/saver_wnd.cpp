#include "app/ui/saver_wnd.h"

#include <cstdlib>

#include "platform/core/backend.h"

namespace lumi {
namespace {
// Belongs to the process, not to a window: never reset while it runs.
int s_cursorRecorded = 0;
POINT s_recordedCursor{};
}  // namespace

void CSaverWnd::ResetMovementTest() {
    s_cursorRecorded = 0;
    s_recordedCursor = POINT{};
}

WndClass CSaverWnd::SaverClass(Background variant) {
    return WndClass{CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS, variant, true};
}

BOOL CSaverWnd::CreateSaverWindow(Background variant) {
    return CreateEx(WS_EX_TOPMOST, SaverClass(variant), "", WS_POPUP | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                    GetSystemMetrics(SM_CYSCREEN), kNoWindow, 0);
}

void CSaverWnd::RequestClose() { PostMessage(msg::Close, 0, 0); }

void CSaverWnd::MovementTest() {
    POINT p;
    GetCursorPos(&p);
    if (!s_cursorRecorded) {
        s_recordedCursor = p;
        s_cursorRecorded = 1;
        return;
    }
    if (std::abs(p.x - s_recordedCursor.x) + std::abs(p.y - s_recordedCursor.y) > 3) RequestClose();
}

// One step down-right, then two up (always) and two left (only when the first step was blocked
// both ways, in the bottom-right corner): the cursor ends one pixel up and to the right of the
// press, or up and to the left in the corner.
void CSaverWnd::NudgeCursor() {
    POINT p;
    GetCursorPos(&p);
    p.x += 1;
    p.y += 1;
    SetCursorPos(p.x, p.y);
    POINT q;
    GetCursorPos(&q);
    const bool blockedBothWays = q.x != p.x && q.y != p.y;
    if (blockedBothWays) {
        p.x -= 2;
    }
    p.y -= 2;
    SetCursorPos(p.x, p.y);
}

LRESULT CSaverWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case msg::Destroy: PostQuitMessage(0); break;
        case msg::Activate:
        case msg::ActivateApp:
            if (wParam == 0) MovementTest();
            break;
        case msg::MouseMove: MovementTest(); break;
        case msg::SetCursor: ThePlatform().SetCursorHidden(true); break;
        case msg::NcActivate:
            if (wParam == 0) return 0;
            break;
        case msg::KeyDown:
        case msg::SysKeyDown: RequestClose(); break;
        case msg::SysCommand:
            if (wParam == kScScreenSave || wParam == kScClose) return 0;
            break;
        case msg::LButtonDown:
        case msg::RButtonDown:
        case msg::MButtonDown:
            NudgeCursor();
            RequestClose();
            break;
        default: break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CSaverWnd::PostNcDestroy() { delete this; }

}  // namespace lumi
