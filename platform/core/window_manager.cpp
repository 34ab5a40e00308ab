/*
 * Runs a window system in process: a table of windows by handle, messages sent straight to each
 * window's CWnd object or queued for later, invalid areas waiting to be painted, and timers driven
 * either by a clock here or by a host system through callbacks. DispatchOne does one unit of work
 * in a fixed priority, a posted message, then a paint, then the earliest due timer, and
 * DispatchReady repeats it until nothing is ready or a quit was posted. Any handler may destroy
 * windows during a send, so the code looks a window up again after each one. Foreign windows have
 * no object and receive no messages.
 */
#include "platform/core/window_manager.h"

#include <algorithm>
#include <cstdint>

#include "platform/core/rect.h"
#include "platform/core/wnd.h"

namespace lumi {
namespace {
// The due time of a timer the window system runs: never due here, the system says when.
constexpr std::int64_t kSystemsTimer = INT64_MAX;
}  // namespace

struct WindowManager::Window {
    HWND handle = kNoWindow;
    CWnd* object = nullptr;  // null for a foreign window
    HWND parent = kNoWindow;
    WndClass cls;
    RECT rect{};  // screen coordinates
    // While invalid is false, invalidRect is stale and is replaced rather than joined by the next
    // Invalidate.
    bool invalid = false;
    bool erase = false;
    RECT invalidRect{};  // client coordinates
    // Set on entry to Destroy so calls made again from handlers during the teardown return at
    // once.
    bool destroying = false;
};

WindowManager::WindowManager(Clock clock) : m_clock(std::move(clock)) {}
WindowManager::~WindowManager() = default;

CWnd* WindowManager::ForeignWrapper(HWND h) {
    // The slot is made on first use and kept, so each call for a handle returns the same wrapper.
    auto& slot = m_foreignWrappers[h];
    if (!slot) {
        slot = std::make_unique<CWnd>();
        slot->m_hWnd = h;
    }
    return slot.get();
}

WindowManager::Window* WindowManager::Find(HWND h) const {
    auto it = m_windows.find(h);
    return it == m_windows.end() ? nullptr : it->second.get();
}

// Adopted foreign windows keep their owners' numbers, so ours step over those.
HWND WindowManager::NewHandle() {
    while (m_windows.count(m_nextHandle)) ++m_nextHandle;
    // With 5 adopted as a foreign handle and the counter at 5, handle 6 is given and the counter
    // moves to 7.
    return m_nextHandle++;
}

HWND WindowManager::Create(CWnd* wnd, const WndClass& cls, DWORD exStyle, DWORD style, RECT screenRect, HWND parent) {
    // An unknown parent fails creation before anything is recorded.
    if (parent != kNoWindow && !Find(parent)) return kNoWindow;
    auto w = std::make_unique<Window>();
    w->handle = NewHandle();
    w->object = wnd;
    w->parent = parent;
    w->cls = cls;
    w->rect = screenRect;
    const HWND h = w->handle;
    m_windows[h] = std::move(w);
    // The object gets its handle before any message, so its handlers can use it.
    wnd->m_hWnd = h;
    // The creation hook can refuse; the window is then removed without any message.
    if (onCreating && !onCreating(h, parent)) {
        m_windows.erase(h);
        wnd->m_hWnd = kNoWindow;
        return kNoWindow;
    }
    // A create handler answering -1 cancels creation through the full destroy path.
    if (Send(h, msg::Create) == -1) {
        Destroy(h);
        return kNoWindow;
    }
    if (!Find(h)) return kNoWindow;  // the creation handler destroyed it
    Window& made = *Find(h);
    // Height goes in the high 16 bits and width in the low 16: a 640x480 window sends 0x01E00280.
    Send(h, msg::Size, 0, static_cast<LPARAM>((made.rect.Height() << 16) | (made.rect.Width() & 0xFFFF)));
    // A visible window starts wholly invalid with erase set, so it gets a first paint; every check
    // finds the window again because a handler may have destroyed it.
    if (Find(h) && (style & WS_VISIBLE)) Invalidate(h, nullptr, TRUE);
    return Find(h) ? h : kNoWindow;
}

HWND WindowManager::CreateForeign(RECT screenRect) {
    const HWND h = NewHandle();
    AdoptForeign(h, screenRect);
    return h;
}

bool WindowManager::AdoptForeign(HWND handle, RECT screenRect) {
    // Handle 0 and handles already in use are refused.
    if (handle == kNoWindow || Find(handle)) return false;
    auto w = std::make_unique<Window>();
    w->handle = handle;
    w->rect = screenRect;
    m_windows[handle] = std::move(w);
    return true;
}

bool WindowManager::Destroy(HWND h) {
    Window* w = Find(h);
    if (!w || w->destroying) return false;
    w->destroying = true;
    Send(h, msg::Destroy);
    // Children go after their parent has been told, before its last message.
    for (HWND child : AllWindows())
        if (Window* c = Find(child); c && c->parent == h) Destroy(child);
    // The children were walked over a copied list of handles, so erasing them did not disturb the
    // walk.
    Send(h, msg::NcDestroy);
    // The object pointer is saved before the entry is erased, since w no longer points to anything
    // afterwards.
    CWnd* object = w->object;
    DropTimersOf(h);
    m_windows.erase(h);
    if (object) {
        object->m_hWnd = kNoWindow;
    }
    if (onDestroyed) onDestroyed(h);
    // PostNcDestroy comes last, when the window is already gone from the table and the hook has
    // run.
    if (object) object->PostNcDestroy();
    return true;
}

bool WindowManager::IsWindow(HWND h) const { return Find(h) != nullptr; }

void WindowManager::Forget(HWND h) {
    // Removes a window and its timers without any message or hook.
    DropTimersOf(h);
    m_windows.erase(h);
}

CWnd* WindowManager::Object(HWND h) const {
    Window* w = Find(h);
    return w ? w->object : nullptr;
}

RECT WindowManager::WindowRect(HWND h) const {
    Window* w = Find(h);
    return w ? w->rect : RECT{};
}

const WndClass* WindowManager::ClassOf(HWND h) const {
    Window* w = Find(h);
    return w ? &w->cls : nullptr;
}

HWND WindowManager::TopLevelAt(POINT p) const {
    // Only top-level windows with an object are hit; among several, the last in iteration order
    // wins.
    HWND found = kNoWindow;
    for (const auto& [h, w] : m_windows)
        if (w->parent == kNoWindow && w->object && PtInRect(&w->rect, p)) found = h;  // the newest is on top
    return found;
}

std::vector<HWND> WindowManager::AllWindows() const {
    std::vector<HWND> out;
    for (const auto& [h, w] : m_windows) out.push_back(h);
    return out;
}

LRESULT WindowManager::Send(HWND h, UINT message, WPARAM wp, LPARAM lp) {
    Window* w = Find(h);
    // Foreign windows and unknown handles answer 0.
    if (!w || !w->object) return 0;
    return w->object->WindowProc(message, wp, lp);
}

bool WindowManager::Post(HWND h, UINT message, WPARAM wp, LPARAM lp) {
    if (!Find(h)) return false;
    // The window is only checked now; if it is destroyed before dispatch, DispatchOne drops the
    // message.
    m_posted.push_back({h, message, wp, lp});
    return true;
}

void WindowManager::PostQuit(int exitCode) {
    // An earlier recorded quit is left as it is.
    if (!m_quit) m_quit = exitCode;
}

void WindowManager::Invalidate(HWND h, const RECT* clientRect, BOOL erase) {
    Window* w = Find(h);
    if (!w) return;
    const RECT client{0, 0, w->rect.Width(), w->rect.Height()};
    RECT r = client;
    // A given rectangle is clipped to the client area; if it misses, r is left empty and nothing
    // is marked.
    if (clientRect) IntersectRect(&r, clientRect, &client);
    if (IsRectEmpty(r)) return;
    // Pending areas join into their bounding rectangle: (0, 0, 10, 10) then (20, 20, 30, 30) leave
    // (0, 0, 30, 30).
    if (w->invalid)
        UnionRect(&w->invalidRect, &w->invalidRect, &r);
    else
        w->invalidRect = r;
    w->invalid = true;
    // Erase is sticky: a later invalidate without it keeps an earlier request.
    if (erase) w->erase = true;
}

PaintInfo WindowManager::BeginPaint(HWND h) {
    Window* w = Find(h);
    if (!w) return {};
    // Taking the info marks the window valid and clears erase; invalidRect keeps its value but
    // counts only while invalid is set.
    PaintInfo info{w->invalidRect, w->erase ? TRUE : FALSE};
    w->invalid = false;
    w->erase = false;
    return info;
}

void WindowManager::PaintOne(Window& w) {
    const HWND h = w.handle;
    if (w.erase) {
        w.erase = false;
        // The invalid area is moved into screen coordinates for the host's erase hook.
        RECT screen = w.invalidRect;
        screen.left += w.rect.left;
        screen.right += w.rect.left;
        screen.top += w.rect.top;
        screen.bottom += w.rect.top;
        // The hook fills with the class background only when the erase handler answered 0.
        if (Send(h, msg::EraseBackground) == 0 && onErase) onErase(h, screen, w.cls.background);
    }
    // The erase handler may have destroyed the window.
    if (!Find(h)) return;
    Send(h, msg::Paint);
    // A handler that painted nothing still leaves the window valid, as default processing would.
    if (Window* still = Find(h)) still->invalid = false;
}

void WindowManager::DropTimersOf(HWND h) {
    // Timers the system runs are stopped one by one before the local entries go.
    for (const Timer& t : m_timers)
        if (t.hwnd == h && SystemRunsTimers()) m_system.stop(h, t.id);
    m_timers.erase(std::remove_if(m_timers.begin(), m_timers.end(), [h](const Timer& t) { return t.hwnd == h; }),
                   m_timers.end());
}

UINT_PTR WindowManager::SetTimer(HWND h, UINT_PTR id, UINT periodMs) {
    if (!Find(h)) return 0;
    // A timer with the same id on this window is replaced.
    KillTimer(h, id);
    if (SystemRunsTimers()) {
        // Periods are at least 1 ms; if the system cannot start the timer, 0 is returned and
        // nothing is recorded.
        if (!m_system.start(h, id, std::max<UINT>(periodMs, 1))) return 0;
        // The due time marks it as the system's, so NextTimerDue and DispatchOne pass over it; the
        // system fires it through FireTimer.
        m_timers.push_back({h, id, std::max<UINT>(periodMs, 1), kSystemsTimer, m_timerOrder++, m_clock()});
        return id;
    }
    const std::int64_t now = m_clock();
    // With now 1000 and a period of 0, the stored period is 1 and the timer is due at 1001.
    m_timers.push_back({h, id, std::max<UINT>(periodMs, 1), now + std::max<UINT>(periodMs, 1), m_timerOrder++, now});
    return id;
}

bool WindowManager::SetTimerPeriod(HWND h, UINT_PTR id, UINT periodMs) {
    auto it = std::find_if(m_timers.begin(), m_timers.end(), [&](const Timer& t) { return t.hwnd == h && t.id == id; });
    if (it == m_timers.end()) return false;
    const UINT period = std::max<UINT>(periodMs, 1);
    if (SystemRunsTimers()) {
        // The system's timer is set again as a new one: the old one must not go on beside it.
        m_system.stop(h, id);
        if (!m_system.start(h, id, period)) {
            // The system's timer is already stopped, so a failed restart drops the entry too.
            m_timers.erase(it);
            return false;
        }
        it->period = period;
        return true;
    }
    it->period = period;
    // Last fired at 1000 with a new period of 50: due is 1050 even if now is 2000, and DispatchOne
    // then fires it once and sets due to now + 50.
    it->due = it->last + period;  // already past: due at once, once
    return true;
}

bool WindowManager::KillTimer(HWND h, UINT_PTR id) {
    auto it = std::find_if(m_timers.begin(), m_timers.end(), [&](const Timer& t) { return t.hwnd == h && t.id == id; });
    if (it == m_timers.end()) return false;
    m_timers.erase(it);
    if (SystemRunsTimers()) m_system.stop(h, id);
    return true;
}

bool WindowManager::FireTimer(HWND h, UINT_PTR id) {
    const bool running =
        std::any_of(m_timers.begin(), m_timers.end(), [&](const Timer& t) { return t.hwnd == h && t.id == id; });
    // Only a timer still registered fires, so a system tick that arrives after KillTimer is
    // dropped.
    if (!running) return false;
    Send(h, msg::Timer, id);
    return true;
}

std::optional<std::int64_t> WindowManager::NextTimerDue() const {
    std::optional<std::int64_t> due;
    for (const Timer& t : m_timers)
        if (t.due != kSystemsTimer && (!due || t.due < *due)) due = t.due;
    return due;
}

bool WindowManager::DispatchOne() {
    // After a quit nothing more is dispatched, which ends DispatchReady.
    if (m_quit) return false;
    if (!m_posted.empty()) {
        // The post is copied and popped before dispatch, since the handler may post more.
        Posted p = m_posted.front();
        m_posted.pop_front();
        if (Window* w = Find(p.hwnd)) {
            if (w->object) w->object->WindowProc(p.message, p.w, p.l);
        }
        return true;
    }
    // A paint runs only when no post waits; the first invalid window with an object in table order
    // is painted.
    for (auto& [h, w] : m_windows) {
        if (w->invalid && w->object) {
            PaintOne(*w);
            return true;
        }
    }
    const std::int64_t now = m_clock();
    Timer* next = nullptr;
    // The earliest due timer wins, ties going to the one set first.
    for (Timer& t : m_timers)
        if (t.due != kSystemsTimer && t.due <= now &&
            (!next || t.due < next->due || (t.due == next->due && t.order < next->order)))
            next = &t;
    if (!next) return false;
    const HWND h = next->hwnd;
    const UINT_PTR id = next->id;
    // Rescheduling comes before the send, since the handler may kill or reset this timer and next
    // would then point at a removed entry.
    next->last = next->due;
    next->due += next->period;
    // Period 100, due 1000, now 1350: due becomes 1100, still past, so it is set to 1450 and one
    // tick fires instead of four.
    if (next->due <= now) next->due = now + next->period;  // a late loop does not fire a burst
    Send(h, msg::Timer, id);
    return true;
}

void WindowManager::DispatchReady() {
    while (DispatchOne()) {
    }
}

}  // namespace lumi
