// The program on a real X11 desktop: SDL2 for the full-screen window, its surface as the screen
// and the input; GTK3 for the dialog and the message boxes; Xlib for what neither offers (the
// desktop's picture, embedding into a host's window, xscreensaver's window). Windows, timers and
// painting are the portable WindowManager's, on a real clock, in one loop on one thread.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/settings_store.h"
#include "platform/core/window_manager.h"
#include "platform/desktop/gtk_ui.h"
#include "platform/desktop/sdl_window.h"
#include "platform/desktop/termination_signals.h"
#include "platform/desktop/x_image_band.h"
#include "platform/desktop/x11_connection.h"

namespace lumi {

class DesktopBackend : public Backend {
public:
    struct Options {
        // Runs as an xscreensaver hack: draws into `hackWindow` (0: the root or the daemon's
        // virtual root), whose size is the screen's; input is the daemon's business.
        bool hack = false;
        unsigned long hackWindow = 0;
    };

    // Nothing, with the reason in `error`, when there is no X display to run on.
    static std::unique_ptr<DesktopBackend> Open(const Options& options, std::string& error);
    ~DesktopBackend() override;

    void Install();
    void UseSettings(SettingsStore* store) { m_settings = store; }
    // The preview's host: an X11 window named by its id becomes a foreign window under that
    // number, watched so that its end ends the preview. False when there is no such window.
    bool AdoptHostWindow(unsigned long xWindow);
    // Destroys the windows still open the ordinary way (the run ended without closing them).
    void CloseRemainingWindows();
    // Takes in what is pending (events, ends of windows, termination requests) and handles every
    // ready message, without waiting. The loop's one round; tests and benchmarks drive it too.
    void PumpOnce();
    // The loop's wait: until the next timer is due, an event comes or an end is asked for
    // (benchmarks pace the loop with it as it runs in use).
    void WaitForNextTurn() { Wait(m_windows.NextTimerDue()); }
    // Called after every change that reached the screen.
    std::function<void(const RECT* area, ScreenUpdate kind)> onScreenUpdated;

    bool HackMode() const { return m_options.hack; }
    // True once the run was asked to end (a termination signal, or a hack's window went).
    bool EndRequested() const { return m_ending; }
    // A hack with nothing to draw: its window turns black with `why` on it, `why` goes to stderr
    // once, and the run waits until it is asked to end (SIGTERM, or its window goes). Returns
    // the exit code, 0.
    int StayWithNotice(const std::string& why);
    unsigned long ScreenXWindow() const;

    // --- Backend
    SIZE ScreenSize() override;
    PixelBuffer& Screen() override;
    void ScreenUpdated(const RECT* area, ScreenUpdate kind) override;
    void FramePresented(const RECT& area, const RECT& changed) override;
    SIZE PhysicalScreenSize() override;
    bool SetStage(const StagePlan& plan) override;
    void SetStageMargin(Rgb colour) override { m_stage.SetMargin(colour); }
    bool DisplayAvailable() override;
    std::uint64_t ScreenGeneration() override { return m_generation; }
    WindowManager& Windows() override { return m_windows; }
    int RunMessageLoop() override;
    void SetCursorHidden(bool hidden) override;
    POINT GetCursorPos() override;
    void SetCursorPos(int x, int y) override;
    int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) override;
    int RunModalDialog(const DialogTemplate& dlg, std::map<int, bool>& radios) override;
    std::int64_t Time() override;
    [[noreturn]] void ExitProcess(int code) override;
    // In a hack: StayWithNotice, then the end with 0. Otherwise the end with `code`, after a
    // line on stderr when a person at a terminal would see it.
    [[noreturn]] void EndRun(int code, const std::string& why) override;
    SettingsStore& Settings() override { return *m_settings; }

private:
    DesktopBackend(const Options& options, std::unique_ptr<X11Connection> x);
    bool StartVideo();
    bool OnCreating(HWND h, HWND parent);
    void OnDestroyed(HWND h);
    bool OpenScreenWindow(HWND h);
    void ShowFirstPicture(Background background);
    void HandleEvent(const SDL_Event& e);
    void SurfaceReplaced();
    // Shows an area of the screen the program draws on (null: all of it) in the window.
    bool ShowOnWindow(const RECT* area);
    // A stage drawn on the window through the band: `area` of the logical screen (null: all of
    // it, with the margins), not yet waited for.
    void PutStageOnBand(const RECT* area);
    // Whether the program has pixels to draw on.
    bool Drawable() const { return m_band || (m_sdl && m_sdl->HasPixels()); }
    // A presented area is magnified at once but sent to the server with the others of the same
    // turn of the loop: one round trip a tick rather than one per present.
    void QueueOnWindow(const RECT& area);
    void ShowQueued();
    void HandleGoneWindows();
    void EndOnRequest();
    void Wait(std::optional<std::int64_t> due);
    std::int64_t NowMs() const;

    Options m_options;
    std::unique_ptr<X11Connection> m_x;
    TerminationSignals m_signals;
    GtkUi m_gtk;
    WindowManager m_windows;
    IniSettingsStore m_defaultSettings;
    SettingsStore* m_settings = &m_defaultSettings;

    int m_video = 0;  // 0 not started, 1 running, -1 failed
    RECT m_screenRect{};  // the primary display (or the hack's window) on the root
    std::unique_ptr<SdlWindow> m_sdl;
    HWND m_screenWindow = kNoWindow;   // our window that owns m_sdl
    // With a stage, the window is drawn through this band rather than SDL's window surface: no
    // picture the size of the window is held, the logical screen is the only one.
    std::unique_ptr<XImageBand> m_band;
    SIZE m_bandWindowSize{};
    struct HostedChild {
        XWindowId window;
        HWND host;
    };
    std::map<HWND, HostedChild> m_children;  // our X11 children of foreign windows
    PixelBuffer m_noPixels;               // the screen while no window surface is there
    ScaledScreen m_stage;                 // what the program draws on, when not the window itself
    std::vector<RECT> m_queued;           // window areas drawn but not yet shown
    std::uint64_t m_generation = 1;
    bool m_desktopDrawable = false;  // the display's format is one we draw in
    bool m_cursorHidden = false;
    bool m_ending = false;
    bool m_installed = false;
    std::int64_t m_clockStart = 0;
};

}  // namespace lumi
