#include "platform/desktop/desktop_backend.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/core/rect.h"
#include "platform/core/wnd.h"
#include "platform/desktop/sdl_input.h"

// Leak reports belong to our code: what the toolkits keep for the life of the process is not one.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libgtk-3.so\nleak:libgdk-3.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libgio-2.0.so\n"
           "leak:libpango\nleak:libfontconfig.so\nleak:libcairo.so\nleak:libharfbuzz.so\nleak:libSDL2\n"
           "leak:libX11.so\nleak:libdbus-1.so\nleak:libatk\nleak:libgdk_pixbuf\nleak:libxkbcommon.so\n"
           "leak:libepoxy.so\nleak:libgmodule\n";
}

namespace lumi {
namespace {
// SDL cannot wait on our own descriptors (the termination pipe, our X connection): it waits at
// most this long so they are looked at in time.
constexpr int kLongestSdlWaitMs = 100;
// The band a stage reaches its window through: 136 rows of a 1920-pixel window at 32 bits. The
// pieces of several ticks follow one another round it, so a round trip to the server is needed
// only when it comes round to pieces not yet known to have been read.
constexpr std::size_t kBandBytes = std::size_t{1} << 20;
}  // namespace

std::unique_ptr<DesktopBackend> DesktopBackend::Open(const Options& options, std::string& error) {
    std::unique_ptr<X11Connection> x = X11Connection::Open();
    if (!x) {
        const char* name = std::getenv("DISPLAY");
        error = std::string("cannot open the X display ") + (name ? name : "(DISPLAY unset)");
        return nullptr;
    }
    Options o = options;
    if (o.hack && o.hackWindow == 0) o.hackWindow = x->VirtualRoot();
    std::unique_ptr<DesktopBackend> b(new DesktopBackend(o, std::move(x)));
    if (o.hack) {
        const std::optional<RECT> r = b->m_x->WindowRect(o.hackWindow);
        if (!r) {
            error = "no window " + std::to_string(o.hackWindow) + " to draw into";
            return nullptr;
        }
        b->m_screenRect = *r;
        b->m_x->Watch(o.hackWindow, true);
    }
    return b;
}

DesktopBackend::DesktopBackend(const Options& options, std::unique_ptr<X11Connection> x)
    : m_options(options),
      m_x(std::move(x)),
      m_gtk([this] { return m_signals.Requested(); }),
      m_windows([this] { return NowMs(); }),
      m_defaultSettings(IniSettingsStore::DefaultPath()),
      m_noPixels(PixelBuffer::Wrap(nullptr, 0, 0, 0, PixelFormat::Xrgb32())) {
    m_clockStart = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                       .count();
    m_windows.onCreating = [this](HWND h, HWND parent) { return OnCreating(h, parent); };
    m_windows.onDestroyed = [this](HWND h) { OnDestroyed(h); };
    m_windows.onErase = [this](HWND, const RECT& r, Background bg) {
        if (bg == Background::None || !Drawable()) return;
        PixelBuffer& screen = Screen();
        // A stage not yet drawn on stays out of memory where it is already the colour.
        screen.FillChanging(r.left, r.top, r.right, r.bottom,
                            screen.MapRgb(BackgroundColour(bg)));
        ScreenUpdated(&r, ScreenUpdate::Paint);
    };
    if (m_x->ScreenDepth() == 8) m_noPixels = PixelBuffer::Wrap(nullptr, 0, 0, 0, PixelFormat::Indexed8());
}

DesktopBackend::~DesktopBackend() {
    CloseRemainingWindows();
    m_band.reset();
    m_sdl.reset();
    if (m_video > 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (m_installed) SetPlatform(nullptr);
}

void DesktopBackend::Install() {
    m_installed = true;
    SetPlatform(this);
}

std::int64_t DesktopBackend::NowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
               .count() -
           m_clockStart;
}

std::int64_t DesktopBackend::Time() { return static_cast<std::int64_t>(std::time(nullptr)); }

// ---------------------------------------------------------------- video and the screen window

bool DesktopBackend::StartVideo() {
    if (m_video) return m_video > 0;
    // The shared-memory window surface: a present costs what its area costs, and at depth 16
    // only this path gives a 5-6-5 surface.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");          // termination is ours to handle
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");     // we are the screen saver
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");    // the click that focuses is a click
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "lumidrea: cannot start SDL video: %s\n", SDL_GetError());
        m_video = -1;
        return false;
    }
    m_video = 1;
    X11Connection::InstallServerLostHandler();
    SDL_StopTextInput();
    if (!m_options.hack) {
        SDL_Rect b{};
        if (SDL_GetDisplayBounds(0, &b) == 0) m_screenRect = RECT{b.x, b.y, b.x + b.w, b.y + b.h};
    }
    SDL_DisplayMode mode{};
    if (m_x->ScreenDepth() != 8 && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        if (SDL_PixelFormat* f = SDL_AllocFormat(mode.format)) {
            if (std::optional<PixelFormat> p = DrawableFormat(*f)) {
                m_noPixels = PixelBuffer::Wrap(nullptr, 0, 0, 0, *p);
                m_desktopDrawable = true;
            }
            SDL_FreeFormat(f);
        }
    }
    return true;
}

