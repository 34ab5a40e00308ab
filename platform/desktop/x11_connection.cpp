/*
 * Wraps an Xlib display connection and a process-wide error handler that sorts X errors. Errors on
 * the toolkit's display go to the toolkit's handler. BadWindow and BadDrawable ids are queued for
 * TakeGone. Other errors are counted, and printed unless a QuietErrors scope is open. Because Xlib
 * reports errors after the fact, callers compare the counter before and after an XSync to learn
 * whether a request failed. On this sit band-wise window reads (through shared memory when the
 * server allows), invisible-cursor child windows, virtual-root lookup, full-screen requests, a
 * wrapped text notice and watching windows until they end.
 */
#include "platform/desktop/x11_connection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace lumi {
namespace {
// The error handler is the process's, shared by every connection (SDL's, GTK's and ours).
std::vector<XWindowId> s_windowErrors;
// The handler a toolkit had installed before ReinstallErrorHandler, and the display whose errors
// go to it.
XErrorHandler s_toolkitHandler = nullptr;
Display* s_toolkitDisplay = nullptr;
// Depth of open QuietErrors scopes; while nonzero, errors are still counted but not printed.
int s_quiet = 0;
std::size_t s_otherErrors = 0;  // errors other than a window's end, counted to notice failed calls

int OnXError(Display* d, XErrorEvent* e) {
    // Errors on the toolkit's display are neither recorded nor counted here.
    if (s_toolkitDisplay && d == s_toolkitDisplay && s_toolkitHandler) return s_toolkitHandler(d, e);
    if (e->error_code == BadWindow || e->error_code == BadDrawable) {
        // A window that went away: its owner's end, not ours. The loop decides what it means.
        s_windowErrors.push_back(e->resourceid);
        return 0;
    }
    ++s_otherErrors;
    if (s_quiet == 0) {
        char text[160];
        XGetErrorText(d, e->error_code, text, sizeof text);
        std::fprintf(stderr, "lumidrea: X error: %s (request %d.%d)\n", text, e->request_code, e->minor_code);
    }
    return 0;
}

// The display connection broke (the X server ended or was cut off). Nothing can be drawn or
// closed any more, and running clean-up that talks to the server could hang: say so and end.
int OnXServerLost(Display* d) {
    const char* name = d ? DisplayString(d) : nullptr;
    std::fprintf(stderr, "lumidrea: lost the connection to the X server %s; ending\n", name ? name : "");
    std::fflush(stderr);
    // _exit skips atexit work and static destructors, which could send requests to the dead
    // server; Xlib would end the process anyway if this handler returned.
    _exit(1);
}

// Errors expected from a call (reading a window that may be unviewable) are not reported.
struct QuietErrors {
    Display* d;
    explicit QuietErrors(Display* display) : d(display) { ++s_quiet; }
    ~QuietErrors() {
        // XSync waits until the server has answered every request so far, so errors from calls
        // inside the scope arrive while s_quiet is still raised.
        XSync(d, False);
        --s_quiet;
    }
};

// A channel of the server's pixel, widened as every other channel is (X11 pixels have 32 bits at most).
std::uint8_t Channel(unsigned long pixel, unsigned long mask) {
    return ExpandChannel(static_cast<std::uint32_t>(pixel), static_cast<std::uint32_t>(mask));
}
// Copies `rows` rows of `image` into `dest` from row `top`, converting the pixels to dest's format.
void CopyImageRows(XImage* image, PixelBuffer& dest, int top, int width, int rows) {
    const PixelFormat& f = dest.Format();
    // Rows are copied byte for byte only when the image is little-endian with dest's pixel size
    // and channel masks, and dest is not 8-bit. Otherwise each pixel goes through XGetPixel and
    // dest's MapRgb, which is far slower.
    const bool sameLayout = image->byte_order == LSBFirst && image->bits_per_pixel == f.BytesPerPixel() * 8 &&
                            f.bits != 8 && image->red_mask == f.redMask && image->green_mask == f.greenMask &&
                            image->blue_mask == f.blueMask;
    if (sameLayout) {
        const std::size_t rowBytes = static_cast<std::size_t>(width) * f.BytesPerPixel();
        for (int y = 0; y < rows; ++y)
            std::memcpy(dest.Row(top + y), image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line,
                        rowBytes);
        return;
    }
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            dest.SetPixel(x, top + y, dest.MapRgb(Rgb{Channel(p, image->red_mask), Channel(p, image->green_mask),
                                                      Channel(p, image->blue_mask)}));
        }
}

