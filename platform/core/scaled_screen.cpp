/*
 * Maps a logical screen onto a physical one, either by whole-number magnification or by reduction
 * into the largest rectangle of its aspect, centring the picture and painting margins around it. A
 * plan is checked and placed once, which fixes the picture rectangle and marks the margins due.
 * Each present copies a logical area across, repaints the margins when they are due and reports
 * the physical rectangle that changed. The logical buffer is made on first use in the physical
 * screen's format and made again when that format changes. PhysicalArea and Draw give the same
 * picture piece by piece for screens not held as one buffer.
 */
#include "platform/core/scaled_screen.h"

#include <algorithm>

#include "platform/core/rect.h"

namespace lumi {

void ScaledScreen::Set(const StagePlan& plan, SIZE physical) {
    const bool same = plan.factor == 1 && plan.logical == physical;
    // An identity plan needs no stage; a non-positive logical size or a factor outside
    // 0..kMaxMagnification also clears it, so an active stage always has a usable plan.
    if (same || plan.logical.cx <= 0 || plan.logical.cy <= 0 || plan.factor < 0 || plan.factor > kMaxMagnification) {
        Clear();
        return;
    }
    m_active = true;
    m_plan = plan;
    // The old buffer is dropped so the next Logical call makes one at the new plan's size.
    m_logical = PixelBuffer();
    Place(physical);
}

void ScaledScreen::Clear() {
    m_active = false;
    m_plan = StagePlan{};
    m_logical = PixelBuffer();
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
        // Cross-multiplying avoids division: physical 1000x600 and logical 640x480 give byWidth
        // 480000 and byHeight 384000, so the height fills and the width is (384000 + 240) / 480 =
        // 800, a picture of 800x600.
        if (byWidth <= byHeight)
            shown = SIZE{physical.cx, static_cast<std::int32_t>((byWidth + l.cx / 2) / l.cx)};
        else
            shown = SIZE{static_cast<std::int32_t>((byHeight + l.cy / 2) / l.cy), physical.cy};
        // Rounding can give 0 on a very thin screen; the clamp keeps one pixel, and max(..., 1)
        // keeps the upper bound from falling below the lower one when the screen is 0 wide.
        shown.cx = std::clamp(shown.cx, 1, std::max(physical.cx, 1));
        shown.cy = std::clamp(shown.cy, 1, std::max(physical.cy, 1));
    } else {
        shown = SIZE{l.cx * m_plan.factor, l.cy * m_plan.factor};
    }
    // A magnified picture larger than the screen gets a negative left or top here; Margins and
    // PhysicalArea clip against the screen.
    const int left = (physical.cx - shown.cx) / 2;
    const int top = (physical.cy - shown.cy) / 2;
    m_picture = RECT{left, top, left + shown.cx, top + shown.cy};
    m_marginsDue = true;
}

void ScaledScreen::PhysicalChanged(SIZE physical) {
    if (m_active) Place(physical);
}

void ScaledScreen::SetMargin(Rgb colour) {
    // Only a real change of colour marks the margins due, so setting the same colour each frame
    // forces no full repaint.
    if (!(colour == m_margin)) m_marginsDue = true;
    m_margin = colour;
}

PixelBuffer& ScaledScreen::Logical(const PixelBuffer& physical) {
    // Taken before the call below, which may make the buffer again; at 8 bits a new buffer takes
    // the physical palette so it starts with the screen's colours.
    const bool remade = m_logical.Empty() || !(m_logical.Format() == physical.Format());
    Logical(physical.Format());
    if (remade && physical.Format().bits == 8) m_logical.Palette() = physical.Palette();
    return m_logical;
}

PixelBuffer& ScaledScreen::Logical(const PixelFormat& physical) {
    if (m_logical.Empty() || !(m_logical.Format() == physical)) {
        m_logical = PixelBuffer(m_plan.logical.cx, m_plan.logical.cy, physical);
        // A new buffer is blank, so the whole physical screen must be brought over again.
        m_marginsDue = true;
    }
    return m_logical;
}