SIZE DesktopBackend::PhysicalScreenSize() {
    if (!m_options.hack) StartVideo();
    return SIZE{m_screenRect.Width(), m_screenRect.Height()};
}

SIZE DesktopBackend::ScreenSize() { return m_stage.Active() ? m_stage.LogicalSize() : PhysicalScreenSize(); }

bool DesktopBackend::SetStage(const StagePlan& plan) {
    m_stage.Set(plan, PhysicalScreenSize());
    if (m_band && m_stage.Active()) {
        m_stage.PhysicalChanged(m_bandWindowSize);
    } else if (m_band) {
        // No stage any more: the window is the screen, SDL's surface as without a stage.
        m_band.reset();
        m_sdl->TakeSurface();
        SurfaceReplaced();
    }
    return true;
}

PixelBuffer& DesktopBackend::Screen() {
    if (m_band) return m_stage.Logical(m_band->Format());
    if (m_sdl && m_sdl->HasPixels()) return m_stage.Active() ? m_stage.Logical(m_sdl->Pixels()) : m_sdl->Pixels();
    return m_noPixels;
}

bool DesktopBackend::DisplayAvailable() {
    if (m_sdl) return Drawable();
    return StartVideo() && m_desktopDrawable;
}

unsigned long DesktopBackend::ScreenXWindow() const { return m_sdl ? m_sdl->XWindow() : 0; }

bool DesktopBackend::ShowOnWindow(const RECT* area) {
    if (m_band) {
        PutStageOnBand(area);
        m_band->Finish();
        return true;
    }
    if (!m_stage.Active() || !m_sdl->HasPixels()) return m_sdl->Update(area);
    const RECT changed = m_stage.Present(m_sdl->Pixels(), area);
    return changed.right <= changed.left || changed.bottom <= changed.top || m_sdl->Update(&changed);
}

void DesktopBackend::ScreenUpdated(const RECT* area, ScreenUpdate kind) {
    if (m_sdl && !ShowOnWindow(area)) SurfaceReplaced();
    if (onScreenUpdated) onScreenUpdated(area, kind);
}

void DesktopBackend::FramePresented(const RECT& area, const RECT& changed) {
    // The window shows the rest of the area already (an exposed window is shown whole again),
    // unless the stage was just placed on it.
    const RECT& show = m_stage.Active() && m_stage.PlacementDue() ? area : changed;
    if (m_sdl && !IsRectEmpty(show)) QueueOnWindow(show);
    if (onScreenUpdated) onScreenUpdated(&area, ScreenUpdate::Present);
}