// An image of `width` x `height` in memory shared with the server, for reading a window's rows
// without their bytes going through the socket. Nothing when the server cannot share memory
// with us (a remote display).
XImage* CreateSharedImage(Display* display, XWindowId w, int width, int height, XShmSegmentInfo& shm) {
    if (!XShmQueryExtension(display)) return nullptr;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display, w, &a)) return nullptr;
    XImage* image = XShmCreateImage(display, a.visual, static_cast<unsigned>(a.depth), ZPixmap, nullptr, &shm,
                                    static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image) return nullptr;
    // Sized from the image's own bytes_per_line and height, which Xlib chose for the window's
    // visual.
    shm.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * image->height, IPC_CREAT | 0600);
    if (shm.shmid < 0) {
        XDestroyImage(image);
        return nullptr;
    }
    shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
    shmctl(shm.shmid, IPC_RMID, nullptr);  // gone once both sides let go
    shm.readOnly = False;
    // A true XShmAttach only means the request was queued; a refusal (e.g. a server that cannot
    // reach the segment) comes back as an error, seen by the counter after the XSync below.
    const std::size_t errorsBefore = s_otherErrors;
    if (shm.shmaddr == reinterpret_cast<char*>(-1) || !XShmAttach(display, &shm)) {
        if (shm.shmaddr != reinterpret_cast<char*>(-1)) shmdt(shm.shmaddr);
        image->data = nullptr;
        XDestroyImage(image);
        shm.shmid = -1;
        return nullptr;
    }
    XSync(display, False);
    // The server is told to detach and synced before shmdt, so it no longer uses the segment when
    // it is unmapped here.
    if (s_otherErrors != errorsBefore) {
        XShmDetach(display, &shm);
        XSync(display, False);
        shmdt(shm.shmaddr);
        image->data = nullptr;
        XDestroyImage(image);
        shm.shmid = -1;
        return nullptr;
    }
    return image;
}

// The server detaches first and XSync waits for it before our shmdt. data is cleared so
// XDestroyImage does not free the shared memory as if it were heap.
void DestroySharedImage(Display* display, XImage* image, XShmSegmentInfo& shm) {
    XShmDetach(display, &shm);
    XSync(display, False);
    image->data = nullptr;
    shmdt(shm.shmaddr);
    XDestroyImage(image);
}
}  // namespace

std::unique_ptr<X11Connection> X11Connection::Open() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return nullptr;
    // Installed before any request is made, so even the first errors go through OnXError.
    XSetErrorHandler(OnXError);
    InstallServerLostHandler();
    return std::unique_ptr<X11Connection>(new X11Connection(d));
}

X11Connection::X11Connection(Display* d) : m_display(d) {}

X11Connection::~X11Connection() {
    if (m_invisibleCursor) XFreeCursor(m_display, m_invisibleCursor);
    XCloseDisplay(m_display);
}

// XSetErrorHandler returns the handler it replaces. When a toolkit set its own after ours, that
// one is kept and gets errors for toolkitDisplay; if ours was still set, the earlier saved handler
// stays.
void X11Connection::ReinstallErrorHandler(Display* toolkitDisplay) {
    XErrorHandler previous = XSetErrorHandler(OnXError);
    if (previous != OnXError) s_toolkitHandler = previous;
    s_toolkitDisplay = toolkitDisplay;
    InstallServerLostHandler();
}

void X11Connection::InstallServerLostHandler() { XSetIOErrorHandler(OnXServerLost); }

