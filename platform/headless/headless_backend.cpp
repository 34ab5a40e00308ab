/*
 * Runs a program against a simulated screen, clock and input, and records what it shows.
 * RunProgram installs the backend, calls the program and catches the ProcessExit that ExitProcess
 * throws. RunMessageLoop runs scripted actions due at m_now, dispatches the window manager's
 * messages and takes snapshots. It then moves m_now straight to the earliest next timer, script
 * entry or snapshot. Drawing goes to m_screen, or to the stage's logical picture while a stage is
 * set, which ScreenUpdated and FramePresented copy onto m_screen.
 */
#include "platform/headless/headless_backend.h"

#include "platform/core/rect.h"

#include <algorithm>

#include "platform/core/wnd.h"

namespace lumi {

HeadlessBackend::HeadlessBackend() : HeadlessBackend(Options{}) {}

HeadlessBackend::HeadlessBackend(const Options& options)
    : m_options(options),
      m_screen(options.width, options.height, options.format),
      m_windows([this] { return m_now; }) {
    m_cursor = POINT{options.width / 2, options.height / 2};
    if (options.format.bits == 8) {
        // A plain grey ramp until a palette is realized.
        for (int i = 0; i < 256; ++i)
            m_screen.Palette()[i] = PaletteEntry{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
                                                 static_cast<std::uint8_t>(i), 0};
        m_screen.Palette()[0] = PaletteEntry{0, 0, 0, 0};
        m_screen.Palette()[255] = PaletteEntry{255, 255, 255, 0};
    }
    m_windows.onErase = [this](HWND, const RECT& r, Background bg) { Erase(r, bg); };
}

HeadlessBackend::~HeadlessBackend() {
    // Windows still open belong to a program that ended without closing them.
    for (HWND h : m_windows.AllWindows()) {
        CWnd* object = m_windows.Object(h);
        // Objects that outlive this backend no longer hold a handle into its window manager.
        if (object) object->m_hWnd = kNoWindow;
    }
    if (m_installed) SetPlatform(m_previous);
}

void HeadlessBackend::Install() {
    if (!m_installed) {
        m_installed = true;
        SetPlatform(this);
    }
}

SIZE HeadlessBackend::ScreenSize() { return m_stage.Active() ? m_stage.LogicalSize() : PhysicalScreenSize(); }

PixelBuffer& HeadlessBackend::Screen() { return m_stage.Active() ? m_stage.Logical(m_screen) : m_screen; }

bool HeadlessBackend::SetStage(const StagePlan& plan) {
    m_stage.Set(plan, PhysicalScreenSize());
    return true;
}

void HeadlessBackend::SetStageMargin(Rgb colour) { m_stage.SetMargin(colour); }

namespace {
// Drops the older half of a record list that has reached twice the limit.
template <class Record>
void KeepTail(std::vector<Record>& records, std::size_t limit) {
    // With limit 4, a list of 8 is cut to its last 4 before the next record is added, so it never
    // holds more than 8; a limit of 0 acts as 1.
    const std::size_t keep = std::max<std::size_t>(limit, 1);
    if (records.size() / 2 >= keep) records.erase(records.begin(), records.end() - static_cast<std::ptrdiff_t>(keep));
}
}  // namespace

void HeadlessBackend::ScreenUpdated(const RECT* area, ScreenUpdate kind) {
    // The records keep the program's own view: areas of the screen it draws on.
    if (m_stage.Active()) m_stage.Present(m_screen, area);
    KeepTail(m_updates, m_options.recordLimit);
    m_updates.push_back({m_now, area ? std::optional<RECT>(*area) : std::nullopt, kind, std::nullopt});
    ++m_updateCount;
}

void HeadlessBackend::FramePresented(const RECT& area, const RECT& changed) {
    if (m_stage.Active()) {
        // When the stage's placement is due, the whole frame area is presented, otherwise only the
        // part that changed; an empty change presents nothing but is still recorded.
        const RECT& show = m_stage.PlacementDue() ? area : changed;
        if (!IsRectEmpty(show)) m_stage.Present(m_screen, &show);
    }
    KeepTail(m_updates, m_options.recordLimit);
    m_updates.push_back({m_now, area, ScreenUpdate::Present, changed});
    ++m_updateCount;
}

void HeadlessBackend::Erase(const RECT& r, Background bg) {
    if (bg == Background::None) return;
    const Rgb colour = BackgroundColour(bg);
    // Screen() is the stage's logical picture while a stage is set, so `r` is in the program's
    // coordinates.
    PixelBuffer& screen = Screen();
    // A stage not yet drawn on stays out of memory where it is already the colour.
    screen.FillChanging(r.left, r.top, r.right, r.bottom, screen.MapRgb(colour));
    ScreenUpdated(&r, ScreenUpdate::Paint);
}

void HeadlessBackend::SetCursorPos(int x, int y) {
    // x = 700 on a 640-wide screen becomes 639, and a zero width clamps to 0.
    m_cursor = POINT{std::clamp(x, 0, std::max(0, m_options.width - 1)), std::clamp(y, 0, std::max(0, m_options.height - 1))};
}

int HeadlessBackend::MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    KeepTail(m_messages, m_options.recordLimit);
    m_messages.push_back({m_now, owner, text, caption, type});
    ++m_messageCount;
    return answerMessage ? answerMessage(m_messages.back()) : IDOK;
}

