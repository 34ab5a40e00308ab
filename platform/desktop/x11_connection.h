// Our own connection to the X server, for what SDL does not offer: the picture under a window
// before ours maps, a foreign window's size, a child window inside a host's window, and
// noticing when a window we depend on goes away.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/pixels.h"
#include "platform/core/types.h"

struct _XDisplay;

namespace lumi {

using XWindowId = unsigned long;

// Whether Xlib holds requests for `display` that it has not sent to the server yet.
bool RequestsUnsent(_XDisplay* display);
// Sends them, if there are any. Xlib's flush also reads the socket, a system call or two that
// a turn of the loop with nothing to send need not make: what comes wakes its wait anyway.
void SendUnsent(_XDisplay* display);

class X11Connection {
public:
    // Null when the display cannot be opened.
    static std::unique_ptr<X11Connection> Open();
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    XWindowId Root() const;
    // Where a hack without a named window draws: the virtual root a screen saver daemon
    // marks (__SWM_VROOT), else the root.
    XWindowId VirtualRoot();
    // Position (on the root) and size of a window; nothing when it does not exist.
    std::optional<RECT> WindowRect(XWindowId w);
    // Depth of the default screen, in bits per pixel of its visual.
    int ScreenDepth() const;
    POINT Pointer();

    // Copies `area` of window `w` (its own coordinates) into `dest` at (0, 0), converting the
    // pixels to dest's format, a band of about `bandBytes` at a time. False when the window
    // cannot be read.
    static constexpr std::size_t kReadBandBytes = std::size_t{1} << 20;
    bool ReadPicture(XWindowId w, const RECT& area, PixelBuffer& dest, std::size_t bandBytes = kReadBandBytes);

    // A mapped child of `parent` at `rect` (parent's coordinates) with no background, so the
    // parent's pixels stay, and an invisible cursor. Nothing when the parent is gone.
    std::optional<XWindowId> MakeChild(XWindowId parent, const RECT& rect);
    void DestroyWindow(XWindowId w);
    // Asks the window manager, before `w` maps, to show it full screen (_NET_WM_STATE_FULLSCREEN).
    void AskFullScreen(XWindowId w);

    // Makes `w` black with `text` in white across its middle, wrapped at blanks to its width;
    // it is drawn again when the window is exposed (TakeGone handles that).
    void ShowNotice(XWindowId w, const std::string& text);

    // Windows whose end matters: destroyed (seen as an event) or named by a BadWindow or
    // BadDrawable error on any connection of this process.
    void Watch(XWindowId w, bool selectEvents);
    // Handles what the server sent; returns the watched windows that went since the last call.
    std::vector<XWindowId> TakeGone();
    int Fd() const;
    // Sends the requests not sent yet (nothing to do without any).
    void Flush();
    // A wait on Fd() ran out with nothing to read: the next TakeGone handles only what is
    // already queued, without reading the socket (what came since wakes the next wait at once).
    void WaitRanOut() { m_quiet = true; }
    // Whether events wait in the connection's queue, read there by a call that waited for a
    // reply: a poll of Fd() does not see them, so a wait must not start.
    bool EventsQueued();

    // Puts our error handler first again (a toolkit that opens its own connection replaces it);
    // errors on `toolkitDisplay` still go to the toolkit's handler.
    static void ReinstallErrorHandler(_XDisplay* toolkitDisplay);
    // A broken connection to the server, on any of the process's connections (SDL's, GTK's or
    // ours), ends the program at once with a line on stderr. The toolkits install handlers of
    // their own when they start: this one goes in again after them.
    static void InstallServerLostHandler();
    // Makes `call` on `display` and waits for the server's answer (one round trip). False when
    // the call raised an X error, which is expected and kept off stderr.
    static bool CallWithoutError(_XDisplay* display, const std::function<void()>& call);

private:
    explicit X11Connection(_XDisplay* d);
    _XDisplay* m_display;
    unsigned long m_invisibleCursor = 0;
    std::vector<XWindowId> m_watched;
    bool m_quiet = false;
    XWindowId m_noticeWindow = 0;
    std::string m_notice;
    void DrawNotice();
};

}  // namespace lumi