// True only when the call raised no error of any kind, window errors included. The quiet scope
// closes, syncing, before the counters are compared, so late errors count too. Errors on the
// toolkit's display go to its handler and are not seen here.
bool X11Connection::CallWithoutError(Display* display, const std::function<void()>& call) {
    const std::size_t errorsBefore = s_otherErrors;
    const std::size_t windowErrorsBefore = s_windowErrors.size();
    {
        QuietErrors quiet(display);
        call();
    }
    return s_otherErrors == errorsBefore && s_windowErrors.size() == windowErrorsBefore;
}

XWindowId X11Connection::Root() const { return DefaultRootWindow(m_display); }

int X11Connection::ScreenDepth() const { return DefaultDepth(m_display, DefaultScreen(m_display)); }

// Looks among the root's children for a window carrying __SWM_VROOT and returns the window it
// names; the first match wins, and the real root is returned when none has it.
XWindowId X11Connection::VirtualRoot() {
    const Window root = Root();
    const Atom vroot = XInternAtom(m_display, "__SWM_VROOT", False);
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    XWindowId found = root;
    if (XQueryTree(m_display, root, &rootReturn, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && found == root; ++i) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            // The scope syncs after each read, so a child that vanished since XQueryTree yields
            // its error inside the scope, unprinted.
            QuietErrors quiet(m_display);
            if (XGetWindowProperty(m_display, children[i], vroot, 0, 1, False, XA_WINDOW, &type, &format, &items,
                                   &after, &data) == Success &&
                type == XA_WINDOW && items == 1 && data) {
                found = *reinterpret_cast<Window*>(data);
            }
            if (data) XFree(data);
        }
        if (children) XFree(children);
    }
    return found;
}

std::optional<RECT> X11Connection::WindowRect(XWindowId w) {
    QuietErrors quiet(m_display);
    XWindowAttributes a{};
    if (!XGetWindowAttributes(m_display, w, &a)) return std::nullopt;
    int x = 0, y = 0;
    Window child = 0;
    // Translating (0,0) into root coordinates gives the window's screen origin even inside a
    // frame; the size comes from the attributes.
    if (!XTranslateCoordinates(m_display, w, Root(), 0, 0, &x, &y, &child)) return std::nullopt;
    return RECT{x, y, x + a.width, y + a.height};
}

POINT X11Connection::Pointer() {
    Window rootReturn = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    XQueryPointer(m_display, Root(), &rootReturn, &child, &rx, &ry, &wx, &wy, &mask);
    return POINT{rx, ry};
}

bool X11Connection::ReadPicture(XWindowId w, const RECT& area, PixelBuffer& dest, std::size_t bandBytes) {
    // Only the overlap of area and dest is read; false when it is empty.
    const int width = std::min(area.Width(), dest.Width());
    const int height = std::min(area.Height(), dest.Height());
    if (width <= 0 || height <= 0) return false;
    // A band of rows at a time: beside `dest` only the band is held, not a second whole picture.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    // Band height from the byte budget at 4 bytes per pixel: width 1920 gives rowBytes 7680, and
    // bandBytes 1048576 gives 136 rows per band, clamped to at least 1 and at most height.
    const int bandRows = static_cast<int>(std::clamp<std::size_t>(bandBytes / rowBytes, 1, static_cast<std::size_t>(height)));
    XShmSegmentInfo shm{};
    shm.shmid = -1;
    XImage* shared = nullptr;
    {
        QuietErrors quiet(m_display);
        // A failed attach is not printed; shared stays null and every band is read with XGetImage.
        shared = CreateSharedImage(m_display, w, width, bandRows, shm);
    }
    bool read = true;
    for (int top = 0; read && top < height; top += bandRows) {
        const int rows = std::min(bandRows, height - top);
        XImage* image = nullptr;
        {
            QuietErrors quiet(m_display);
            if (shared) {
                shared->height = rows;  // the last band may be shorter; the segment holds the longest
                const std::size_t errorsBefore = s_otherErrors;
                // The counter check also catches an error reported for the request; either failure
                // falls back to XGetImage for this band.
                if (XShmGetImage(m_display, w, shared, area.left, area.top + top, AllPlanes) &&
                    s_otherErrors == errorsBefore)
                    image = shared;
            }
            if (!image)
                image = XGetImage(m_display, w, area.left, area.top + top, static_cast<unsigned>(width),
                                  static_cast<unsigned>(rows), AllPlanes, ZPixmap);
        }
        read = image != nullptr;
        if (!read) break;
        // The shared image is overwritten by the next band, so its rows are copied into dest now.
        CopyImageRows(image, dest, top, width, rows);
        if (image != shared) XDestroyImage(image);
    }
    if (shared) {
        shared->height = bandRows;
        DestroySharedImage(m_display, shared, shm);
    }
    return read;
}


