/*
 * Draws into pixel buffers through GDI-style device contexts. A window DC targets the platform
 * screen, offset by the window's origin and clipped to the screen. A memory DC targets whatever
 * bitmap is selected into it. Fills and copies clip to m_clip, write pixels, then report the
 * changed screen area through Touched, and an UpdateBatch can gather those areas into one update.
 * Palettes are realised into an 8-bit target's palette, leaving the ten static entries at each end
 * alone.
 */
#include "platform/core/gdi.h"

#include <algorithm>
#include <cstring>

#include "platform/core/backend.h"
#include "platform/core/rect.h"
#include "platform/core/wnd.h"

namespace lumi {

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
    // Takes the format of the DC's target, or of the screen when the DC has no target, so a later
    // BitBlt between the two can copy raw rows.
    if (!dc || width <= 0 || height <= 0) return FALSE;
    const PixelBuffer* target = dc->Target();
    const PixelFormat format = target ? target->Format() : ThePlatform().Screen().Format();
    m_pixels = PixelBuffer(width, height, format, 2);
    // An 8-bit bitmap copies the target's palette, so its indices mean the same colours as the
    // target's.
    if (format.bits == 8 && target) m_pixels.Palette() = target->Palette();
    return TRUE;
}

int CBitmap::GetBitmap(BITMAP* out) const {
    // For a bitmap with no pixels, returns 0 and leaves out untouched.
    if (m_pixels.Empty()) return 0;
    out->bmType = 0;
    out->bmWidth = m_pixels.Width();
    out->bmHeight = m_pixels.Height();
    out->bmWidthBytes = m_pixels.Pitch();
    out->bmPlanes = 1;
    out->bmBitsPixel = static_cast<std::uint16_t>(m_pixels.Format().bits);
    return static_cast<int>(sizeof(BITMAP));
}

DWORD CBitmap::GetBitmapBits(DWORD count, void* bits) const {
    // Copies at most pitch × height bytes, row padding included; with a pitch of 12 and a height
    // of 2, at most 24 bytes are copied.
    const std::size_t total = static_cast<std::size_t>(m_pixels.Pitch()) * static_cast<std::size_t>(m_pixels.Height());
    const std::size_t n = std::min<std::size_t>(count, total);
    if (n) std::memcpy(bits, m_pixels.Bits(), n);
    return static_cast<DWORD>(n);
}

BOOL CBitmap::DeleteObject() {
    const bool had = !m_pixels.Empty();
    m_pixels = PixelBuffer();
    return had ? TRUE : FALSE;
}

BOOL CBrush::CreateSolidBrush(COLORREF colour) {
    m_colour = colour;
    m_exists = true;
    return TRUE;
}

BOOL CPalette::CreatePalette(const LOGPALETTE& palette) {
    // Accepts 1 to 256 entries; an empty or larger palette leaves the object as it was.
    if (palette.entries.empty() || palette.entries.size() > 256) return FALSE;
    m_entries = palette.entries;
    m_exists = true;
    return TRUE;
}

BOOL CPalette::DeleteObject() {
    const bool had = m_exists;
    m_entries.clear();
    m_exists = false;
    return had ? TRUE : FALSE;
}

CDC::~CDC() = default;

void CDC::AttachToWindow(CWnd* wnd) {
    m_screen = true;
    // The window's screen rectangle sets the origin for drawing coordinates, and the clip is that
    // rectangle cut to the screen, so a window partly off-screen draws only its visible part.
    const RECT r = ThePlatform().Windows().WindowRect(wnd->m_hWnd);
    m_origin = POINT{r.left, r.top};
    const PixelBuffer& screen = ThePlatform().Screen();
    const RECT whole{0, 0, screen.Width(), screen.Height()};
    IntersectRect(&m_clip, &r, &whole);
    m_format = screen.Format();
}

BOOL CDC::CreateCompatibleDC(CDC* dc) {
    m_memory = true;
    m_screen = false;
    m_origin = POINT{};
    // No bitmap is selected yet, so the memory DC has no target until SelectObject gives it one;
    // its format follows the DC passed in.
    m_format = dc && dc->Target() ? dc->Target()->Format() : ThePlatform().Screen().Format();
    return TRUE;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    CBitmap* old = m_bitmap;
    m_bitmap = bitmap;
    // A memory DC's clip becomes the whole selected bitmap; a screen DC keeps its window clip.
    if (m_memory && bitmap) m_clip = RECT{0, 0, bitmap->Pixels().Width(), bitmap->Pixels().Height()};
    return old;
}

CBrush* CDC::SelectObject(CBrush* brush) {
    CBrush* old = m_brush;
    m_brush = brush;
    return old;
}

