#include "platform/win32/win32_backend.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/core/changed_pixels.h"
#include "platform/core/wnd.h"
#include "platform/win32/win32_dialog.h"

namespace lumi {
namespace {
// The system's own message numbers that only this backend handles.
constexpr unsigned kRealEraseBackground = 0x0014;
constexpr unsigned kRealMouseActivate = 0x0021;
constexpr unsigned kRealSysCommand = 0x0112;
// Changed rows closer than this are shown in one copy: each copy to the window has a cost of its
// own besides its pixels.
constexpr int kShownBandGap = 16;

win32::Box ToBox(const RECT& r) { return win32::Box{r.left, r.top, r.right, r.bottom}; }

win32::Brush ToBrush(Background b) {
    switch (b) {
        case Background::White: return win32::Brush::White;
        case Background::Black: return win32::Brush::Black;
        case Background::None: break;
    }
    return win32::Brush::None;
}

PixelFormat FormatOf(const win32::ScreenMode& m) {
    if (m.bits == 8) return PixelFormat::Indexed8();
    if (m.bits == 24) return PixelFormat::Bgr24();
    return PixelFormat{m.bits, m.redMask, m.greenMask, m.blueMask};
}

// Input the shared saver window judges: it arrives there as the same message.
bool IsInput(unsigned m) {
    switch (m) {
        case msg::KeyDown:
        case msg::SysKeyDown:
        case msg::MouseMove:
        case msg::LButtonDown:
        case msg::RButtonDown:
        case msg::MButtonDown:
        case msg::Activate:
        case msg::ActivateApp: return true;
        default: return false;
    }
}
}  // namespace

Win32Backend::Win32Backend()
    : m_windows([this] { return win32::TickMs() - m_clockStart; }),
      m_mode(win32::PrimaryScreen()),
      m_clockStart(win32::TickMs()),
      m_noPixels(PixelBuffer::Wrap(nullptr, 0, 0, 0, FormatOf(m_mode))) {
    m_windows.onCreating = [this](HWND h, HWND parent) { return OnCreating(h, parent); };
    m_windows.onDestroyed = [this](HWND h) { OnDestroyed(h); };
    m_windows.onErase = [this](HWND, const RECT& r, Background bg) {
        if (bg == Background::None || m_screen.Empty()) return;
        const auto real = m_real.find(m_screenWindow);
        if (!m_stage.Active() && m_bitmap && real != m_real.end()) {
            // The class brush, with GDI.
            m_bitmap->FillWithBrush(real->second, ToBox(r), ToBrush(bg));
            return;
        }
        // On a stage, in its pixels, which the stage shows magnified.
        PixelBuffer& screen = Screen();
        screen.Fill(r.left, r.top, r.right, r.bottom,
                    screen.MapRgb(BackgroundColour(bg)));
        ScreenUpdated(&r, ScreenUpdate::Paint);
    };
    win32::SetMessageSink([this](win32::Handle real, unsigned message, std::uintptr_t w, std::intptr_t l,
                                 std::intptr_t& result) { return OnRealMessage(real, message, w, l, result); });
    m_display.realWindow = [this](HWND h) { return RealWindowOf(h); };
    m_display.presentToScreen = [this](const PixelBuffer& source, const RECT& from, POINT to) {
        return PresentToScreen(source, from, to);
    };
    m_display.screenTakesPresents = [this] { return !m_screen.Empty(); };
    m_timerWindow = win32::CreateMessageWindow();
    m_windows.UseSystemTimers({[this](HWND h, UINT_PTR id, UINT ms) { return StartSystemTimer(h, id, ms); },
                               [this](HWND h, UINT_PTR id) { StopSystemTimer(h, id); }});
}

Win32Backend::~Win32Backend() {
    CloseRemainingWindows();
    if (m_timerWindow) win32::DestroyWindow(m_timerWindow);
    win32::SetMessageSink(nullptr);
    if (m_installed) SetPlatform(nullptr);
}

void Win32Backend::Install() {
    m_installed = true;
    SetPlatform(this);
}

std::int64_t Win32Backend::Time() { return static_cast<std::int64_t>(std::time(nullptr)); }

// ---------------------------------------------------------------- the screen

SIZE Win32Backend::ScreenSize() { return m_stage.Active() ? m_stage.LogicalSize() : PhysicalScreenSize(); }

bool Win32Backend::SetStage(const StagePlan& plan) {
    m_stage.Set(plan, PhysicalScreenSize());
    return true;
}

PixelBuffer& Win32Backend::Screen() {
    if (m_screen.Empty()) return m_noPixels;
    return m_stage.Active() ? m_stage.Logical(m_screen) : m_screen;
}

// The display layer draws at 16, 24 and 32 bits per pixel.
bool Win32Backend::DisplayAvailable() { return m_mode.bits == 16 || m_mode.bits == 24 || m_mode.bits == 32; }

void Win32Backend::ScreenUpdated(const RECT* area, ScreenUpdate) {
    if (!m_bitmap || m_screenWindow == kNoWindow) return;
    const auto real = m_real.find(m_screenWindow);
    if (real == m_real.end()) return;
    RECT staged{};
    if (m_stage.Active()) {
        // The stage's pixels reach the window's picture magnified (or reduced) first.
        staged = m_stage.Present(m_screen, area);
        if (staged.right <= staged.left || staged.bottom <= staged.top) return;
        area = &staged;
    }
    if (m_mode.bits == 8 && !m_systemPalette) {
        // The picture's indexes mean the colours of the palette the saver realised.
        std::uint8_t table[256 * 4];
        for (int i = 0; i < 256; ++i) {
            const PaletteEntry& e = m_screen.Palette()[static_cast<std::size_t>(i)];
            table[i * 4] = e.blue, table[i * 4 + 1] = e.green, table[i * 4 + 2] = e.red, table[i * 4 + 3] = 0;
        }
        m_bitmap->SetColours(table);
    }
    m_bitmap->Show(real->second, area ? ToBox(*area) : win32::Box{0, 0, m_mode.width, m_mode.height});
}

// The display layer's offscreen pixels join the screen's bitmap, which GDI shows as every other
// drawing: a GDI copy from a DIB section costs a fraction of the system's blit to the primary
// surface (a tenth under wine), and on a stage the system's stretching may smooth where the
// stage's blocks stay crisp.
bool Win32Backend::PresentToScreen(const PixelBuffer& source, const RECT& from, POINT to) {
    // The window shows the bitmap's picture only once a present went there; until then every
    // present is shown whole.
    const bool windowShowsBitmap = m_presentsInBitmap;
    m_presentsInBitmap = PresentToBitmap(source, from, to, windowShowsBitmap);
    return m_presentsInBitmap;
}

bool Win32Backend::PresentToBitmap(const PixelBuffer& source, const RECT& from, POINT to, bool onlyChanges) {
    if (m_screen.Empty()) return false;
    const PixelFormat& want = m_screen.Format();
    const PixelFormat& got = source.Format();
    // At 16 bits the display layer may lay out its channels otherwise than the screen's bitmap
    // (5-6-5 against 5-5-5): those pixels are converted one by one.
    const bool convert = got.bits == 16 && !(got == want) && got.redMask && got.greenMask && got.blueMask;
    if (got.bits != want.bits || (got.bits == 16 && !(got == want) && !convert)) return false;
    PixelBuffer& stage = Screen();
    // The copy, clipped to both pixel sets.
    int sx = from.left, sy = from.top, dx = to.x, dy = to.y;
    int w = from.right - from.left, h = from.bottom - from.top;
    if (sx < 0) w += sx, dx -= sx, sx = 0;
    if (sy < 0) h += sy, dy -= sy, sy = 0;
    if (dx < 0) w += dx, sx -= dx, dx = 0;
    if (dy < 0) h += dy, sy -= dy, dy = 0;
    w = std::min({w, source.Width() - sx, stage.Width() - dx});
    h = std::min({h, source.Height() - sy, stage.Height() - dy});
    if (w <= 0 || h <= 0) return true;
    if (onlyChanges && !convert) {
        // A frame often changes a small part of its area (a rose's few lines): only what differs
        // is written, and only those rows and columns reach the window, since GDI's copy to the
        // window costs by the pixel.
        for (const RECT& band : CopyChangedPixels(stage, dx, dy, source, sx, sy, w, h, kShownBandGap))
            ScreenUpdated(&band, ScreenUpdate::Present);
        return true;
    }
    const int bpp = want.BytesPerPixel();
    if (convert) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) stage.SetPixel(dx + x, dy + y, stage.MapRgb(source.GetRgb(sx + x, sy + y)));
    } else {
        for (int y = 0; y < h; ++y)
            std::memcpy(stage.Row(dy + y) + static_cast<std::ptrdiff_t>(dx) * bpp,
                        source.Row(sy + y) + static_cast<std::ptrdiff_t>(sx) * bpp, static_cast<std::size_t>(w) * bpp);
    }
    const RECT area{dx, dy, dx + w, dy + h};
    ScreenUpdated(&area, ScreenUpdate::Present);
    return true;
}

