// What the portable program asks of the machine it runs on. One backend serves a process:
// headless (simulated screen and clock), desktop (SDL2/GTK3), or Windows.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "resources/dialog_template.h"
#include "platform/core/file_messages.h"
#include "platform/core/pixels.h"
#include "platform/core/scaled_screen.h"
#include "platform/core/types.h"

namespace lumi {

class FaultPlan;
class IDirectDraw;

// A device-independent bitmap drawn on the screen through a window's device context, for a
// backend whose system paints them itself. The picture was checked: its header, colour table and
// every row the call reads lie in the caller's memory. Rectangles in screen coordinates.
struct ScreenDibCall {
    bool stretch = false;  // StretchDIBits; else SetDIBitsToDevice
    int x = 0, y = 0, width = 0, height = 0;
    int xSrc = 0, ySrc = 0, srcWidth = 0, srcHeight = 0;  // srcWidth and srcHeight: stretching only
    UINT startScan = 0, scanLines = 0;                    // SetDIBitsToDevice only
    const void* bits = nullptr;
    const void* info = nullptr;
    RECT clip{};
};

class CWnd;
class SettingsStore;

// How the screen changed, so a backend can show it (and a recorder can log it).
enum class ScreenUpdate {
    Present,  // the display device presented an area of its offscreen surface
    Paint,    // drawing through a device context (erase, picture painting)
};

class Backend {
public:
    virtual ~Backend() = default;

    // --- screen
    virtual SIZE ScreenSize() = 0;
    // The primary screen's pixels, in the display's format (its palette at 8 bits).
    // May be replaced by the backend (a lost window surface): ask again after a failed operation.
    virtual PixelBuffer& Screen() = 0;
    virtual void ScreenUpdated(const RECT* area, ScreenUpdate kind) = 0;  // area null: whole screen
    // The display device presented `area`, in which only `changed` differs from what the screen
    // held before (empty: nothing did). The rest of the area already shows its pixels, so a
    // backend may bring `changed` alone to the display.
    virtual void FramePresented(const RECT& area, const RECT& changed) {
        (void)changed;
        ScreenUpdated(&area, ScreenUpdate::Present);
    }
    // False when the display layer cannot run on this screen (an 8-bit SDL window, say).
    virtual bool DisplayAvailable() { return true; }
    // Changes whenever Screen() was made again or lost its picture (a window surface that the
    // toolkit dropped): a display layer that saw another value treats its primary surface as lost.
    virtual std::uint64_t ScreenGeneration() { return 0; }
    // A backend whose system has a display layer of its own (DirectDraw on Windows) makes the
    // display object here and returns true with the call's result; false: the software layer
    // serves, over Screen().
    virtual bool CreateSystemDisplay(IDirectDraw** out, std::int32_t& result) {
        (void)out;
        (void)result;
        return false;
    }

    // The screen's device-context drawing on a system that paints (GDI on Windows): the scan lines
    // drawn, or nullopt to let the software painter draw into Screen() instead.
    virtual std::optional<int> PaintScreenDib(const ScreenDibCall& call) {
        (void)call;
        return std::nullopt;
    }
    // Selects and realises a logical palette for the screen's windows (8-bit screens); the
    // entries that changed, or nullopt to let the software palette serve.
    virtual std::optional<UINT> RealizeScreenPalette(const std::vector<PaletteEntry>& entries, bool background) {
        (void)entries;
        (void)background;
        return std::nullopt;
    }

    // --- the stage (ScaledScreen): the screen the program draws on, when it is not the physical one
    // The physical screen's size; ScreenSize() and Screen() are the stage's once one is set.
    virtual SIZE PhysicalScreenSize() { return ScreenSize(); }
    // False when this backend shows no stage: the program then draws on the physical screen.
    virtual bool SetStage(const StagePlan&) { return false; }
    // The colour of the physical pixels around the stage's picture.
    virtual void SetStageMargin(Rgb) {}

    // --- windows, messages and timers (see WindowManager for the shared behaviour)
    virtual class WindowManager& Windows() = 0;
    // Runs the message loop until the quit message; returns its exit code.
    virtual int RunMessageLoop() = 0;
    // The cursor over the saver's windows: hidden while `hidden` is true.
    virtual void SetCursorHidden(bool hidden) = 0;
    virtual POINT GetCursorPos() = 0;
    virtual void SetCursorPos(int x, int y) = 0;

    // --- the user
    virtual int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) = 0;
    // Modal dialog from a template. `radios` holds a check state per radio button id, in and out.
    // Returns IDOK or IDCANCEL.
    virtual int RunModalDialog(const DialogTemplate& dlg, std::map<int, bool>& radios) = 0;
    // The same, with OK judged by `accept` (given the radios as the user left them) before the
    // dialog goes: false keeps it open. Where the toolkit cannot keep it open, it shows again.
    using DialogAccept = std::function<bool(const std::map<int, bool>& radios)>;
    virtual int RunModalDialogUntilAccepted(const DialogTemplate& dlg, std::map<int, bool>& radios,
                                            const DialogAccept& accept) {
        while (true) {
            const int result = RunModalDialog(dlg, radios);
            if (result != IDOK || accept(radios)) return result;
        }
    }

    // --- process
    virtual std::int64_t Time() = 0;  // calendar time in seconds
    [[noreturn]] virtual void ExitProcess(int code) = 0;
    // The saver cannot go on, for the reason `why` (one line): ends the process with `code`.
    // Where ending would look like a crash (a hack under a screen saver daemon) the backend
    // shows the reason instead and waits to be stopped.
    [[noreturn]] virtual void EndRun(int code, const std::string& why);
    virtual SettingsStore& Settings() = 0;

    // What this run has told the user about its files (each told once).
    ToldMessages& Told() { return m_told; }

    // --- test seam
    // The faults a test planned for the layers (see fault_plan.h); none in a real run.
    virtual FaultPlan* Faults() { return nullptr; }

private:
    ToldMessages m_told;
};

// The backend of this process. Set once at start (tests set their own).
Backend& ThePlatform();
// The same, or null when none is installed (for objects that may outlive their backend).
Backend* InstalledPlatform();
void SetPlatform(Backend* backend);

}  // namespace lumi
