#include "platform/desktop/sdl_window.h"

#include <SDL_syswm.h>
#include <poll.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/desktop/x11_connection.h"

namespace lumi {

std::optional<PixelFormat> DrawableFormat(const SDL_PixelFormat& f) {
    switch (f.BytesPerPixel) {
        case 2:
            if (f.Rmask && f.Gmask && f.Bmask) return PixelFormat{16, f.Rmask, f.Gmask, f.Bmask};
            return std::nullopt;
        case 3:
            if (f.format == SDL_PIXELFORMAT_BGR24) return PixelFormat::Bgr24();
            return std::nullopt;
        case 4:
            if (f.Rmask == 0xFF0000 && f.Gmask == 0x00FF00 && f.Bmask == 0x0000FF) return PixelFormat::Xrgb32();
            return std::nullopt;
        default: return std::nullopt;
    }
}

std::unique_ptr<SdlWindow> SdlWindow::CreateFullScreen(const RECT& rect, Drawing drawing, std::string& error) {
    // Not SDL's full-screen flag: showing such a window waits up to 100 ms for a window manager's
    // answer. The backend asks for full screen itself before the window maps.
    SDL_Window* w = SDL_CreateWindow("", rect.left, rect.top, rect.Width(), rect.Height(),
                                     SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_HIDDEN);
    if (!w) {
        error = SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<SdlWindow> made(new SdlWindow(w));
    if (drawing == Drawing::Surface) made->Wrap();
    return made;
}

std::unique_ptr<SdlWindow> SdlWindow::CreateFrom(unsigned long xWindow, Drawing drawing, std::string& error) {
    SDL_Window* w = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(xWindow)));
    if (!w) {
        error = SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<SdlWindow> made(new SdlWindow(w));
    if (drawing == Drawing::Surface) made->Wrap();
    return made;
}

SdlWindow::~SdlWindow() { SDL_DestroyWindow(m_window); }

unsigned long SdlWindow::XWindow() const {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(m_window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return static_cast<unsigned long>(info.info.x11.window);
}

SIZE SdlWindow::Size() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    return SIZE{w, h};
}

void SdlWindow::Wrap() {
    m_surface = SDL_GetWindowSurface(m_window);
    m_surfacePixels = m_surface ? m_surface->pixels : nullptr;
    m_pixels = PixelBuffer();
    if (!m_surface) {
        m_surfaceError = SDL_GetError();
        return;
    }
    const std::optional<PixelFormat> format = DrawableFormat(*m_surface->format);
    if (!format) {
        m_surfaceError = std::string("no drawing in the pixel format ") + SDL_GetPixelFormatName(m_surface->format->format);
        return;
    }
    m_surfaceError.clear();
    // Window surfaces need no lock: their memory is always there.
    m_pixels = PixelBuffer::Wrap(static_cast<std::uint8_t*>(m_surface->pixels), m_surface->w, m_surface->h,
                                 m_surface->pitch, *format);
}

bool SdlWindow::Refresh() {
    // SDL frees the old surface when it makes the new one: keep its picture for a new surface of
    // the same size and format (going full screen re-makes the surface at the size it had).
    const int beforeW = m_pixels.Width(), beforeH = m_pixels.Height(), beforePitch = m_pixels.Pitch();
    const PixelFormat beforeFormat = m_pixels.Format();
    std::vector<std::uint8_t> picture;
    if (!m_pixels.Empty())
        picture.assign(m_pixels.Bits(), m_pixels.Bits() + static_cast<std::size_t>(beforePitch) * beforeH);
    Wrap();
    if (m_pixels.Empty()) return !picture.empty();
    if (picture.empty() || m_pixels.Width() != beforeW || m_pixels.Height() != beforeH ||
        !(m_pixels.Format() == beforeFormat))
        return true;
    const std::size_t rowBytes = static_cast<std::size_t>(beforeW) * beforeFormat.BytesPerPixel();
    for (int y = 0; y < beforeH; ++y)
        std::memcpy(m_pixels.Row(y), picture.data() + static_cast<std::size_t>(y) * beforePitch, rowBytes);
    return false;
}

bool SdlWindow::Update(const RECT* area) {
    if (!m_surface) return true;
    if (!area) {
        const SDL_Rect r{0, 0, m_surface->w, m_surface->h};
        return SDL_UpdateWindowSurfaceRects(m_window, &r, 1) == 0;
    }
    return Update(std::vector<RECT>{*area});
}

bool SdlWindow::Update(const std::vector<RECT>& areas) {
    if (!m_surface) return true;
    std::vector<SDL_Rect>& rects = m_rects;
    rects.clear();
    for (const RECT& area : areas) {
        const int left = std::max(0, area.left), top = std::max(0, area.top);
        const int right = std::min(m_surface->w, area.right), bottom = std::min(m_surface->h, area.bottom);
        if (right > left && bottom > top) rects.push_back(SDL_Rect{left, top, right - left, bottom - top});
    }
    // SDL sends every rectangle and then waits once for the server to have read them all.
    return rects.empty() || SDL_UpdateWindowSurfaceRects(m_window, rects.data(), static_cast<int>(rects.size())) == 0;
}

_XDisplay* SdlWindow::XDisplay() const {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(m_window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return info.info.x11.display;
}

bool SdlWindow::InputWaiting() {
    Display* display = XDisplay();
    if (!display) return true;
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
    // Nothing can have come since the wait found the queues empty and the socket silent (what
    // comes now wakes the next wait at once); reading the socket again would cost a system call.
    if (m_connectionQuiet) {
        m_connectionQuiet = false;
        return false;
    }
    // Events read with a reply wait in the client's queues, not on the socket.
    return XEventsQueued(display, QueuedAfterReading) > 0;
}

bool SdlWindow::WaitForInput(int timeoutMs, std::initializer_list<int> others) {
    m_connectionQuiet = false;
    Display* display = XDisplay();
    if (!display) return false;
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
    SendUnsent(display);
    // Events read with a reply wait in the client's queue, where a poll of the socket does not
    // see them; what has come since, the poll sees.
    if (XEventsQueued(display, QueuedAlready) > 0) return true;
    pollfd fds[4] = {{ConnectionNumber(display), POLLIN, 0}};
    nfds_t count = 1;
    for (int fd : others)
        if (fd >= 0 && count < 4) fds[count++] = pollfd{fd, POLLIN, 0};
    m_connectionQuiet = poll(fds, count, timeoutMs) == 0;
    return true;
}

void SdlWindow::Show() {
    SDL_ShowWindow(m_window);
    SDL_RaiseWindow(m_window);
}

}  // namespace lumi