void DesktopBackend::PutStageOnBand(const RECT* area) {
    const PixelBuffer& logical = m_stage.Logical(m_band->Format());
    if (!area || m_stage.PlacementDue()) {
        area = nullptr;
        RECT margins[4];
        m_stage.Margins(margins);
        const std::uint32_t value = logical.MapRgb(m_stage.Margin());
        for (const RECT& m : margins) m_band->Fill(m, value);
        m_stage.MarginsShown();
    }
    const RECT target = m_stage.PhysicalArea(area);
    if (IsRectEmpty(target)) return;
    // Pieces of whole blocks where the band holds a block's rows.
    int rows = m_band->RowsFor(target.Width());
    if (const int f = m_stage.Plan().factor; f > 1 && rows >= f) rows -= rows % f;
    for (int y = target.top; y < target.bottom; y += rows) {
        const int bottom = std::min(target.bottom, y + rows);
        PixelBuffer piece = m_band->Take(target.Width(), bottom - y);
        m_stage.Draw(RECT{target.left, y, target.right, bottom}, piece);
        m_band->Put(target.left, y);
    }
}

void DesktopBackend::QueueOnWindow(const RECT& area) {
    if (m_band) {
        PutStageOnBand(&area);  // sent with the turn's others, waited for once
        return;
    }
    if (!m_stage.Active() || !m_sdl->HasPixels()) {
        m_queued.push_back(area);
        return;
    }
    const RECT changed = m_stage.Present(m_sdl->Pixels(), &area);
    if (changed.right > changed.left && changed.bottom > changed.top) m_queued.push_back(changed);
}

void DesktopBackend::ShowQueued() {
    if (m_band) m_band->Finish();
    if (m_queued.empty()) return;
    const bool shown = !m_sdl || m_sdl->Update(m_queued);
    m_queued.clear();
    if (!shown) SurfaceReplaced();
}

// SDL dropped the window surface. Made again at another size it holds no picture: that is a lost
// primary surface to the display device, and the window is erased and painted again.
void DesktopBackend::SurfaceReplaced() {
    m_queued.clear();  // the whole window is shown below
    if (!m_sdl) return;
    if (m_band) {
        // The logical screen keeps the picture; at another size it is placed again, and the
        // program is told as when a surface is lost.
        const SIZE now = m_sdl->Size();
        if (!(now == m_bandWindowSize)) {
            m_bandWindowSize = now;
            ++m_generation;
            m_stage.PhysicalChanged(now);
            if (m_screenWindow) m_windows.Invalidate(m_screenWindow, nullptr, TRUE);
        }
        ShowOnWindow(nullptr);
        return;
    }
    if (m_sdl->Refresh()) {
        ++m_generation;
        if (m_sdl->HasPixels()) m_stage.PhysicalChanged(SIZE{m_sdl->Pixels().Width(), m_sdl->Pixels().Height()});
        if (m_screenWindow) m_windows.Invalidate(m_screenWindow, nullptr, TRUE);
    }
    ShowOnWindow(nullptr);
}

bool DesktopBackend::OnCreating(HWND h, HWND parent) {
    if (parent == kNoWindow) {
        // One real window: the saver's. Further top-level windows live only in the window manager.
        return m_screenWindow != kNoWindow || OpenScreenWindow(h);
    }
    if (m_windows.Object(parent) != nullptr) return true;  // a child of ours draws on its parent
    // A child of a host's window: a real X11 child, so the host sees it and it goes with the host.
    const RECT r = m_windows.WindowRect(h);
    const RECT pr = m_windows.WindowRect(parent);
    const std::optional<XWindowId> child =
        m_x->MakeChild(parent, RECT{r.left - pr.left, r.top - pr.top, r.right - pr.left, r.bottom - pr.top});
    if (!child) return false;
    m_children[h] = HostedChild{*child, parent};
    m_x->Flush();
    return true;
}

