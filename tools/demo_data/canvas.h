// A small painting kit for the demo art: a floating-point RGBA canvas and shapes given by
// signed distance functions, filled with smooth (one-pixel) edges and a shader per pixel.
// Everything is plain arithmetic, so the same build paints the same pixels every time.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace lumi::demo {

constexpr float kPi = 3.14159265358979f;

struct Vec2 {
    float x = 0, y = 0;
    Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    Vec2 operator*(float s) const { return {x * s, y * s}; }
};
inline float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline float Length(Vec2 a) { return std::sqrt(a.x * a.x + a.y * a.y); }
inline Vec2 Rotate(Vec2 p, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {p.x * c - p.y * s, p.x * s + p.y * c};
}
inline float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
inline float Mix(float a, float b, float t) { return a + (b - a) * t; }
inline float Smooth(float e0, float e1, float x) {
    const float t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// Colour channels 0..255, alpha 0..1 (not premultiplied).
struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};
inline Rgba Opaque(float r, float g, float b) { return {r, g, b, 1}; }
inline Rgba MixColour(Rgba a, Rgba b, float t) {
    return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t), Mix(a.a, b.a, t)};
}
inline Rgba Scale(Rgba c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

class Canvas {
public:
    Canvas() = default;
    Canvas(int width, int height) : m_w(width), m_h(height), m_px(static_cast<std::size_t>(width) * height) {}
    int Width() const { return m_w; }
    int Height() const { return m_h; }
    const Rgba& At(int x, int y) const { return m_px[static_cast<std::size_t>(y) * m_w + x]; }
    Rgba& At(int x, int y) { return m_px[static_cast<std::size_t>(y) * m_w + x]; }
    // Paints `c` over the pixel with the given coverage (0..1).
    void Blend(int x, int y, Rgba c, float coverage);
    void Clear(Rgba c = {});
    // Another canvas drawn over this one with its top-left at (x, y).
    void Draw(const Canvas& src, int x, int y);

private:
    int m_w = 0, m_h = 0;
    std::vector<Rgba> m_px;
};

// A box of pixels to visit, clipped to the canvas.
struct Box {
    float left, top, right, bottom;
};

// Fills the shape `sdf` (distance in pixels, negative inside) within `box`; `shade(p, d)` gives
// the colour at pixel centre p with distance d.
template <class Sdf, class Shade>
void Fill(Canvas& c, Box box, Sdf&& sdf, Shade&& shade) {
    const int x0 = std::max(0, static_cast<int>(std::floor(box.left)) - 1);
    const int y0 = std::max(0, static_cast<int>(std::floor(box.top)) - 1);
    const int x1 = std::min(c.Width(), static_cast<int>(std::ceil(box.right)) + 2);
    const int y1 = std::min(c.Height(), static_cast<int>(std::ceil(box.bottom)) + 2);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Vec2 p{x + 0.5f, y + 0.5f};
            const float d = sdf(p);
            const float cov = Clamp01(0.5f - d);
            if (cov <= 0) continue;
            c.Blend(x, y, shade(p, d), cov);
        }
}
template <class Sdf>
void FillSolid(Canvas& c, Box box, Sdf&& sdf, Rgba colour) {
    Fill(c, box, sdf, [colour](Vec2, float) { return colour; });
}

// Signed distances.
inline float SdCircle(Vec2 p, Vec2 centre, float r) { return Length(p - centre) - r; }
// An ellipse, rotated by `angle`; a close approximation away from very thin shapes.
inline float SdEllipse(Vec2 p, Vec2 centre, float rx, float ry, float angle = 0) {
    const Vec2 q = Rotate(p - centre, -angle);
    const float k0 = Length(Vec2{q.x / rx, q.y / ry});
    const float k1 = Length(Vec2{q.x / (rx * rx), q.y / (ry * ry)});
    if (k1 == 0) return -std::min(rx, ry);
    return k0 * (k0 - 1) / k1;
}
// A segment from a to b with radius ra at a and rb at b (a tapered capsule).
inline float SdCapsule(Vec2 p, Vec2 a, Vec2 b, float ra, float rb) {
    const Vec2 pa = p - a, ba = b - a;
    const float len2 = Dot(ba, ba);
    const float h = len2 > 0 ? Clamp01(Dot(pa, ba) / len2) : 0;
    return Length(pa - ba * h) - Mix(ra, rb, h);
}
// A rectangle with rounded corners, centred, rotated by `angle`.
inline float SdRoundBox(Vec2 p, Vec2 centre, float hw, float hh, float radius, float angle = 0) {
    const Vec2 q = Rotate(p - centre, -angle);
    const float dx = std::abs(q.x) - hw + radius, dy = std::abs(q.y) - hh + radius;
    const float outside = Length(Vec2{std::max(dx, 0.0f), std::max(dy, 0.0f)});
    return outside + std::min(std::max(dx, dy), 0.0f) - radius;
}
// A closed polygon (any winding).
float SdPolygon(Vec2 p, const std::vector<Vec2>& v);

Box BoxAround(Vec2 centre, float rx, float ry);
Box BoxOf(const std::vector<Vec2>& points, float margin);

// A small deterministic random generator for scattered details (stars, sparkles).
class Prng {
public:
    explicit Prng(std::uint32_t seed) : m_state(seed ? seed : 1) {}
    std::uint32_t Next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    float Unit() { return static_cast<float>(Next() >> 8) / 16777216.0f; }  // [0, 1)
    float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }

private:
    std::uint32_t m_state;
};

}  // namespace lumi::demo
