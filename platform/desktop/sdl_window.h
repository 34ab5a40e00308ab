// One SDL window and its window surface, used as the screen: the saver's full-screen window, or
// a foreign window (xscreensaver's) that we draw into.
#pragma once
#include <SDL.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/pixels.h"
#include "platform/core/types.h"

struct _XDisplay;

namespace lumi {

// Our pixel format for an SDL surface format, when the engine and the drawing code can work in
// it: 16 bits with any channel masks, 24 bits as blue, green, red bytes, 32 bits as x, r, g, b.
std::optional<PixelFormat> DrawableFormat(const SDL_PixelFormat& format);

class SdlWindow {
public:
    // What the window is drawn with: SDL's window surface (a picture of the whole window, shared
    // with the server), or the caller's own drawing on the X window (no surface is made).
    enum class Drawing { Surface, Own };
    // A borderless, top-most window over `rect` of the desktop, hidden until Show.
    static std::unique_ptr<SdlWindow> CreateFullScreen(const RECT& rect, Drawing drawing, std::string& error);
    // Drawing into a window that belongs to someone else (named by its X11 id).
    static std::unique_ptr<SdlWindow> CreateFrom(unsigned long xWindow, Drawing drawing, std::string& error);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    Uint32 Id() const { return SDL_GetWindowID(m_window); }
    SDL_Window* Handle() const { return m_window; }
    unsigned long XWindow() const;

    // The window surface's pixels, empty when SDL has no surface here (an 8-bit screen) or its
    // format is not drawable. Valid until Refresh makes a new one.
    PixelBuffer& Pixels() { return m_pixels; }
    bool HasPixels() const { return !m_pixels.Empty(); }
    // Why there are no pixels (for the user).
    const std::string& SurfaceError() const { return m_surfaceError; }
    // Goes over to SDL's window surface (a window made for drawing of its own).
    void TakeSurface() { Wrap(); }
    // The window's size as SDL knows it (it follows the window's configure events).
    SIZE Size() const;
    // SDL's connection to the X server; null when the window is not on X.
    _XDisplay* XDisplay() const;

    // Takes the surface again after SDL dropped it. True when the picture is lost (a new size or
    // format, or no surface now); a surface made again as it was keeps its picture.
    bool Refresh();
    // Shows an area of the surface (null: all of it). False when SDL dropped the surface.
    bool Update(const RECT* area);
    // Shows several areas with one round trip to the server. False when SDL dropped the surface.
    bool Update(const std::vector<RECT>& areas);
    // Waits up to timeoutMs for SDL's X connection, or one of `others` (negative: none), to have
    // something to read, at once when SDL or Xlib already hold events. Unlike SDL's own wait it
    // does not read every source SDL has first: the loop has just done that. False when the
    // window is not on X (nothing waited): wait through SDL then.
    bool WaitForInput(int timeoutMs, std::initializer_list<int> others);
    // Whether the last WaitForInput ran out with every descriptor it watched silent throughout.
    bool LastWaitRanOut() const { return m_connectionQuiet; }
    // Whether SDL holds events, or its X connection has some to read: without, SDL's pump (which
    // asks the connection about several kinds of event in turn) has nothing to do. True when the
    // window is not on X. Right after a wait that ran out with nothing queued and nothing to read,
    // the connection is not read again: only SDL's own queue is asked.
    bool InputWaiting();
    void Show();

private:
    explicit SdlWindow(SDL_Window* w) : m_window(w) {}
    void Wrap();

    SDL_Window* m_window = nullptr;
    bool m_connectionQuiet = false;  // the last wait ran out, the connection silent throughout
    SDL_Surface* m_surface = nullptr;
    void* m_surfacePixels = nullptr;
    PixelBuffer m_pixels;
    std::string m_surfaceError;
    std::vector<SDL_Rect> m_rects;  // Update's, kept between calls
};

}  // namespace lumi