void DesktopBackend::OnDestroyed(HWND h) {
    if (h == m_screenWindow) {
        m_queued.clear();
        m_band.reset();
        m_sdl.reset();
        m_screenWindow = kNoWindow;
        ++m_generation;
    }
    auto it = m_children.find(h);
    if (it != m_children.end()) {
        m_x->DestroyWindow(it->second.window);
        m_children.erase(it);
    }
}

bool DesktopBackend::OpenScreenWindow(HWND h) {
    if (!StartVideo()) return false;
    std::string error;
    // A stage needs no picture of the window: it is magnified or reduced onto it through a band.
    const SdlWindow::Drawing drawing = m_stage.Active() ? SdlWindow::Drawing::Own : SdlWindow::Drawing::Surface;
    m_sdl = m_options.hack ? SdlWindow::CreateFrom(m_options.hackWindow, drawing, error)
                           : SdlWindow::CreateFullScreen(m_screenRect, drawing, error);
    if (!m_sdl) {
        std::fprintf(stderr, "lumidrea: cannot open the saver window: %s\n", error.c_str());
        return false;
    }
    if (drawing == SdlWindow::Drawing::Own) {
        m_band = XImageBand::Create(m_sdl->XDisplay(), m_sdl->XWindow(), kBandBytes);
        // Not on X, or a format we do not draw in: SDL's surface, as without a stage.
        if (!m_band) m_sdl->TakeSurface();
    }
    if (!Drawable())
        std::fprintf(stderr, "lumidrea: cannot draw on this screen (%s); the animated savers need 16, 24 or 32 bits per pixel\n",
                     m_sdl->SurfaceError().c_str());
    m_screenWindow = h;
    ++m_generation;
    const WndClass* cls = m_windows.ClassOf(h);
    const Background background = cls ? cls->background : Background::Black;
    ShowFirstPicture(background);
    if (!m_options.hack) {
        if (const unsigned long xw = m_sdl->XWindow()) m_x->AskFullScreen(xw);
        m_sdl->Show();
        SetCursorHidden(m_cursorHidden);
    }
    if (m_band) {
        // The window starts in its colour, margins too, until the first present places the stage.
        if (background != Background::None) {
            const PixelBuffer& stage = m_stage.Logical(m_band->Format());
            m_band->Fill(RECT{0, 0, m_bandWindowSize.cx, m_bandWindowSize.cy},
                         stage.MapRgb(BackgroundColour(background)));
        }
        m_band->Finish();
        return true;
    }
    m_sdl->Update(nullptr);
    return true;
}

// White and black windows start in their colour; a window without background starts with what
// was on the screen beneath it, read before it maps.
void DesktopBackend::ShowFirstPicture(Background background) {
    if (m_band) {
        m_bandWindowSize = m_sdl->Size();
        m_stage.PhysicalChanged(m_bandWindowSize);
        // Without a window picture the desktop's is not kept: the window shows what was beneath
        // it until the stage is presented.
        if (background == Background::None) return;
        // A fresh stage stays out of memory where it already holds the colour (black), as at an erase.
        PixelBuffer& stage = m_stage.Logical(m_band->Format());
        stage.FillChanging(0, 0, stage.Width(), stage.Height(),
                           stage.MapRgb(BackgroundColour(background)));
        return;
    }
    if (!m_sdl->HasPixels()) return;
    PixelBuffer& screen = m_sdl->Pixels();
    if (background == Background::None) {
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if (wayland && *wayland && !m_options.hack) {
            std::fputs("lumidrea: the desktop's picture cannot be read under Wayland; starting on black\n", stderr);
        } else {
            const XWindowId source = m_options.hack ? m_options.hackWindow : m_x->Root();
            const RECT area = m_options.hack ? RECT{0, 0, m_screenRect.Width(), m_screenRect.Height()} : m_screenRect;
            if (m_x->ReadPicture(source, area, screen)) return;
            std::fputs("lumidrea: cannot read the desktop's picture; starting on black\n", stderr);
        }
    }
    const Rgb colour = BackgroundColour(background);
    screen.Fill(0, 0, screen.Width(), screen.Height(), screen.MapRgb(colour));
    if (m_stage.Active()) {
        m_stage.PhysicalChanged(SIZE{screen.Width(), screen.Height()});
        PixelBuffer& stage = m_stage.Logical(screen);
        stage.Fill(0, 0, stage.Width(), stage.Height(), stage.MapRgb(colour));
    }
}

