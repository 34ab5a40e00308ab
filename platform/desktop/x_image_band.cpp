/*
 * Sends pictures to one X window through a fixed band of memory cut into pieces one after another.
 * Create reads the window's visual and makes a one-pixel XImage only to learn its format. The band
 * is a shared memory segment when the server attaches one, else local memory. Take hands out the
 * next piece, Put points the XImage at it and queues the put, and Finish flushes. m_unread keeps
 * shared pieces by request number, so Take waits only when it would reuse bytes the server may
 * still be reading.
 */
#include "platform/desktop/x_image_band.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <optional>

#include "platform/desktop/x11_connection.h"

namespace lumi {
namespace {
// Pieces start on a cache line in the band.
constexpr std::size_t kPieceAlign = 64;

// 16 bits accept any three masks, while 24 and 32 bits are accepted only with red, green and blue
// each filling one whole byte, red highest; anything else gives nothing, and Create then fails.
std::optional<PixelFormat> FormatOf(const XImage& image) {
    const auto r = static_cast<std::uint32_t>(image.red_mask), g = static_cast<std::uint32_t>(image.green_mask),
               b = static_cast<std::uint32_t>(image.blue_mask);
    // Our pixels are stored low byte first.
    if (image.byte_order != LSBFirst || image.format != ZPixmap || !r || !g || !b) return std::nullopt;
    const bool bytes = r == 0xFF0000 && g == 0x00FF00 && b == 0x0000FF;
    switch (image.bits_per_pixel) {
        case 16: return PixelFormat{16, r, g, b};
        case 24: return bytes ? std::optional(PixelFormat::Bgr24()) : std::nullopt;
        case 32: return bytes ? std::optional(PixelFormat::Xrgb32()) : std::nullopt;
        default: return std::nullopt;
    }
}
}  // namespace

struct XImageBand::Segment {
    XShmSegmentInfo info{};
};

std::unique_ptr<XImageBand> XImageBand::Create(Display* display, unsigned long window, std::size_t capacity) {
    if (!display || !window || capacity == 0) return nullptr;
    XWindowAttributes a{};
    // A window already gone yields nothing here instead of an error on stderr.
    if (!X11Connection::CallWithoutError(display, [&] { XGetWindowAttributes(display, window, &a); }) || !a.visual)
        return nullptr;
    if (a.visual->c_class != TrueColor && a.visual->c_class != DirectColor) return nullptr;

    std::unique_ptr<XImageBand> band(new XImageBand);
    band->m_display = display;
    band->m_window = window;
    band->m_capacity = capacity;
    auto segment = std::make_unique<Segment>();
    segment->info.shmid = -1;
    XImage* image = nullptr;
    if (XShmQueryExtension(display)) {
        // A one-by-one image that only carries the visual's format; Put sets its size and data for
        // each piece.
        image = XShmCreateImage(display, a.visual, static_cast<unsigned>(a.depth), ZPixmap, nullptr, &segment->info, 1, 1);
        if (image) {
            segment->info.shmid = shmget(IPC_PRIVATE, capacity, IPC_CREAT | 0600);
            void* at = segment->info.shmid >= 0 ? shmat(segment->info.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
            if (segment->info.shmid >= 0) shmctl(segment->info.shmid, IPC_RMID, nullptr);  // gone once both let go
            bool attached = false;
            if (at != reinterpret_cast<void*>(-1)) {
                segment->info.shmaddr = static_cast<char*>(at);
                segment->info.readOnly = True;
                // A server elsewhere (a remote display) refuses the segment with an error.
                attached = X11Connection::CallWithoutError(display, [&] { XShmAttach(display, &segment->info); });
                // The segment is then ours alone, so detaching it frees it, and the band falls
                // back to local memory below.
                if (!attached) shmdt(at);
            }
            if (attached) {
                band->m_segment = std::move(segment);
                band->m_bits = reinterpret_cast<std::uint8_t*>(band->m_segment->info.shmaddr);
                band->m_shared = true;
            } else {
                XDestroyImage(image);
                image = nullptr;
            }
        }
    }
    if (!image) {
        // Rows padded to 32 bits, with bytes_per_line left for Xlib to work out; the data pointer
        // stays null until Put.
        image = XCreateImage(display, a.visual, static_cast<unsigned>(a.depth), ZPixmap, 0, nullptr, 1, 1, 32, 0);
        if (!image) return nullptr;
        band->m_local = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);  // pages used only as needed
        band->m_bits = band->m_local.get();
    }
    band->m_image = image;
    const std::optional<PixelFormat> format = FormatOf(*image);
    if (!format) return nullptr;
    band->m_format = *format;
    band->m_bitsPerPixel = image->bits_per_pixel;
    // A zero pad would divide by zero in StrideOf, so 32 is taken instead.
    band->m_pad = image->bitmap_pad > 0 ? image->bitmap_pad : 32;
    XGCValues values{};
    values.graphics_exposures = False;
    band->m_gc = XCreateGC(display, window, GCGraphicsExposures, &values);
    return band;
}

XImageBand::~XImageBand() {
    if (m_segment) {
        // The server may still be reading: it lets go of the segment first.
        XShmDetach(m_display, &m_segment->info);
        // XSync makes the server carry out the detach before our own mapping goes.
        XSync(m_display, False);
        shmdt(m_segment->info.shmaddr);
    }
    if (m_image) {
        // The pixels belong to the segment or to m_local, so XDestroyImage must not free them.
        m_image->data = nullptr;
        XDestroyImage(m_image);
    }
    if (m_gc) XFreeGC(m_display, m_gc);
}

namespace {
// Bytes per row, with the row's bits rounded up to a multiple of pad: width 101 at 24 bits with
// pad 32 gives 2424 bits, rounded to 2432, so 304 bytes.
std::size_t StrideOf(int width, int bitsPerPixel, int pad) {
    const std::size_t bits = static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerPixel);
    const auto p = static_cast<std::size_t>(pad);
    return (bits + p - 1) / p * p / 8;
}
}  // namespace