CPalette* CDC::SelectPalette(CPalette* palette, BOOL forceBackground) {
    CPalette* old = m_palette;
    m_palette = palette;
    m_paletteBackground = forceBackground != FALSE;
    return old;
}

UINT CDC::RealizePalette() {
    if (!m_palette || !m_palette->Exists()) return 0;
    // The platform may realise a screen palette itself and report the count of changes; when it
    // returns nothing, the palette is written into the target buffer below.
    if (m_screen)
        if (const auto changed = ThePlatform().RealizeScreenPalette(m_palette->Entries(), m_paletteBackground))
            return *changed;
    PixelBuffer* target = Target();
    // Only 8-bit targets have a palette to realise into.
    if (!target || target->Format().bits != 8) return 0;
    // The first and last ten entries of an 8-bit screen stay the system's static colours. In the
    // screen's palette a flag marks the entries that a realised palette holds.
    constexpr int kFirst = 10, kEnd = 246;
    constexpr std::uint8_t kHeld = 0x80;
    auto& sys = target->Palette();
    const auto sameColour = [](const PaletteEntry& a, const PaletteEntry& b) {
        return a.red == b.red && a.green == b.green && a.blue == b.blue;
    };
    UINT changed = 0;
    if (!m_paletteBackground) {
        // The foreground palette has the system palette to itself: its entries in order.
        for (int slot = kFirst; slot < kEnd; ++slot) sys[slot].flags = 0;
        int slot = kFirst;
        for (const PaletteEntry& e : m_palette->Entries()) {
            if (slot >= kEnd) break;
            // changed counts only slots whose colour actually differs, so realising the same
            // foreground palette twice reports 0 the second time.
            if (!sameColour(sys[slot], e)) ++changed;
            sys[slot++] = PaletteEntry{e.red, e.green, e.blue, kHeld};
        }
    } else {
        // A background palette uses the colours already there and takes only entries no realised
        // palette holds; the rest of its colours are matched to the nearest at drawing. So what
        // other pictures drew keeps its colours.
        int slot = kFirst;
        for (const PaletteEntry& e : m_palette->Entries()) {
            // A colour already in a static entry or in a held slot is skipped, since it can be
            // drawn as it is.
            if (std::any_of(sys.begin(), sys.end(), [&](const PaletteEntry& s) {
                    return sameColour(s, e) && (&s < &sys[kFirst] || &s >= &sys[kEnd] || (s.flags & kHeld));
                }))
                continue;
            while (slot < kEnd && (sys[slot].flags & kHeld)) ++slot;
            if (slot >= kEnd) break;
            if (!sameColour(sys[slot], e)) ++changed;
            sys[slot++] = PaletteEntry{e.red, e.green, e.blue, kHeld};
        }
    }
    // A change to the screen's palette is reported with no rectangle, since pixels anywhere may
    // now show other colours.
    if (m_screen && changed) ThePlatform().ScreenUpdated(nullptr, ScreenUpdate::Paint);
    return changed;
}

int CDC::SetStretchBltMode(int mode) {
    const int old = m_stretchMode;
    m_stretchMode = mode;
    return old;
}

int CDC::GetDeviceCaps(int index) const {
    switch (index) {
        case BITSPIXEL: return m_format.bits;
        case HORZRES: return ThePlatform().ScreenSize().cx;
        case VERTRES: return ThePlatform().ScreenSize().cy;
        // RC_PALETTE and a 256-entry palette size are reported only for 8-bit formats.
        case RASTERCAPS: return m_format.bits == 8 ? RC_PALETTE : 0;
        case SIZEPALETTE: return m_format.bits == 8 ? 256 : 0;
        default: return 0;
    }
}

PixelBuffer* CDC::Target() const {
    // A memory DC without a selected, existing bitmap has no target, and its drawing calls then do
    // nothing.
    if (m_screen) return &ThePlatform().Screen();
    if (m_memory && m_bitmap && m_bitmap->Exists()) return &m_bitmap->Pixels();
    return nullptr;
}

void CDC::Touched(const RECT& area) {
    // Memory DCs never report updates; only drawing on the screen reaches the platform.
    if (!m_screen || IsRectEmpty(area)) return;
    if (m_batches > 0) {
        UnionRect(&m_batched, &m_batched, &area);
        return;
    }
    ThePlatform().ScreenUpdated(&area, ScreenUpdate::Paint);
}

CDC::UpdateBatch::UpdateBatch(CDC& dc) : m_dc(dc) {
    // Only the outermost batch clears the gathered area; nested batches add to it.
    if (m_dc.m_batches++ == 0) m_dc.m_batched = RECT{};
}

