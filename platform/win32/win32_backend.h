// The program on Windows. The shared WindowManager keeps the program's windows, posted messages
// and paint requests; the system's message loop and timers drive it. Real windows mirror the
// ones the system must see: the saver's full-screen top-most window and a preview's child in the
// host's window. The animated savers draw through the system's DirectDraw; what the program
// paints through its device contexts lands in a DIB section that GDI copies to the window. Their input reaches the shared window logic as its own
// messages, so every rule of the saver window runs once, in one place.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/scaled_screen.h"
#include "platform/core/settings_store.h"
#include "platform/core/window_manager.h"
#include "platform/win32/system_display.h"
#include "platform/win32/win32_api.h"

namespace lumi {

class Win32Backend : public Backend {
public:
    Win32Backend();
    ~Win32Backend() override;

    void Install();
    void UseSettings(SettingsStore* store) { m_settings = store; }
    // The preview's host: the real window under its own number. False when there is none.
    bool AdoptHostWindow(HWND host);
    // The window that the selection dialog belongs to (the host's settings page), 0 for none.
    void SetDialogOwner(std::uint32_t window) { m_dialogOwner = window; }
    void CloseRemainingWindows();

    // --- Backend
    SIZE ScreenSize() override;
    SIZE PhysicalScreenSize() override { return SIZE{m_mode.width, m_mode.height}; }
    bool SetStage(const StagePlan& plan) override;
    void SetStageMargin(Rgb colour) override { m_stage.SetMargin(colour); }
    PixelBuffer& Screen() override;
    void ScreenUpdated(const RECT* area, ScreenUpdate kind) override;
    bool DisplayAvailable() override;
    std::uint64_t ScreenGeneration() override { return m_generation; }
    bool CreateSystemDisplay(IDirectDraw** out, std::int32_t& result) override;
    std::optional<int> PaintScreenDib(const ScreenDibCall& call) override;
    std::optional<UINT> RealizeScreenPalette(const std::vector<PaletteEntry>& entries, bool background) override;
    WindowManager& Windows() override { return m_windows; }
    int RunMessageLoop() override;
    void SetCursorHidden(bool hidden) override;
    POINT GetCursorPos() override;
    void SetCursorPos(int x, int y) override;
    int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) override;
    int RunModalDialog(const DialogTemplate& dlg, std::map<int, bool>& radios) override;
    int RunModalDialogUntilAccepted(const DialogTemplate& dlg, std::map<int, bool>& radios,
                                    const DialogAccept& accept) override;
    std::int64_t Time() override;
    [[noreturn]] void ExitProcess(int code) override;
    SettingsStore& Settings() override { return *m_settings; }

private:
    bool OnCreating(HWND h, HWND parent);
    void OnDestroyed(HWND h);
    bool OnRealMessage(win32::Handle real, unsigned message, std::uintptr_t w, std::intptr_t l, std::intptr_t& result);
    HWND Mirrored(win32::Handle real) const;
    win32::Handle RealWindowOf(HWND h) const;
    bool StartSystemTimer(HWND h, UINT_PTR id, UINT periodMs);
    void StopSystemTimer(HWND h, UINT_PTR id);
    void OnSystemTimer(std::uintptr_t realId);
    void WakeLoop();
    bool PresentToScreen(const PixelBuffer& source, const RECT& from, POINT to);
    bool PresentToBitmap(const PixelBuffer& source, const RECT& from, POINT to, bool onlyChanges);

    WindowManager m_windows;
    MemorySettingsStore m_noSettings;
    SettingsStore* m_settings = &m_noSettings;
    win32::ScreenMode m_mode;
    std::int64_t m_clockStart = 0;

    std::map<HWND, win32::Handle> m_real;  // our windows that have a real one
    HWND m_screenWindow = kNoWindow;
    std::unique_ptr<win32::ScreenBitmap> m_bitmap;
    PixelBuffer m_screen;                 // the window's picture, physical pixels
    ScaledScreen m_stage;                 // what the program draws on, when not m_screen itself
    PixelBuffer m_noPixels;
    std::vector<win32::Handle> m_blackMonitors;  // the other monitors, covered while the saver runs
    std::uint64_t m_generation = 1;
    // The program's timers are the system's, on one hidden window, under numbers of their own.
    win32::Handle m_timerWindow = 0;
    std::map<std::uintptr_t, std::pair<HWND, UINT_PTR>> m_timerOwners;
    std::map<std::pair<HWND, UINT_PTR>, std::uintptr_t> m_timerNumbers;
    std::uintptr_t m_lastTimerNumber = 0;
    int m_modalDepth = 0;
    SystemDisplayHost m_display;
    std::uint32_t m_dialogOwner = 0;
    win32::Handle m_openDialog = 0;  // the dialog judging its OK: a message box then belongs to it
    bool m_cursorHidden = false;
    bool m_presentsInBitmap = false;  // the display layer's last present went to the screen's bitmap
    bool m_systemPalette = false;  // the screen's colours are a palette the system realised
    bool m_installed = false;
};

}  // namespace lumi