int HeadlessBackend::RunModalDialog(const DialogTemplate& dlg, std::map<int, bool>& radios) {
    return answerDialog ? answerDialog(dlg, radios) : IDCANCEL;
}

void HeadlessBackend::ExitProcess(int code) {
    m_exitedWith = code;
    throw ProcessExit{code};
}

void HeadlessBackend::At(std::int64_t t, std::function<void()> action) {
    // m_scriptOrder breaks ties, so actions for the same time run in the order they were added.
    m_script.push_back({t, m_scriptOrder++, std::move(action)});
}

HWND HeadlessBackend::MainHwnd() const {
    // Without a main window, scripted input goes to the last window in AllWindows' order that has
    // an object.
    if (const HWND main = m_windows.MainWindow()) return main;
    const auto all = m_windows.AllWindows();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (m_windows.Object(*it)) return *it;
    return kNoWindow;
}

void HeadlessBackend::KeyAt(std::int64_t t, bool systemKey) {
    At(t, [this, systemKey] { m_windows.Post(MainHwnd(), systemKey ? msg::SysKeyDown : msg::KeyDown, 0x41, 0); });
}

void HeadlessBackend::ButtonAt(std::int64_t t, UINT buttonMessage) {
    At(t, [this, buttonMessage] { m_windows.Post(MainHwnd(), buttonMessage, 0, 0); });
}

void HeadlessBackend::MoveAt(std::int64_t t, int x, int y) {
    At(t, [this, x, y] {
        SetCursorPos(x, y);
        HWND target = m_windows.TopLevelAt(m_cursor);
        if (!target) target = MainHwnd();
        m_windows.Post(target, msg::MouseMove, 0, 0);
    });
}

void HeadlessBackend::MessageAt(std::int64_t t, UINT message, WPARAM w, LPARAM l) {
    At(t, [this, message, w, l] { m_windows.Post(MainHwnd(), message, w, l); });
}

void HeadlessBackend::Every(std::int64_t every, std::function<void(std::int64_t)> snapshot, std::int64_t t0) {
    // A period below 1 becomes 1, so TakeSnapshotsUpTo always moves on.
    m_snapshots.push_back({std::max<std::int64_t>(every, 1), t0, std::move(snapshot)});
}

