// Windows, the posted-message queue, paint requests and timers, shared by every backend that
// has no window manager of its own (headless, SDL). The backend supplies the clock and input.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/pixels.h"
#include "platform/core/types.h"

namespace lumi {

class CWnd;

// What a window's class asks for: its background (what erasing paints) and its cursor.
enum class Background { None, White, Black };
// The colour a White or Black background paints (black for None, which paints nothing).
inline Rgb BackgroundColour(Background bg) { return bg == Background::White ? Rgb{255, 255, 255} : Rgb{0, 0, 0}; }

struct WndClass {
    UINT style = 0;
    Background background = Background::None;
    bool invisibleCursor = false;
};

constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_SAVEBITS = 0x0800;

struct PaintInfo {
    RECT rcPaint{};
    BOOL fErase = FALSE;
};

class WindowManager {
public:
    using Clock = std::function<std::int64_t()>;  // milliseconds, never going back
    explicit WindowManager(Clock clock);
    ~WindowManager();

    // --- windows
    // Makes the window and sends it msg::Create; 0 when the handler refused (the window is then gone).
    HWND Create(CWnd* wnd, const WndClass& cls, DWORD exStyle, DWORD style, RECT screenRect, HWND parent);
    // A window that belongs to someone else (a host's preview area); it has no object.
    HWND CreateForeign(RECT screenRect);
    // The same under the number its owner knows it by (an X11 window id); false when taken.
    bool AdoptForeign(HWND handle, RECT screenRect);
    // Destroys the window and its children: msg::Destroy, msg::NcDestroy, then the object's PostNcDestroy.
    bool Destroy(HWND h);
    bool IsWindow(HWND h) const;
    // Drops a window's record without any message (the process is ending).
    void Forget(HWND h);
    CWnd* Object(HWND h) const;
    // A window object standing for a window that has none of ours (a host's window named by
    // number), kept as long as this manager.
    CWnd* ForeignWrapper(HWND h);
    RECT WindowRect(HWND h) const;  // screen coordinates
    const WndClass* ClassOf(HWND h) const;
    HWND TopLevelAt(POINT screenPoint) const;
    std::vector<HWND> AllWindows() const;  // creation order
    // The window a run is about (the application's main window), told when its message loop
    // starts, so a backend need not ask the application: scripted input goes to it, and a request
    // to end the run destroys it. kNoWindow when none was told or it is gone.
    void SetMainWindow(HWND h) { m_main = h; }
    HWND MainWindow() const { return IsWindow(m_main) ? m_main : kNoWindow; }

    // --- messages
    LRESULT Send(HWND h, UINT message, WPARAM w = 0, LPARAM l = 0);
    bool Post(HWND h, UINT message, WPARAM w = 0, LPARAM l = 0);
    void PostQuit(int exitCode);
    bool QuitPosted() const { return m_quit.has_value(); }
    int ExitCode() const { return m_quit.value_or(0); }

    // --- painting
    void Invalidate(HWND h, const RECT* clientRect, BOOL erase);
    // Inside a paint handler: validates the window and says what was invalid.
    PaintInfo BeginPaint(HWND h);

    // --- timers: a timer set at s with period p is due at s+p, s+2p, ...; setting it again restarts it.
    UINT_PTR SetTimer(HWND h, UINT_PTR id, UINT periodMs);
    bool KillTimer(HWND h, UINT_PTR id);
    // A running timer at another period, its next time counted from when it last went off (or was
    // set), not from now: a timer re-paced in its own handler keeps its beat however late the
    // handler ran. A system's timer restarts from now. False when no such timer runs.
    bool SetTimerPeriod(HWND h, UINT_PTR id, UINT periodMs);
    std::optional<std::int64_t> NextTimerDue() const;  // of the timers the manager runs itself

    // A window system with timers of its own (Win32's SetTimer) runs them instead: the manager
    // keeps which timers exist, `start` and `stop` set and kill the system's, and the backend
    // calls FireTimer when one goes off. `start` returning false makes SetTimer fail.
    struct SystemTimers {
        std::function<bool(HWND, UINT_PTR id, UINT periodMs)> start;
        std::function<void(HWND, UINT_PTR id)> stop;
    };
    void UseSystemTimers(SystemTimers timers) { m_system = std::move(timers); }
    // Sends msg::Timer for a timer that still runs; false (nothing sent) for one killed meanwhile.
    bool FireTimer(HWND h, UINT_PTR id);

    // Handles one thing that is ready now: a posted message, else a paint, else a due timer.
    // Returns false when nothing was ready (or the quit message was taken).
    bool DispatchOne();
    // Handles everything ready now, stopping at the quit message.
    void DispatchReady();

    // Called when a window is about to be erased (the backend fills the class background).
    std::function<void(HWND, const RECT& screenRect, Background)> onErase;
    // Called for a new window before its creation message, so a backend can make the real window;
    // false refuses it (Create then fails without sending any message).
    std::function<bool(HWND h, HWND parent)> onCreating;
    // Called after a window is gone.
    std::function<void(HWND)> onDestroyed;

    std::int64_t Now() const { return m_clock(); }

private:
    struct Window;
    struct Timer {
        HWND hwnd;
        UINT_PTR id;
        UINT period;
        std::int64_t due;
        std::uint64_t order;
        std::int64_t last;  // when it was due last, or was set
    };
    struct Posted {
        HWND hwnd;
        UINT message;
        WPARAM w;
        LPARAM l;
    };
    Window* Find(HWND h) const;
    HWND NewHandle();
    void PaintOne(Window& w);
    void DropTimersOf(HWND h);
    bool SystemRunsTimers() const { return static_cast<bool>(m_system.start); }

    Clock m_clock;
    std::map<HWND, std::unique_ptr<Window>> m_windows;
    std::map<HWND, std::unique_ptr<CWnd>> m_foreignWrappers;
    std::deque<Posted> m_posted;
    std::vector<Timer> m_timers;
    SystemTimers m_system;
    std::optional<int> m_quit;
    HWND m_main = kNoWindow;
    HWND m_nextHandle = 0x10;
    std::uint64_t m_timerOrder = 0;
};

}  // namespace lumi