RECT ScaledScreen::Present(PixelBuffer& physical, const RECT* area) {
    RECT changed{};
    // An inactive stage or an empty physical buffer copies nothing and returns an empty rectangle.
    if (!m_active || physical.Empty()) return changed;
    PixelBuffer& logical = Logical(physical);
    // One palette for both at 8 bits: the program realises its colours on the logical screen.
    if (physical.Format().bits == 8 && physical.Palette() != logical.Palette()) {
        physical.Palette() = logical.Palette();
        // A palette change alters every shown pixel, so the whole logical screen and the margins
        // go over.
        area = nullptr;
        m_marginsDue = true;
    }
    const RECT all{0, 0, logical.Width(), logical.Height()};
    const RECT from = area ? *area : all;
    // The scaling call's rectangle is the result unless the margins below widen it to the whole
    // screen.
    changed = m_plan.Reduced() ? ReduceArea(logical, from, physical, m_picture)
                              : MagnifyArea(logical, from, physical, POINT{m_picture.left, m_picture.top}, m_plan.factor);
    if (m_marginsDue) {
        // The margin colour is mapped into the physical format once and used for all four bands.
        const std::uint32_t value = physical.MapRgb(m_margin);
        RECT margins[4];
        Margins(margins);
        for (const RECT& m : margins) physical.Fill(m.left, m.top, m.right, m.bottom, value);
        m_marginsDue = false;
        changed = RECT{0, 0, physical.Width(), physical.Height()};
    }
    return changed;
}

void ScaledScreen::Margins(RECT (&out)[4]) const {
    // Fill clips each to the screen; here they are clipped for callers that send them on.
    const RECT p = m_picture;
    const int w = m_physical.cx, h = m_physical.cy;
    const RECT screen{0, 0, w, h};
    // Top and bottom bands span the full width and the side bands lie between them, so none
    // overlap; screen 1000x600 with picture (100, 0, 900, 600) gives empty top and bottom, left
    // (0, 0, 100, 600) and right (900, 0, 1000, 600).
    const RECT parts[4] = {RECT{0, 0, w, p.top}, RECT{0, p.bottom, w, h}, RECT{0, p.top, p.left, p.bottom},
                           RECT{p.right, p.top, w, p.bottom}};
    for (int i = 0; i < 4; ++i)
        if (!IntersectRect(&out[i], &parts[i], &screen)) out[i] = RECT{};
}

RECT ScaledScreen::PhysicalArea(const RECT* area) const {
    RECT out{};
    if (!m_active) return out;
    const SIZE l = m_plan.logical;
    RECT from{0, 0, l.cx, l.cy};
    // The requested area is first clipped to the logical screen; no overlap gives an empty result.
    if (area && !IntersectRect(&from, area, &from)) return out;
    RECT reached{};
    if (m_plan.Reduced()) {
        reached = ReducedFootprint(l, from, m_picture);
    } else {
        const int f = m_plan.factor;
        // Logical (2, 3, 4, 5) at factor 3 with the picture at (10, 20) reaches (16, 29, 22, 35).
        reached = RECT{m_picture.left + from.left * f, m_picture.top + from.top * f, m_picture.left + from.right * f,
                       m_picture.top + from.bottom * f};
    }
    const RECT screen{0, 0, m_physical.cx, m_physical.cy};
    // Clipping to the screen and then to the picture keeps the result inside both, even when a
    // magnified picture overhangs the screen.
    if (!IntersectRect(&out, &reached, &screen) || !IntersectRect(&out, &out, &m_picture)) return RECT{};
    return out;
}

void ScaledScreen::Draw(const RECT& piece, PixelBuffer& out) {
    if (!m_active || m_logical.Empty() || out.Empty()) return;
    const RECT all{0, 0, m_logical.Width(), m_logical.Height()};
    if (m_plan.Reduced()) {
        // Shifting the picture by the piece's origin puts the piece's top-left pixel at out's (0,
        // 0); the whole logical screen is passed as the source each time.
        const RECT to{m_picture.left - piece.left, m_picture.top - piece.top, m_picture.right - piece.left,
                      m_picture.bottom - piece.top};
        ReduceArea(m_logical, all, out, to);
    } else {
        MagnifyArea(m_logical, all, out, POINT{m_picture.left - piece.left, m_picture.top - piece.top}, m_plan.factor);
    }
}

}  // namespace lumi