CDC::UpdateBatch::~UpdateBatch() {
    // Only the end of the outermost batch sends the union of everything drawn, once.
    if (--m_dc.m_batches > 0) return;
    const RECT area = m_dc.m_batched;
    m_dc.m_batched = RECT{};
    if (!IsRectEmpty(area)) ThePlatform().ScreenUpdated(&area, ScreenUpdate::Paint);
}

std::uint32_t CDC::MapColour(COLORREF c) const {
    const PixelBuffer* target = Target();
    // COLORREF holds red in its low byte; 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF.
    const Rgb rgb{static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>((c >> 8) & 0xFF),
                  static_cast<std::uint8_t>((c >> 16) & 0xFF)};
    return target ? target->MapRgb(rgb) : 0;
}

void CDC::FillSolidRect(const RECT& r, COLORREF colour) {
    PixelBuffer* target = Target();
    if (!target) return;
    // Coordinates are relative to the DC. On a window at (100,50), the rectangle (0,0,10,10) fills
    // screen (100,50)-(110,60), cut to the clip.
    RECT t{r.left + m_origin.x, r.top + m_origin.y, r.right + m_origin.x, r.bottom + m_origin.y};
    RECT clipped;
    if (!IntersectRect(&clipped, &t, &m_clip)) return;
    target->Fill(clipped.left, clipped.top, clipped.right, clipped.bottom, MapColour(colour));
    Touched(clipped);
}

BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD rop) {
    // Only PATCOPY with a created brush is supported, and it paints the brush colour as a solid
    // fill.
    if (rop != PATCOPY || !m_brush || !m_brush->Exists() || !Target()) return FALSE;
    FillSolidRect(RECT{x, y, x + width, y + height}, m_brush->Colour());
    return TRUE;
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD rop) {
    if (rop == PATCOPY) return PatBlt(x, y, width, height, rop);
    if (rop != SRCCOPY || !src) return FALSE;
    PixelBuffer* to = Target();
    PixelBuffer* from = src->Target();
    if (!to || !from) return FALSE;
    // Clip the destination, then the source, and move both by the same amount.
    RECT d{x + m_origin.x, y + m_origin.y, x + m_origin.x + width, y + m_origin.y + height};
    // dx and dy map a destination pixel to its source pixel, so both rectangles are clipped and
    // shifted back in step. With the destination at (0,0) and the source at (5,5), dx = dy = 5; if
    // the source clip makes the source start at (7,5), the destination starts at (2,0).
    const int dx = (xSrc + src->m_origin.x) - d.left;
    const int dy = (ySrc + src->m_origin.y) - d.top;
    RECT dc;
    // Nothing visible to copy still counts as success.
    if (!IntersectRect(&dc, &d, &m_clip)) return TRUE;
    RECT s{dc.left + dx, dc.top + dy, dc.right + dx, dc.bottom + dy};
    RECT sc;
    if (!IntersectRect(&sc, &s, &src->m_clip)) return TRUE;
    dc = RECT{sc.left - dx, sc.top - dy, sc.right - dx, sc.bottom - dy};
    // Matching formats copy raw bytes; otherwise each pixel is read as RGB and mapped to the
    // destination format.
    const bool same = to->Format() == from->Format();
    const int bpp = to->Format().BytesPerPixel();
    const std::size_t rowBytes = static_cast<std::size_t>(dc.Width()) * bpp;
    for (int row = 0; row < dc.Height(); ++row) {
        if (same) {
            // A row that already holds the pixels is left unwritten: a fresh bitmap's memory stays
            // out of the process where the copy would only write the zeros it holds (a black screen).
            std::uint8_t* out = to->Row(dc.top + row) + dc.left * bpp;
            const std::uint8_t* in = from->Row(sc.top + row) + sc.left * bpp;
            // memmove lets source and destination rows overlap, as when a DC copies within its own
            // bitmap.
            if (std::memcmp(out, in, rowBytes) != 0) std::memmove(out, in, rowBytes);
        } else {
            for (int col = 0; col < dc.Width(); ++col)
                to->SetPixel(dc.left + col, dc.top + row, to->MapRgb(from->GetRgb(sc.left + col, sc.top + row)));
        }
    }
    // Reports the whole clipped destination, including rows left unwritten because they already
    // matched.
    Touched(dc);
    return TRUE;
}

CClientDC::CClientDC(CWnd* wnd) { AttachToWindow(wnd); }

CPaintDC::CPaintDC(CWnd* wnd) {
    AttachToWindow(wnd);
    // The paint structure comes from the window's BeginPaint, after the DC is attached to the
    // window.
    m_ps = ThePlatform().Windows().BeginPaint(wnd->m_hWnd);
}

}  // namespace lumi
