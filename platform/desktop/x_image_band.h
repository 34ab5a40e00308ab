// A small image, reused, through which pictures reach an X window piece by piece, so that no
// picture the size of the window is held: shared memory with the server when it offers it
// (XShmPutImage), else the pixels sent through the connection (XPutImage, e.g. a remote display).
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "platform/core/pixels.h"
#include "platform/core/types.h"

struct _XDisplay;
struct _XImage;
struct _XGC;

namespace lumi {

class XImageBand {
public:
    // A band of `capacity` bytes for `window` on `display`, in the window's pixel format. Nothing
    // when the window cannot be read or its format is not one we draw in (see PixelFormat).
    static std::unique_ptr<XImageBand> Create(_XDisplay* display, unsigned long window, std::size_t capacity);
    ~XImageBand();
    XImageBand(const XImageBand&) = delete;
    XImageBand& operator=(const XImageBand&) = delete;

    const PixelFormat& Format() const { return m_format; }
    bool Shared() const { return m_shared; }

    // The most rows of `width` pixels one piece can have (at least 1).
    int RowsFor(int width) const;
    // A piece of `width` x `height` pixels to draw in (height at most RowsFor(width)), valid
    // until the next Take or Finish. Pieces follow one another round the band, across Finish
    // calls; before one is handed out over memory put earlier and not yet known to have been
    // read by the server, it waits for the server to have read it (one round trip).
    PixelBuffer Take(int width, int height);
    // Puts the piece last taken on the window with its top-left pixel at (x, y).
    void Put(int x, int y);
    // Fills `area` of the window with a pixel value of Format().
    void Fill(const RECT& area, std::uint32_t pixel);
    // Sends everything put or filled. Nothing is waited for: the server reads the pieces in
    // its own time, and Take does not write over one it may not have read yet.
    void Finish();

private:
    XImageBand() = default;
    // Waits, if need be, until the server has read every piece that lies in [begin, end).
    void UntilReadBetween(std::size_t begin, std::size_t end);

    _XDisplay* m_display = nullptr;
    unsigned long m_window = 0;
    _XGC* m_gc = nullptr;
    _XImage* m_image = nullptr;  // the band's format; its size is set for each piece
    struct Segment;
    std::unique_ptr<Segment> m_segment;  // the shared memory, when shared
    std::unique_ptr<std::uint8_t[]> m_local;  // the band otherwise
    std::uint8_t* m_bits = nullptr;
    std::size_t m_capacity = 0;
    std::size_t m_used = 0;  // where the next piece starts
    // Pieces put through shared memory that the server may not have read yet, oldest first:
    // their bytes in the band and the number of the request that puts them.
    struct Unread {
        std::size_t begin, end;
        unsigned long request;
    };
    std::deque<Unread> m_unread;
    bool m_shared = false;
    bool m_pending = false;  // something was put since the last Finish
    PixelFormat m_format;
    int m_bitsPerPixel = 0;
    int m_pad = 32;  // each row's bits are a multiple of this
    int m_pieceWidth = 0, m_pieceHeight = 0;
    std::uint8_t* m_piece = nullptr;
};

}  // namespace lumi