std::optional<XWindowId> X11Connection::MakeChild(XWindowId parent, const RECT& rect) {
    // Made once per connection from a 1x1 bitmap with its bit clear, so the mask hides every
    // pixel; freed in the destructor.
    if (!m_invisibleCursor) {
        const char empty[1] = {0};
        const Pixmap blank = XCreateBitmapFromData(m_display, Root(), empty, 1, 1);
        XColor black{};
        m_invisibleCursor = XCreatePixmapCursor(m_display, blank, blank, &black, &black, 0, 0);
        XFreePixmap(m_display, blank);
    }
    // A parent that is gone shows up, after the XSync below, as its id in s_windowErrors. Only
    // entries added since errorsBefore are searched, and they stay for TakeGone.
    const std::size_t errorsBefore = s_windowErrors.size();
    XSetWindowAttributes a{};
    a.background_pixmap = None;  // nothing is erased: the host's pixels stay
    a.cursor = m_invisibleCursor;
    const Window child = XCreateWindow(m_display, parent, rect.left, rect.top,
                                       static_cast<unsigned>(std::max(1, rect.Width())),
                                       static_cast<unsigned>(std::max(1, rect.Height())), 0, CopyFromParent,
                                       InputOutput, CopyFromParent, CWBackPixmap | CWCursor, &a);
    XMapWindow(m_display, child);
    XSync(m_display, False);
    if (std::find(s_windowErrors.begin() + static_cast<std::ptrdiff_t>(errorsBefore), s_windowErrors.end(), parent) !=
        s_windowErrors.end())
        return std::nullopt;
    return child;
}

void X11Connection::DestroyWindow(XWindowId w) {
    QuietErrors quiet(m_display);
    XDestroyWindow(m_display, w);
}

void X11Connection::AskFullScreen(XWindowId w) {
    const Atom state = XInternAtom(m_display, "_NET_WM_STATE", False);
    const Atom fullScreen = XInternAtom(m_display, "_NET_WM_STATE_FULLSCREEN", False);
    // PropModeAppend adds the state to any already set instead of replacing them. Under EWMH,
    // setting the property directly counts only before the window is mapped.
    XChangeProperty(m_display, w, state, XA_ATOM, 32, PropModeAppend, reinterpret_cast<const unsigned char*>(&fullScreen),
                    1);
    XSync(m_display, False);
}

void X11Connection::Watch(XWindowId w, bool selectEvents) {
    // Each window is listed once. Without selectEvents, its end is noticed only through a
    // BadWindow or BadDrawable error.
    if (std::find(m_watched.begin(), m_watched.end(), w) == m_watched.end()) m_watched.push_back(w);
    if (selectEvents) {
        // StructureNotifyMask brings DestroyNotify. The XSync makes a window that is already gone
        // report its error now.
        XSelectInput(m_display, w, StructureNotifyMask);
        XSync(m_display, False);
    }
}

