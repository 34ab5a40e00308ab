#include "platform/core/scaled_screen.h"

#include <algorithm>
#include <cstring>

#include "platform/core/rect.h"

namespace lumi {
namespace {
// The first and one past the last byte where `a` and `b` differ; first == end when they are
// equal (most rows of a tick's area, which the library's memcmp answers fastest).
struct ByteSpan {
    std::size_t first = 0, end = 0;
};
ByteSpan DifferingBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t size) {
    if (std::memcmp(a, b, size) == 0) return ByteSpan{size, size};
    std::size_t lo = 0, hi = size;
    while (lo + 8 <= size) {
        std::uint64_t x, y;
        std::memcpy(&x, a + lo, 8);
        std::memcpy(&y, b + lo, 8);
        if (x != y) break;
        lo += 8;
    }
    while (hi >= lo + 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + hi - 8, 8);
        std::memcpy(&y, b + hi - 8, 8);
        if (x != y) break;
        hi -= 8;
    }
    while (a[lo] == b[lo]) ++lo;  // they differ somewhere, so both stop
    while (a[hi - 1] == b[hi - 1]) --hi;
    return ByteSpan{lo, hi};
}
}  // namespace

void ScaledScreen::Set(const StagePlan& plan, SIZE physical) {
    const bool same = plan.factor == 1 && plan.logical == physical;
    if (same || plan.logical.cx <= 0 || plan.logical.cy <= 0 || plan.factor < 0 || plan.factor > kMaxMagnification) {
        Clear();
        return;
    }
    m_active = true;
    m_plan = plan;
    m_logical = PixelBuffer();
    m_shown = PixelBuffer();
    m_shownValid = false;
    Place(physical);
}

void ScaledScreen::Clear() {
    m_active = false;
    m_plan = StagePlan{};
    m_logical = PixelBuffer();
    m_shown = PixelBuffer();
    m_shownValid = false;
    m_picture = RECT{};
}

void ScaledScreen::Place(SIZE physical) {
    m_physical = physical;
    const SIZE l = m_plan.logical;
    SIZE shown{};
    if (m_plan.Reduced()) {
        // The largest rectangle of the stage's aspect that fits, at least one pixel each way.
        const std::int64_t byWidth = static_cast<std::int64_t>(physical.cx) * l.cy;  // compare cx/lx with cy/ly
        const std::int64_t byHeight = static_cast<std::int64_t>(physical.cy) * l.cx;
        if (byWidth <= byHeight)
            shown = SIZE{physical.cx, static_cast<std::int32_t>((byWidth + l.cx / 2) / l.cx)};
        else
            shown = SIZE{static_cast<std::int32_t>((byHeight + l.cy / 2) / l.cy), physical.cy};
        shown.cx = std::clamp(shown.cx, 1, std::max(physical.cx, 1));
        shown.cy = std::clamp(shown.cy, 1, std::max(physical.cy, 1));
    } else {
        shown = SIZE{l.cx * m_plan.factor, l.cy * m_plan.factor};
    }
    const int left = (physical.cx - shown.cx) / 2;
    const int top = (physical.cy - shown.cy) / 2;
    m_picture = RECT{left, top, left + shown.cx, top + shown.cy};
    m_marginsDue = true;
    m_shownValid = false;
}

void ScaledScreen::PhysicalChanged(SIZE physical) {
    if (m_active) Place(physical);
}

void ScaledScreen::SetMargin(Rgb colour) {
    if (!(colour == m_margin)) m_marginsDue = true;
    m_margin = colour;
}

PixelBuffer& ScaledScreen::Logical(const PixelBuffer& physical) {
    if (m_logical.Empty() || !(m_logical.Format() == physical.Format())) {
        m_logical = PixelBuffer(m_plan.logical.cx, m_plan.logical.cy, physical.Format());
        if (physical.Format().bits == 8) m_logical.Palette() = physical.Palette();
        m_marginsDue = true;
        m_shownValid = false;
    }
    return m_logical;
}