bool Win32Backend::CreateSystemDisplay(IDirectDraw** out, std::int32_t& result) {
    result = CreateSystemDirectDraw(m_display, out);
    return true;
}

std::optional<int> Win32Backend::PaintScreenDib(const ScreenDibCall& c) {
    const auto real = m_real.find(m_screenWindow);
    // A preview draws in software, and so does a stage: its pixels are shown magnified.
    if (!m_bitmap || real == m_real.end() || m_stage.Active()) return std::nullopt;
    // The saver's window covers the screen from (0, 0): its coordinates are the screen's.
    win32::DibDraw d;
    d.stretch = c.stretch;
    d.x = c.x, d.y = c.y, d.width = c.width, d.height = c.height;
    d.xSrc = c.xSrc, d.ySrc = c.ySrc, d.srcWidth = c.srcWidth, d.srcHeight = c.srcHeight;
    d.startScan = c.startScan, d.scanLines = c.scanLines, d.bits = c.bits, d.info = c.info;
    d.clip = ToBox(c.clip);
    return m_bitmap->PaintDib(real->second, d);
}

std::optional<UINT> Win32Backend::RealizeScreenPalette(const std::vector<PaletteEntry>& entries, bool background) {
    const auto real = m_real.find(m_screenWindow);
    if (!m_bitmap || real == m_real.end() || entries.empty() || m_stage.Active()) return std::nullopt;
    if (m_mode.bits != 8) return 0u;  // a true-colour screen has no palette to change
    std::vector<std::uint8_t> rgb;
    for (const PaletteEntry& e : entries) rgb.insert(rgb.end(), {e.red, e.green, e.blue});
    m_systemPalette = true;
    return m_bitmap->RealizePalette(real->second, rgb.data(), static_cast<int>(entries.size()), background);
}