// ---------------------------------------------------------------- foreign windows

bool DesktopBackend::AdoptHostWindow(unsigned long xWindow) {
    const std::optional<RECT> r = m_x->WindowRect(xWindow);
    if (!r) return false;
    if (!m_windows.AdoptForeign(static_cast<HWND>(xWindow), *r)) return false;
    m_x->Watch(xWindow, true);
    return true;
}

void DesktopBackend::HandleGoneWindows() {
    for (XWindowId w : m_x->TakeGone()) {
        if (m_options.hack && w == m_options.hackWindow) {
            // The daemon took its window away: nothing left to draw into.
            EndOnRequest();
            continue;
        }
        const HWND h = static_cast<HWND>(w);
        if (!m_windows.IsWindow(h)) continue;
        // The server destroyed our children with it: nothing of theirs to give back.
        for (auto it = m_children.begin(); it != m_children.end();)
            it = it->second.host == h ? m_children.erase(it) : std::next(it);
        m_windows.Destroy(h);
    }
}

void DesktopBackend::CloseRemainingWindows() {
    for (HWND h : m_windows.AllWindows())
        if (m_windows.IsWindow(h) && m_windows.Object(h)) m_windows.Destroy(h);
}

// ---------------------------------------------------------------- the loop

void DesktopBackend::EndOnRequest() {
    if (m_ending) return;
    m_ending = true;
    const HWND main = m_windows.MainWindow();
    if (main != kNoWindow) m_windows.Destroy(main);
    m_windows.PostQuit(0);
}

void DesktopBackend::HandleEvent(const SDL_Event& e) {
    if (!m_sdl) return;
    if (e.type == SDL_WINDOWEVENT && e.window.windowID == m_sdl->Id()) {
        switch (e.window.event) {
            case SDL_WINDOWEVENT_EXPOSED:
                if (m_band) {
                    // Drawn again from the logical screen, margins too.
                    PutStageOnBand(nullptr);
                    m_band->Finish();
                    break;
                }
                // The surface's memory still holds the picture: show it again.
                if (!m_sdl->Update(nullptr)) SurfaceReplaced();
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED: SurfaceReplaced(); break;
            default: break;
        }
    }
    if (m_options.hack || m_screenWindow == kNoWindow) return;  // under xscreensaver the daemon owns input
    for (const InputMessage& m : TranslateInput(e)) m_windows.Post(m_screenWindow, m.message, m.w, m.l);
}

void DesktopBackend::PumpOnce() {
    if (m_signals.Requested()) EndOnRequest();
    if (m_video > 0 && (!m_sdl || m_sdl->InputWaiting())) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) HandleEvent(e);
    }
    HandleGoneWindows();
    m_windows.DispatchReady();
    ShowQueued();
}