RECT ScaledScreen::Present(PixelBuffer& physical, const RECT* area) {
    RECT changed{};
    if (!m_active || physical.Empty()) return changed;
    PixelBuffer& logical = Logical(physical);
    // One palette for both at 8 bits: the program realises its colours on the logical screen.
    if (physical.Format().bits == 8 && physical.Palette() != logical.Palette()) {
        physical.Palette() = logical.Palette();
        area = nullptr;
        m_marginsDue = true;
    }
    const RECT all{0, 0, logical.Width(), logical.Height()};
    const RECT from = area ? *area : all;
    changed = m_plan.Reduced() ? ReduceArea(logical, from, physical, m_picture)
                              : MagnifyArea(logical, from, physical, POINT{m_picture.left, m_picture.top}, m_plan.factor);
    NoteShown(logical, from);
    if (m_marginsDue) {
        const std::uint32_t value = physical.MapRgb(m_margin);
        const RECT p = m_picture;
        const int w = physical.Width(), h = physical.Height();
        physical.Fill(0, 0, w, p.top, value);
        physical.Fill(0, p.bottom, w, h, value);
        physical.Fill(0, p.top, p.left, p.bottom, value);
        physical.Fill(p.right, p.top, w, p.bottom, value);
        m_marginsDue = false;
        changed = RECT{0, 0, w, h};
    }
    return changed;
}

void ScaledScreen::NoteShown(const PixelBuffer& logical, const RECT& from) {
    const RECT all{0, 0, logical.Width(), logical.Height()};
    RECT r;
    if (!IntersectRect(&r, &from, &all)) return;
    if (!m_shownValid) {
        // Only a whole picture makes the copy; a reduced stage is shown whole at every change.
        if (m_plan.Reduced() || !(r == all)) return;
        if (m_shown.Empty() || !(m_shown.Format() == logical.Format()) || m_shown.Width() != logical.Width() ||
            m_shown.Height() != logical.Height())
            m_shown = PixelBuffer(logical.Width(), logical.Height(), logical.Format());
        m_shownValid = true;
    }
    const int bpp = logical.Format().BytesPerPixel();
    const auto bytes = static_cast<std::size_t>(r.Width()) * bpp;
    for (int y = r.top; y < r.bottom; ++y)
        std::memcpy(m_shown.Row(y) + static_cast<std::ptrdiff_t>(r.left) * bpp,
                    logical.Row(y) + static_cast<std::ptrdiff_t>(r.left) * bpp, bytes);
}

RECT ScaledScreen::PresentChanges(PixelBuffer& physical, const RECT* area) {
    if (!m_active || physical.Empty() || !area || !m_shownValid || m_marginsDue || m_plan.Reduced())
        return Present(physical, area);
    PixelBuffer& logical = Logical(physical);
    if (!m_shownValid || (physical.Format().bits == 8 && physical.Palette() != logical.Palette()))
        return Present(physical, area);
    const RECT all{0, 0, logical.Width(), logical.Height()};
    RECT r;
    if (!IntersectRect(&r, area, &all)) return RECT{};
    // The bounds of the logical pixels that differ from those shown; the copy takes them on.
    const int bpp = logical.Format().BytesPerPixel();
    const auto bytes = static_cast<std::size_t>(r.Width()) * bpp;
    RECT differing{};
    bool any = false;
    for (int y = r.top; y < r.bottom; ++y) {
        const std::uint8_t* now = logical.Row(y) + static_cast<std::ptrdiff_t>(r.left) * bpp;
        std::uint8_t* shown = m_shown.Row(y) + static_cast<std::ptrdiff_t>(r.left) * bpp;
        const ByteSpan d = DifferingBytes(now, shown, bytes);
        if (d.first >= d.end) continue;
        const auto from = d.first / bpp * bpp, to = (d.end + bpp - 1) / bpp * bpp;
        std::memcpy(shown + from, now + from, to - from);
        const RECT row{r.left + static_cast<int>(from / bpp), y, r.left + static_cast<int>(to / bpp), y + 1};
        if (any)
            UnionRect(&differing, &differing, &row);
        else
            differing = row;
        any = true;
    }
    if (!any) return RECT{};
    return MagnifyArea(logical, differing, physical, POINT{m_picture.left, m_picture.top}, m_plan.factor);
}

}  // namespace lumi