// ---------------------------------------------------------------- windows

win32::Handle Win32Backend::RealWindowOf(HWND h) const {
    if (const auto it = m_real.find(h); it != m_real.end()) return it->second;
    // A host's window, or a child of ours that draws on the saver's window.
    if (!m_windows.Object(h) && win32::IsWindow(static_cast<win32::Handle>(h))) return static_cast<win32::Handle>(h);
    const auto screen = m_real.find(m_screenWindow);
    return screen != m_real.end() ? screen->second : 0;
}

bool Win32Backend::AdoptHostWindow(HWND host) {
    const win32::Handle real = static_cast<win32::Handle>(host);
    if (!win32::IsWindow(real)) return false;
    const win32::Box b = win32::WindowRect(real);
    return m_windows.AdoptForeign(host, RECT{b.left, b.top, b.right, b.bottom});
}

bool Win32Backend::OnCreating(HWND h, HWND parent) {
    if (parent == kNoWindow) {
        // One real window: the saver's. Further top-level windows live only in the window manager.
        if (m_screenWindow != kNoWindow) return true;
        const WndClass* cls = m_windows.ClassOf(h);
        const Background background = cls ? cls->background : Background::Black;
        // The picture first (a window without background starts with the desktop beneath it),
        // then the window that shows it.
        m_bitmap = std::make_unique<win32::ScreenBitmap>(m_mode.width, m_mode.height, m_mode);
        if (m_bitmap->Ok()) {
            m_screen = PixelBuffer::Wrap(m_bitmap->Bits(), m_mode.width, m_mode.height, m_bitmap->Pitch(),
                                         FormatOf(m_mode));
            if (m_mode.bits == 8) {
                // The program's drawing picks indexes by the colours the bitmap gives them.
                std::uint8_t table[256 * 4];
                m_bitmap->GetColours(table);
                for (int i = 0; i < 256; ++i)
                    m_screen.Palette()[static_cast<std::size_t>(i)] =
                        PaletteEntry{table[i * 4 + 2], table[i * 4 + 1], table[i * 4], 0};
            }
            m_stage.PhysicalChanged(PhysicalScreenSize());
            if (background != Background::None)
                m_screen.Fill(0, 0, m_mode.width, m_mode.height,
                              m_screen.MapRgb(BackgroundColour(background)));
        }
        const win32::Handle real =
            win32::CreateScreenWindow(win32::Box{0, 0, m_mode.width, m_mode.height}, ToBrush(background));
        if (!real) {
            m_screen = PixelBuffer();
            m_bitmap.reset();
            return false;
        }
        m_real[h] = real;
        m_screenWindow = h;
        ++m_generation;
        win32::Invalidate(real);  // painted from the picture once the window is ours
        for (const win32::Box& monitor : win32::SecondaryMonitors())
            if (const win32::Handle black = win32::CreateScreenWindow(monitor, win32::Brush::Black))
                m_blackMonitors.push_back(black);
        return true;
    }
    if (m_windows.Object(parent) != nullptr) return true;  // a child of ours draws on its parent
    // A child of a host's window: a real child, so the host shows it and it goes with the host.
    const RECT r = m_windows.WindowRect(h);
    const RECT pr = m_windows.WindowRect(parent);
    const win32::Handle real = win32::CreateChildWindow(
        static_cast<win32::Handle>(parent),
        win32::Box{r.left - pr.left, r.top - pr.top, r.right - pr.left, r.bottom - pr.top});
    if (!real) return false;
    m_real[h] = real;
    return true;
}