void DesktopBackend::Wait(std::optional<std::int64_t> due) {
    ShowQueued();
    int timeout = -1;
    if (due) timeout = static_cast<int>(std::clamp<std::int64_t>(*due - NowMs(), 0, 1'000'000));
    if (timeout == 0) return;
    m_x->Flush();
    // A window's end read with a reply during the turn is already queued: the socket stays quiet.
    if (m_x->EventsQueued()) return;
    if (m_video > 0) {
        const int ms = timeout < 0 ? kLongestSdlWaitMs : std::min(timeout, kLongestSdlWaitMs);
        // SDL reads every source it has before it waits, which the turn of the loop just did: with
        // a window, wait on the connections themselves (fewer reads each tick).
        if (m_sdl && m_sdl->WaitForInput(ms, {m_x->Fd(), m_signals.WakeFd()})) {
            if (m_sdl->LastWaitRanOut()) m_x->WaitRanOut();
            return;
        }
        SDL_WaitEventTimeout(nullptr, ms);
        return;
    }
    pollfd fds[2] = {{m_x->Fd(), POLLIN, 0}, {m_signals.WakeFd(), POLLIN, 0}};
    if (poll(fds, m_signals.WakeFd() >= 0 ? 2 : 1, timeout) == 0) m_x->WaitRanOut();
}

int DesktopBackend::RunMessageLoop() {
    while (true) {
        PumpOnce();
        if (m_windows.QuitPosted()) break;
        WaitForNextTurn();
    }
    return m_windows.ExitCode();
}

// ---------------------------------------------------------------- cursor

void DesktopBackend::SetCursorHidden(bool hidden) {
    m_cursorHidden = hidden;
    if (m_video > 0 && !m_options.hack) SDL_ShowCursor(hidden ? SDL_DISABLE : SDL_ENABLE);
}

POINT DesktopBackend::GetCursorPos() {
    const POINT p = m_x->Pointer();
    return POINT{p.x - m_screenRect.left, p.y - m_screenRect.top};
}

void DesktopBackend::SetCursorPos(int x, int y) {
    if (StartVideo()) SDL_WarpMouseGlobal(x + m_screenRect.left, y + m_screenRect.top);
}

// ---------------------------------------------------------------- the user

int DesktopBackend::MessageBox(HWND, const std::string& text, const std::string& caption, UINT type) {
    const bool terminal = isatty(STDERR_FILENO) != 0;
    // Under xscreensaver nobody could answer a window: the daemon holds the screen and the input.
    const bool windowed = !m_options.hack && m_gtk.Available();
    if (terminal || !windowed) std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    if (!windowed) return DefaultAnswer(type);
    return m_gtk.MessageBox(text, caption, type, ScreenXWindow());
}

int DesktopBackend::RunModalDialog(const DialogTemplate& dlg, std::map<int, bool>& radios) {
    if (!m_gtk.Available()) {
        std::fprintf(stderr, "lumidrea: cannot show the dialog \"%s\": GTK does not start on this display\n",
                     dlg.caption.c_str());
        return IDCANCEL;
    }
    return m_gtk.RunDialog(dlg, radios);
}

int DesktopBackend::StayWithNotice(const std::string& why) {
    std::fprintf(stderr, "lumidrea: %s\n", why.c_str());
    std::fflush(stderr);
    // SDL lets go of the window (it never destroys one it did not make); ours to draw in now.
    m_queued.clear();
    m_band.reset();
    m_sdl.reset();
    m_x->ShowNotice(m_options.hackWindow, why);
    while (!m_signals.Requested()) {
        bool gone = false;
        for (XWindowId w : m_x->TakeGone()) gone = gone || w == m_options.hackWindow;
        if (gone) break;
        m_x->Flush();
        pollfd fds[2] = {{m_x->Fd(), POLLIN, 0}, {m_signals.WakeFd(), POLLIN, 0}};
        poll(fds, m_signals.WakeFd() >= 0 ? 2 : 1, -1);
    }
    m_ending = true;
    return 0;
}

void DesktopBackend::EndRun(int code, const std::string& why) {
    if (m_options.hack) {
        StayWithNotice(why);
        DesktopBackend::ExitProcess(0);
    }
    if (isatty(STDERR_FILENO)) std::fprintf(stderr, "lumidrea: %s\n", why.c_str());
    DesktopBackend::ExitProcess(code);
}

void DesktopBackend::ExitProcess(int code) {
    std::fflush(nullptr);
    _exit(code);
}

}  // namespace lumi