int XImageBand::RowsFor(int width) const {
    const std::size_t stride = StrideOf(std::max(width, 1), m_bitsPerPixel, m_pad);
    // With a capacity of 1048576 bytes and width 1024 at 32 bits, the stride is 4096, so 256 rows;
    // a row wider than the band still gets one.
    return static_cast<int>(std::max<std::size_t>(1, m_capacity / stride));
}

PixelBuffer XImageBand::Take(int width, int height) {
    const std::size_t stride = StrideOf(width, m_bitsPerPixel, m_pad);
    height = std::min(height, RowsFor(width));
    const std::size_t bytes = stride * static_cast<std::size_t>(height);
    // A piece starts at the next multiple of 64 after the last one: m_used 100 gives start 128.
    std::size_t start = (m_used + kPieceAlign - 1) / kPieceAlign * kPieceAlign;
    if (start + bytes > m_capacity) start = 0;  // round to the band's start
    // Local pieces are never recorded, since XPutImage copies them before returning; only shared
    // pieces can make this wait.
    UntilReadBetween(start, start + bytes);
    m_piece = m_bits + start;
    m_used = start + bytes;
    m_pieceWidth = width;
    m_pieceHeight = height;
    return PixelBuffer::Wrap(m_piece, width, height, static_cast<int>(stride), m_format);
}

void XImageBand::UntilReadBetween(std::size_t begin, std::size_t end) {
    // The server handles a connection's requests in order: what it answered last tells how far
    // it has read, with no question asked.
    const unsigned long handled = LastKnownRequestProcessed(m_display);
    while (!m_unread.empty() && m_unread.front().request <= handled) m_unread.pop_front();
    for (const Unread& u : m_unread) {
        if (u.begin < end && begin < u.end) {
            // One overlap makes it wait for everything: after XSync every queued request has been
            // handled, so the whole list is cleared.
            XSync(m_display, False);
            m_unread.clear();
            return;
        }
    }
}

void XImageBand::Put(int x, int y) {
    if (!m_piece || m_pieceWidth <= 0 || m_pieceHeight <= 0) return;
    m_image->width = m_pieceWidth;
    m_image->height = m_pieceHeight;
    m_image->bytes_per_line = static_cast<int>(StrideOf(m_pieceWidth, m_bitsPerPixel, m_pad));
    m_image->data = reinterpret_cast<char*>(m_piece);
    const auto w = static_cast<unsigned>(m_pieceWidth), h = static_cast<unsigned>(m_pieceHeight);
    if (m_shared) {
        XShmPutImage(m_display, m_window, m_gc, m_image, 0, 0, x, y, w, h, False);
        const auto begin = static_cast<std::size_t>(m_piece - m_bits);
        // XNextRequest minus one is the number Xlib gave the XShmPutImage just queued;
        // UntilReadBetween compares it with the last processed request.
        m_unread.push_back(Unread{begin, begin + static_cast<std::size_t>(m_image->bytes_per_line) * m_pieceHeight,
                                  XNextRequest(m_display) - 1});
    } else {
        XPutImage(m_display, m_window, m_gc, m_image, 0, 0, x, y, w, h);  // copied out before it returns
    }
    // A second Put without a new Take then does nothing.
    m_image->data = nullptr;
    m_piece = nullptr;
    m_pending = true;
}

void XImageBand::Fill(const RECT& area, std::uint32_t pixel) {
    if (area.right <= area.left || area.bottom <= area.top) return;
    XSetForeground(m_display, m_gc, pixel);
    XFillRectangle(m_display, m_window, m_gc, area.left, area.top, static_cast<unsigned>(area.Width()),
                   static_cast<unsigned>(area.Height()));
    m_pending = true;
}

void XImageBand::Finish() {
    m_piece = nullptr;
    if (!m_pending) return;
    m_pending = false;
    // Only a flush: shared pieces stay in m_unread until a later Take learns they were read.
    XFlush(m_display);
}

}  // namespace lumi