void Win32Backend::OnDestroyed(HWND h) {
    const auto it = m_real.find(h);
    if (it == m_real.end()) return;
    const win32::Handle real = it->second;
    m_real.erase(it);  // first, so the real window's own destruction finds nothing left to do
    if (h == m_screenWindow) {
        for (win32::Handle black : m_blackMonitors) win32::DestroyWindow(black);
        m_blackMonitors.clear();
        win32::DestroyWindow(real);
        m_screen = PixelBuffer();
        m_bitmap.reset();
        m_presentsInBitmap = false;
        m_screenWindow = kNoWindow;
        ++m_generation;
        return;
    }
    win32::DestroyWindow(real);
}

HWND Win32Backend::Mirrored(win32::Handle real) const {
    for (const auto& [h, r] : m_real)
        if (r == real) return h;
    // Input on another monitor's black window counts as input on the saver.
    if (std::find(m_blackMonitors.begin(), m_blackMonitors.end(), real) != m_blackMonitors.end())
        return m_screenWindow;
    return kNoWindow;
}

bool Win32Backend::OnRealMessage(win32::Handle real, unsigned message, std::uintptr_t w, std::intptr_t l,
                                 std::intptr_t& result) {
    if (real == m_timerWindow && m_timerWindow != 0) {
        if (message != msg::Timer) return false;
        OnSystemTimer(w);
        result = 0;
        return true;
    }
    const HWND h = Mirrored(real);
    if (h == kNoWindow) return false;
    const bool screen = h == m_screenWindow;
    result = 0;
    if (screen && message == msg::Paint) {
        if (real != m_real[h] || !m_bitmap) return false;  // a black monitor: its class brush
        if (m_display.livePrimaries > 0 && !m_presentsInBitmap) {
            // The picture is on the display layer's surfaces: the saver presents it again. When
            // the presents land in the bitmap, it holds the whole picture.
            win32::Validate(real);
            m_windows.Invalidate(h, nullptr, FALSE);
            WakeLoop();
        } else {
            m_bitmap->Paint(real);
        }
        return true;
    }
    if (screen && message == kRealEraseBackground && real == m_real[h]) {
        result = 1;  // the picture covers the whole window
        return true;
    }
    if (screen && IsInput(message)) {
        m_windows.Post(h, message, w, static_cast<LPARAM>(l));
        WakeLoop();
        return false;
    }
    if (screen && message == kRealMouseActivate) return false;
    if (screen && message == msg::NcActivate && w == 0) return true;  // the frame stays active
    if (screen && message == kRealSysCommand && (w == kScScreenSave || w == kScClose)) return true;
    if (message == msg::Close) {
        // Closing goes through the program's window, which destroys the real one in turn.
        m_windows.Post(h, msg::Close);
        WakeLoop();
        return true;
    }
    if (message == msg::Destroy) {
        // Destroyed from outside (the host went, the session ends): the program's window goes too.
        m_real.erase(h);
        if (m_windows.IsWindow(h)) m_windows.Destroy(h);
        WakeLoop();
        return false;
    }
    return false;
}

