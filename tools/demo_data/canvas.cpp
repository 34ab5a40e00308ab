/*
 * Blends straight (not premultiplied) colours onto the canvas with source-over compositing, and
 * supplies the polygon signed distance and the bounding boxes that Fill uses to limit which pixels
 * it visits.
 */
#include "tools/demo_data/canvas.h"

namespace lumi::demo {

void Canvas::Blend(int x, int y, Rgba c, float coverage) {
    // Coordinates off the canvas are dropped silently, so Fill and Draw may hand over pixels past
    // the edges.
    if (x < 0 || y < 0 || x >= m_w || y >= m_h) return;
    Rgba& d = At(x, y);
    const float a = Clamp01(c.a * coverage);
    if (a <= 0) return;
    const float outA = a + d.a * (1 - a);
    if (outA <= 0) return;
    // k is the destination's share of the result, and dividing by outA turns the weighted sum back
    // into straight colour. For example, with a = 0.5 over an opaque pixel, outA = 1 and k = 0.5,
    // so r = 0.5·c.r + 0.5·d.r.
    const float k = d.a * (1 - a);
    d.r = (c.r * a + d.r * k) / outA;
    d.g = (c.g * a + d.g * k) / outA;
    d.b = (c.b * a + d.b * k) / outA;
    d.a = outA;
}

void Canvas::Clear(Rgba c) { std::fill(m_px.begin(), m_px.end(), c); }

void Canvas::Draw(const Canvas& src, int x, int y) {
    for (int sy = 0; sy < src.Height(); ++sy)
        for (int sx = 0; sx < src.Width(); ++sx) {
            const Rgba& s = src.At(sx, sy);
            // Fully transparent source pixels are skipped before the call.
            if (s.a > 0) Blend(x + sx, y + sy, s, 1.0f);
        }
}

float SdPolygon(Vec2 p, const std::vector<Vec2>& v) {
    const std::size_t n = v.size();
    // d holds a squared distance, starting at the first vertex; each edge can only lower it, and
    // the square root is taken once at the end.
    float d = Dot(p - v[0], p - v[0]);
    float s = 1;
    for (std::size_t i = 0, j = n - 1; i < n; j = i, ++i) {
        const Vec2 e = v[j] - v[i], w = p - v[i];
        const float len2 = Dot(e, e);
        // A zero-length edge from a repeated vertex uses h = 0, which avoids dividing by zero.
        const float h = len2 > 0 ? Clamp01(Dot(w, e) / len2) : 0;
        const Vec2 b = w - e * h;
        d = std::min(d, Dot(b, b));
        // The sign flips each time the edge straddles p's row on the matching side, an even-odd
        // crossing count. An odd count leaves s negative (inside) whatever the winding.
        const bool c0 = p.y >= v[i].y, c1 = p.y < v[j].y, c2 = e.x * w.y > e.y * w.x;
        if ((c0 && c1 && c2) || (!c0 && !c1 && !c2)) s = -s;
    }
    return s * std::sqrt(d);
}

Box BoxAround(Vec2 c, float rx, float ry) { return {c.x - rx, c.y - ry, c.x + rx, c.y + ry}; }

Box BoxOf(const std::vector<Vec2>& pts, float margin) {
    // Starting from the first point removes the need for sentinel extremes; the margin then widens
    // every side equally.
    Box b{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (const Vec2& p : pts) {
        b.left = std::min(b.left, p.x);
        b.top = std::min(b.top, p.y);
        b.right = std::max(b.right, p.x);
        b.bottom = std::max(b.bottom, p.y);
    }
    return {b.left - margin, b.top - margin, b.right + margin, b.bottom + margin};
}

}  // namespace lumi::demo