void X11Connection::ShowNotice(XWindowId w, const std::string& text) {
    m_noticeWindow = w;
    m_notice = text;
    {
        QuietErrors quiet(m_display);
        // XSelectInput replaces this connection's mask for the window, so StructureNotify is kept
        // alongside Expose, which lets TakeGone redraw the notice.
        XSelectInput(m_display, w, StructureNotifyMask | ExposureMask);
        XSetWindowBackground(m_display, w, BlackPixel(m_display, DefaultScreen(m_display)));
    }
    DrawNotice();
}

void X11Connection::DrawNotice() {
    if (!m_noticeWindow) return;
    QuietErrors quiet(m_display);
    XWindowAttributes a{};
    if (!XGetWindowAttributes(m_display, m_noticeWindow, &a)) return;
    XClearWindow(m_display, m_noticeWindow);
    const int screen = DefaultScreen(m_display);
    GC gc = XCreateGC(m_display, m_noticeWindow, 0, nullptr);
    XSetForeground(m_display, gc, WhitePixel(m_display, screen));
    // The server's default font, which every X server has.
    XFontStruct* font = XQueryFont(m_display, XGContextFromGC(gc));
    const auto widthOf = [&](const std::string& t) {
        return font ? XTextWidth(font, t.c_str(), static_cast<int>(t.size())) : static_cast<int>(t.size()) * 6;
    };
    const int lineHeight = font ? font->ascent + font->descent : 13;
    const int margin = 8;
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    // Words are split at single spaces, and each is added to the line while the line fits the
    // width less both margins (e.g. 200 wide leaves 184). A word that alone is too long stays on a
    // line of its own.
    while (at < m_notice.size()) {
        std::size_t end = m_notice.find(' ', at);
        if (end == std::string::npos) end = m_notice.size();
        const std::string word = m_notice.substr(at, end - at);
        const std::string longer = line.empty() ? word : line + " " + word;
        if (!line.empty() && widthOf(longer) > a.width - 2 * margin) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
        at = end + 1;
    }
    if (!line.empty()) lines.push_back(line);
    // Centres the block of lines vertically; the ascent is added because XDrawString's y is the
    // baseline.
    int y = (a.height - static_cast<int>(lines.size()) * lineHeight) / 2 + (font ? font->ascent : 10);
    for (const std::string& l : lines) {
        const int x = std::max(margin, (a.width - widthOf(l)) / 2);
        XDrawString(m_display, m_noticeWindow, gc, x, y, l.c_str(), static_cast<int>(l.size()));
        y += lineHeight;
    }
    // With null names XFreeFontInfo frees only the structure XQueryFont returned.
    if (font) XFreeFontInfo(nullptr, font, 1);
    XFreeGC(m_display, gc);
    XFlush(m_display);
}

std::vector<XWindowId> X11Connection::TakeGone() {
    std::vector<XWindowId> gone;
    const auto note = [&](XWindowId w) {
        auto it = std::find(m_watched.begin(), m_watched.end(), w);
        if (it == m_watched.end()) return;
        m_watched.erase(it);
        gone.push_back(w);
    };
    // When m_quiet was set, only events Xlib already holds are taken, without reading the socket;
    // the flag is cleared so the next call reads again.
    const bool read = !std::exchange(m_quiet, false);
    while (read ? XPending(m_display) : XEventsQueued(m_display, QueuedAlready)) {
        XEvent e;
        XNextEvent(m_display, &e);
        if (e.type == DestroyNotify) note(e.xdestroywindow.window);
        // count 0 marks the last Expose of a series, so the notice is drawn once per series.
        if (e.type == Expose && e.xexpose.window == m_noticeWindow && e.xexpose.count == 0) DrawNotice();
    }
    // Window errors add watched windows that ended without a DestroyNotify here; ids of unwatched
    // windows are dropped as the list is cleared.
    for (XWindowId w : s_windowErrors) note(w);
    s_windowErrors.clear();
    return gone;
}

int X11Connection::Fd() const { return ConnectionNumber(m_display); }

void X11Connection::Flush() { SendUnsent(m_display); }

bool X11Connection::EventsQueued() { return XEventsQueued(m_display, QueuedAlready) > 0; }

}  // namespace lumi