void Win32Backend::CloseRemainingWindows() {
    for (HWND h : m_windows.AllWindows())
        if (m_windows.IsWindow(h) && m_windows.Object(h)) m_windows.Destroy(h);
}

// ---------------------------------------------------------------- the loop

int Win32Backend::RunMessageLoop() {
    while (true) {
        // What the last system message caused (posted messages, paints) runs before the next wait.
        m_windows.DispatchReady();
        if (m_windows.QuitPosted()) break;
        int quitCode = 0;
        if (!win32::DispatchNext(quitCode)) m_windows.PostQuit(quitCode);
    }
    return m_windows.ExitCode();
}

// A message sent from another thread or process (activation, a host destroying the preview's
// window) is handled inside the wait, which goes on waiting: a message of our own ends the wait
// so that what the handler posted runs now.
void Win32Backend::WakeLoop() {
    if (m_timerWindow) win32::PostNothing(m_timerWindow);
}

bool Win32Backend::StartSystemTimer(HWND h, UINT_PTR id, UINT periodMs) {
    if (m_timerWindow == 0) return false;
    const std::uintptr_t number = ++m_lastTimerNumber;
    if (!win32::StartTimer(m_timerWindow, number, periodMs)) return false;
    m_timerOwners[number] = {h, id};
    m_timerNumbers[{h, id}] = number;
    return true;
}

void Win32Backend::StopSystemTimer(HWND h, UINT_PTR id) {
    const auto it = m_timerNumbers.find({h, id});
    if (it == m_timerNumbers.end()) return;
    win32::StopTimer(m_timerWindow, it->second);
    m_timerOwners.erase(it->second);  // a tick of it still queued now finds no owner
    m_timerNumbers.erase(it);
}

void Win32Backend::OnSystemTimer(std::uintptr_t number) {
    // A message box or dialog runs its own loop inside a handler: a tick there would run the
    // saver's step inside its own handler, so it is skipped, as on the other backends.
    if (m_modalDepth > 0) return;
    const auto it = m_timerOwners.find(number);
    if (it == m_timerOwners.end()) return;
    const auto [h, id] = it->second;
    m_windows.FireTimer(h, id);
}

// ---------------------------------------------------------------- cursor

void Win32Backend::SetCursorHidden(bool hidden) {
    if (hidden == m_cursorHidden) return;
    m_cursorHidden = hidden;
    win32::ShowPointer(!hidden);
}

POINT Win32Backend::GetCursorPos() {
    POINT p;
    win32::GetPointer(p.x, p.y);
    return p;
}

void Win32Backend::SetCursorPos(int x, int y) { win32::SetPointer(x, y); }

// ---------------------------------------------------------------- the user

int Win32Backend::MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    // Owned by the saver's real window when there is one, so it shows above it.
    HWND program = owner != kNoWindow ? owner : m_screenWindow;
    const auto real = m_real.find(program);
    win32::Handle realOwner = real != m_real.end() ? real->second : static_cast<win32::Handle>(owner);
    if (realOwner == 0) realOwner = m_openDialog;  // modal to the dialog, which waits behind it
    const bool hidden = m_cursorHidden;
    if (hidden) win32::ShowPointer(true);
    ++m_modalDepth;
    const int answer = win32::ShowMessageBox(realOwner, text, caption, type);
    --m_modalDepth;
    if (hidden) win32::ShowPointer(false);
    return answer;
}

int Win32Backend::RunModalDialog(const DialogTemplate& dlg, std::map<int, bool>& radios) {
    return RunModalDialogUntilAccepted(dlg, radios, nullptr);
}

int Win32Backend::RunModalDialogUntilAccepted(const DialogTemplate& dlg, std::map<int, bool>& radios,
                                              const DialogAccept& accept) {
    const bool hidden = m_cursorHidden;
    if (hidden) win32::ShowPointer(true);
    ++m_modalDepth;
    win32::DialogAccept judge;
    if (accept) {
        judge = [this, &accept](win32::Handle dialog, const std::map<int, bool>& now) {
            const win32::Handle outer = m_openDialog;
            m_openDialog = dialog;
            const bool accepted = accept(now);
            m_openDialog = outer;
            return accepted;
        };
    }
    const int answer = win32::RunDialog(m_dialogOwner, dlg, radios, judge);
    --m_modalDepth;
    if (hidden) win32::ShowPointer(false);
    return answer;
}

void Win32Backend::ExitProcess(int code) { win32::EndProcess(code); }

}  // namespace lumi
