// A machine without a screen: a simulated display of any size and depth, a simulated clock
// that jumps from one event to the next, input from a script, and a record of what the
// program showed. Tests and lumidrea-render run the program on it.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/fault_plan.h"
#include "platform/core/settings_store.h"
#include "platform/core/window_manager.h"

namespace lumi {

// Thrown by ExitProcess on this backend, so the caller sees the process end.
struct ProcessExit {
    int code;
};

class HeadlessBackend : public Backend {
public:
    struct Options {
        int width = 640;
        int height = 480;
        PixelFormat format = PixelFormat::Xrgb32();
        std::int64_t time = 1'000'000'000;  // calendar seconds the program reads
        bool displayAvailable = true;
        // Messages and screen updates kept: the latest ones, at least this many and at most
        // twice as many of each, so a long run holds a bounded tail (the counts keep growing).
        std::size_t recordLimit = std::size_t{1} << 16;
    };
    struct MessageRecord {
        std::int64_t t;
        HWND owner;
        std::string text, caption;
        UINT type;
    };
    struct PresentRecord {
        std::int64_t t;
        std::optional<RECT> area;  // none: the whole screen
        ScreenUpdate kind;
        std::optional<RECT> changed = std::nullopt;  // of a frame: what differed; none: all of the area
    };

    HeadlessBackend();
    explicit HeadlessBackend(const Options& options);
    ~HeadlessBackend() override;

    // Makes this the process's backend for as long as it lives.
    void Install();

    // --- script (times in simulated milliseconds)
    void At(std::int64_t t, std::function<void()> action);
    void KeyAt(std::int64_t t, bool systemKey = false);
    void ButtonAt(std::int64_t t, UINT buttonMessage = msg::LButtonDown);
    void MoveAt(std::int64_t t, int x, int y);
    void MessageAt(std::int64_t t, UINT message, WPARAM w = 0, LPARAM l = 0);  // to the main window
    // Called after every event due at or before each of t0, t0+every, ... has been handled.
    void Every(std::int64_t every, std::function<void(std::int64_t t)> snapshot, std::int64_t t0 = 0);
    // The loop stops when simulated time would pass this (the run "times out").
    void RunUntil(std::int64_t t) { m_limit = t; }

    // Runs `program` (start-up plus message loop) and returns its exit code, also when it ends
    // the process itself. Windows left behind are deleted without further messages.
    int RunProgram(const std::function<int()>& program);

    // --- what happened
    std::int64_t Now() const { return m_now; }
    bool TimedOut() const { return m_timedOut; }
    std::optional<int> ProcessExitCode() const { return m_exitedWith; }
    const std::vector<MessageRecord>& Messages() const { return m_messages; }
    const std::vector<PresentRecord>& Updates() const { return m_updates; }
    // Messages and updates since the start (or the last ClearRecords), kept or not.
    std::uint64_t MessageCount() const { return m_messageCount; }
    std::uint64_t UpdateCount() const { return m_updateCount; }
    // Moments at which the simulated clock moved on to a due timer: the ticks of a run.
    std::uint64_t TimerSteps() const { return m_timerSteps; }
    void ClearRecords();
    // The physical screen as 8-bit RGB, rows top first.
    std::vector<std::uint8_t> ScreenRgb() const;
    // A window made by a host program (the preview's parent), in screen coordinates.
    HWND MakeHostWindow(RECT rect);
    void DestroyHostWindow(HWND h);

    // --- answers and settings
    std::function<int(const MessageRecord&)> answerMessage;  // default: IDOK
    std::function<int(const DialogTemplate&, std::map<int, bool>&)> answerDialog;  // default: IDCANCEL
    void UseSettings(SettingsStore* store) { m_settings = store; }
    MemorySettingsStore& MemorySettings() { return m_memorySettings; }
    // The faults planned for the layers, and their counts, while this backend is installed.
    FaultPlan faults;
    void SetTime(std::int64_t seconds) { m_options.time = seconds; }
    void SetDisplayAvailable(bool available) { m_options.displayAvailable = available; }

    // --- Backend
    SIZE ScreenSize() override;
    PixelBuffer& Screen() override;
    void ScreenUpdated(const RECT* area, ScreenUpdate kind) override;
    void FramePresented(const RECT& area, const RECT& changed) override;
    SIZE PhysicalScreenSize() override { return SIZE{m_options.width, m_options.height}; }
    bool SetStage(const StagePlan& plan) override;
    void SetStageMargin(Rgb colour) override;
    // The physical screen's pixels (Screen() is the stage's while one is set).
    const PixelBuffer& PhysicalScreen() const { return m_screen; }
    const ScaledScreen& Stage() const { return m_stage; }
    bool DisplayAvailable() override { return m_options.displayAvailable; }
    WindowManager& Windows() override { return m_windows; }
    int RunMessageLoop() override;
    void SetCursorHidden(bool hidden) override { m_cursorHidden = hidden; }
    bool CursorHidden() const { return m_cursorHidden; }
    POINT GetCursorPos() override { return m_cursor; }
    void SetCursorPos(int x, int y) override;
    int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) override;
    int RunModalDialog(const DialogTemplate& dlg, std::map<int, bool>& radios) override;
    std::int64_t Time() override { return m_options.time; }
    [[noreturn]] void ExitProcess(int code) override;
    SettingsStore& Settings() override { return *m_settings; }
    FaultPlan* Faults() override { return &faults; }

private:
    struct Scripted {
        std::int64_t t;
        std::uint64_t order;
        std::function<void()> action;
    };
    struct Snapshotter {
        std::int64_t every;
        std::int64_t next;
        std::function<void(std::int64_t)> take;
    };
    HWND MainHwnd() const;
    void TakeSnapshotsUpTo(std::int64_t t);
    void Erase(const RECT& screenRect, Background bg);

    Options m_options;
    PixelBuffer m_screen;
    ScaledScreen m_stage;
    std::int64_t m_now = 0;
    WindowManager m_windows;
    std::vector<Scripted> m_script;
    std::uint64_t m_scriptOrder = 0;
    std::vector<Snapshotter> m_snapshots;
    std::optional<std::int64_t> m_limit;
    bool m_timedOut = false;
    std::optional<int> m_exitedWith;
    POINT m_cursor{};
    bool m_cursorHidden = false;
    std::vector<MessageRecord> m_messages;
    std::vector<PresentRecord> m_updates;
    std::uint64_t m_messageCount = 0;
    std::uint64_t m_updateCount = 0;
    std::uint64_t m_timerSteps = 0;
    MemorySettingsStore m_memorySettings;
    SettingsStore* m_settings = &m_memorySettings;
    Backend* m_previous = nullptr;
    bool m_installed = false;
};

}  // namespace lumi