void HeadlessBackend::TakeSnapshotsUpTo(std::int64_t t) {
    for (Snapshotter& s : m_snapshots) {
        // Every period due is taken, not only the latest: with every 100 from 0 and t = 250,
        // snapshots come at 0, 100 and 200, and the next is 300. None is taken past the run limit.
        while (s.next <= t && (!m_limit || s.next <= *m_limit)) {
            s.take(s.next);
            s.next += s.every;
        }
    }
}

int HeadlessBackend::RunMessageLoop() {
    m_timedOut = false;
    while (true) {
        // Scripted events due now go into the queue in their order.
        std::stable_sort(m_script.begin(), m_script.end(),
                         [](const Scripted& a, const Scripted& b) { return a.t != b.t ? a.t < b.t : a.order < b.order; });
        while (!m_script.empty() && m_script.front().t <= m_now) {
            // The entry leaves the list before its action runs, so an action that calls At does
            // not disturb this loop.
            auto action = std::move(m_script.front().action);
            m_script.erase(m_script.begin());
            action();
        }
        m_windows.DispatchReady();
        if (m_windows.QuitPosted()) break;
        // Snapshots come after dispatch, so they see what the due events caused.
        TakeSnapshotsUpTo(m_now);

        const std::optional<std::int64_t> timer = m_windows.NextTimerDue();
        std::optional<std::int64_t> next = timer;
        if (!m_script.empty() && (!next || m_script.front().t < *next)) next = m_script.front().t;
        for (const Snapshotter& s : m_snapshots)
            if (!next || s.next < *next) next = s.next;
        // With nothing left to wait for, or the next event past the limit, the clock goes to the
        // limit and the last snapshots are taken. The run counts as timed out, also when no limit
        // was set.
        if (!next || (m_limit && *next > *m_limit)) {
            if (m_limit) m_now = std::max(m_now, *m_limit);
            TakeSnapshotsUpTo(m_now);
            m_timedOut = true;
            return m_windows.ExitCode();
        }
        if (timer && *timer == *next) ++m_timerSteps;
        // Time never goes back, even when the earliest due time is already past.
        m_now = std::max(m_now, *next);
    }
    return m_windows.ExitCode();
}

int HeadlessBackend::RunProgram(const std::function<int()>& program) {
    Install();
    int code;
    bool ended = false;
    try {
        code = program();
    } catch (const ProcessExit& e) {
        code = e.code;
        ended = true;
    }
    if (!ended) {
        // The run's time is over: close what is still open the ordinary way.
        for (HWND h : m_windows.AllWindows())
            if (m_windows.Object(h) && m_windows.IsWindow(h)) m_windows.Destroy(h);
    }
    // After ExitProcess nothing more runs: objects left are freed as the process's memory would be.
    for (HWND h : m_windows.AllWindows()) {
        // Each handle is forgotten first; windows without an object are only forgotten.
        CWnd* object = m_windows.Object(h);
        m_windows.Forget(h);
        if (!object) continue;
        object->m_hWnd = kNoWindow;
        delete object;
    }
    return code;
}

void HeadlessBackend::ClearRecords() {
    m_messages.clear();
    m_updates.clear();
    m_messageCount = 0;
    m_updateCount = 0;
}

// Reads m_screen, not the stage: three bytes per pixel, row after row.
std::vector<std::uint8_t> HeadlessBackend::ScreenRgb() const {
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(m_screen.Width()) * m_screen.Height() * 3);
    for (int y = 0; y < m_screen.Height(); ++y)
        for (int x = 0; x < m_screen.Width(); ++x) {
            const Rgb c = m_screen.GetRgb(x, y);
            out.push_back(c.r);
            out.push_back(c.g);
            out.push_back(c.b);
        }
    return out;
}

HWND HeadlessBackend::MakeHostWindow(RECT rect) { return m_windows.CreateForeign(rect); }

void HeadlessBackend::DestroyHostWindow(HWND h) { m_windows.Destroy(h); }

}  // namespace lumi
