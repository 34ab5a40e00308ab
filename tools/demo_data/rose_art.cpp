/*
 * Paints roses, leaves and loose petals as shapes given by distance functions, negative inside.
 * Each shape goes to Fill with a bounding box and a colour function that receives the point and
 * its distance, and a distance just below zero draws the dark outlines. Later fills lie over
 * earlier ones, so PaintRose paints its shadow first, then the sepals, then the petal rings from
 * the outside in, and the heart last. The five palette functions supply the deep, light and rim
 * colours that the painters mix.
 */
#include "tools/demo_data/rose_art.h"

namespace lumi::demo {
namespace {

constexpr int kRings = 5;
// A fifth of a turn (72 degrees): the spacing of the petals in a ring and of the sepals.
constexpr float kFifth = 2 * kPi / 5;

// Brings an angle into [−π, π] by whole turns; e.g. 4 becomes 4 − 2π, about −2.28.
float Wrap(float a) {
    while (a > kPi) a -= 2 * kPi;
    while (a < -kPi) a += 2 * kPi;
    return a;
}

// Moves each colour channel the fraction k of the way to 255 and keeps alpha; e.g. r = 200 with k
// = 0.1 gives 205.5.
Rgba Lift(Rgba c, float k) { return {c.r + (255 - c.r) * k, c.g + (255 - c.g) * k, c.b + (255 - c.b) * k, c.a}; }

}  // namespace

RoseColours CrimsonRose() { return {Opaque(92, 0, 18), Opaque(206, 24, 52), Opaque(250, 110, 120)}; }
RoseColours PinkRose() { return {Opaque(150, 34, 80), Opaque(236, 120, 160), Opaque(255, 205, 222)}; }
RoseColours ApricotRose() { return {Opaque(170, 62, 20), Opaque(246, 150, 76), Opaque(255, 222, 160)}; }
RoseColours LavenderRose() { return {Opaque(84, 44, 120), Opaque(176, 130, 210), Opaque(236, 214, 250)}; }
RoseColours IvoryRose() { return {Opaque(170, 140, 80), Opaque(246, 236, 205), Opaque(255, 253, 244)}; }

void PaintRose(Canvas& c, Vec2 centre, float radius, float openness, float angle, const RoseColours& col,
               bool shadow) {
    const float open = Clamp01(openness);
    if (shadow) {
        // The shadow grows from 55% to all of the radius as the rose opens. It sits 6% and 8% of
        // the radius right and down, and its alpha rises from 0 at the edge to 0.9 seven pixels
        // inside.
        const float sr = radius * Mix(0.55f, 1.0f, open);
        const Vec2 sc = centre + Vec2{radius * 0.06f, radius * 0.08f};
        Fill(c, BoxAround(sc, sr + 4, sr + 4), [&](Vec2 p) { return SdCircle(p, sc, sr); },
             [&](Vec2, float d) { return Rgba{148, 148, 154, 0.9f * Clamp01(-d / 7)}; });
    }

    // Sepals: green points that a bud shows and an open rose hides.
    for (int i = 0; i < 5; ++i) {
        // Sepals sit half a fifth off the outer ring's petal directions, between its petals.
        const float a = angle + i * kFifth + kFifth / 2;
        const Vec2 dir = Rotate(Vec2{1, 0}, a);
        const float len = radius * Mix(0.62f, 0.8f, open);
        const Vec2 tip = centre + dir * len;
        Fill(c, BoxAround(centre, len + 3, len + 3), [&](Vec2 p) { return SdCapsule(p, centre, tip, radius * 0.14f, 1.0f); },
             [&](Vec2 p, float d) {
                 const float t = Length(p - centre) / len;
                 Rgba g = MixColour(Opaque(40, 90, 40), Opaque(100, 150, 70), t);
                 return d > -1.2f ? Opaque(26, 60, 30) : g;
             });
    }

    // Petals, outer ring first so that inner rings lie on top.
    for (int k = 0; k < kRings; ++k) {
        const float u = 1.0f - static_cast<float>(k) / kRings;  // 1 outer .. 0.2 inner
        // Outer rings open first.
        const float ringOpen = Smooth(0.08f * k, 0.6f + 0.08f * k, open);
        // Each ring's window of openness starts 0.08 later than the one outside it: ring 0 opens
        // over 0 to 0.6, ring 4 over 0.32 to 0.92. spread keeps closed petals at 42% of their open
        // distance from the centre.
        const float spread = Mix(0.42f, 1.0f, ringOpen);
        const float cdist = radius * 0.5f * std::pow(u, 1.1f) * spread;
        // Fully open, an outer petal centres at 0.5 radius with rho 0.52 radius, so its reach is
        // 1.02 radius; the innermost ring's rho is 0.168 radius.
        const float rho = radius * (0.44f * u + 0.08f) * Mix(0.55f, 1.0f, ringOpen);
        // Each ring turns half a fifth plus 0.12 radians past the one outside it, so its petals
        // sit over the gaps.
        const float ringAngle = angle + k * (kFifth / 2 + 0.12f);
        const float shade = 0.62f + 0.38f * u;
        for (int i = 0; i < 5; ++i) {
            const float a = ringAngle + i * kFifth;
            const Vec2 dir = Rotate(Vec2{1, 0}, a);
            const Vec2 pc = centre + dir * cdist;
            const float reach = cdist + rho;
            auto sdf = [&](Vec2 p) {
                const Vec2 q = p - pc;
                const float phi = Wrap(std::atan2(q.y, q.x) - a);
                // The petal's radius wobbles with phi, the angle from the petal's own direction.
                // The factor stays within about 0.885 to 1.115, so the result is only roughly a
                // distance.
                const float wave = 1 + 0.05f * std::cos(2 * phi) - 0.035f * std::cos(4 * phi) + 0.03f * std::cos(7 * phi + k);
                return Length(q) - rho * wave;
            };
            // The soft shadow this petal casts on the one beneath.
            if (k > 0)
                Fill(c, BoxAround(pc, rho * 1.2f + 4, rho * 1.2f + 4), [&](Vec2 p) { return sdf(p - Vec2{1.5f, 2.0f}) - 2.5f; },
                     [&](Vec2, float d) { return Rgba{col.deep.r * 0.5f, col.deep.g * 0.5f, col.deep.b * 0.5f, 0.45f * Clamp01(-d / 3)}; });
            // A box of 1.15 rho plus 2 pixels covers the widest the wave can make the petal, 1.115
            // rho.
            Fill(c, BoxAround(pc, rho * 1.15f + 2, rho * 1.15f + 2), sdf, [&](Vec2 p, float d) {
                // rr is the distance from the rose's centre over this petal's reach, so each petal
                // runs from deep at its base to light at its far edge.
                const float rr = Length(p - centre) / reach;
                Rgba base = MixColour(col.deep, col.light, Smooth(0.05f, 0.95f, rr));
                // Fine veins running out from the heart.
                const float radial = std::atan2(p.y - centre.y, p.x - centre.x);
                base = Scale(base, 1.0f - 0.05f * std::abs(std::sin(radial * 46 + k)));
                base = Scale(base, shade);
                // The rolled edge catches the light; a dark line parts the petals.
                const float rimBand = Smooth(-radius * 0.07f - 1, -1.0f, d) * Smooth(0.35f, 0.75f, rr);
                base = MixColour(base, Lift(col.rim, 0.1f), rimBand * 0.85f);
                if (d > -1.1f) base = MixColour(base, Scale(col.deep, 0.55f), 0.8f);
                base.a = 1;
                return base;
            });
        }
    }

    // The curled heart: five arms of a tight spiral.
    const float heart = radius * Mix(0.13f, 0.17f, open);
    Fill(c, BoxAround(centre, heart + 2, heart + 2), [&](Vec2 p) { return SdCircle(p, centre, heart); },
         [&](Vec2 p, float d) {
             const Vec2 q = p - centre;
             const float r = Length(q) / heart;
             const float th = std::atan2(q.y, q.x) - angle;
             // f counts five arms per turn and shifts with distance from the centre, which makes
             // spirals. Where atan2 jumps by 2π, f jumps by exactly 5, so its fractional part has
             // no seam.
             float f = 5 * th / (2 * kPi) + r * 1.6f;
             f -= std::floor(f);
             const float line = Smooth(0.0f, 0.22f, std::min(f, 1 - f));
             Rgba cc = MixColour(Scale(col.deep, 0.7f), MixColour(col.deep, col.light, 0.45f), line * (0.4f + 0.6f * r));
             if (d > -1.0f) cc = MixColour(cc, Scale(col.deep, 0.6f), 0.6f);
             cc.a = 1;
             return cc;
         });
}

void PaintLeaf(Canvas& c, Vec2 base, float length, float angle, bool shadow) {
    const Vec2 dir = Rotate(Vec2{1, 0}, angle);
    const Vec2 mid = base + dir * (length * 0.5f);
    const float halfWidth = length * 0.3f;
    auto sdf = [&](Vec2 p) {
        const Vec2 q = Rotate(p - mid, -angle);
        const float t = Clamp01(q.x / length + 0.5f);
        // Widest a little below the middle, pointed at the tip, with small teeth.
        float w = halfWidth * std::pow(std::max(0.0f, std::sin(kPi * t)), 0.8f) * (1.0f - 0.25f * t);
        // teeth is a sawtooth from 0 up to just under 1/11, repeated eleven times along the leaf.
        // Multiplied by 11, it notches the edge by up to 1.5% of the length, eased in between t =
        // 0.1 and 0.2 so the stalk end stays plain.
        float teeth = t - std::floor(t * 11) / 11;
        w -= length * 0.015f * teeth * 11 * Smooth(0.1f, 0.2f, t);
        const float dx = std::abs(q.x) - length * 0.5f;
        return std::max(std::abs(q.y) - w, dx);
    };
    Box box = BoxAround(mid, length * 0.55f + 3, length * 0.55f + 3);
    if (shadow)
        Fill(c, box, [&](Vec2 p) { return sdf(p - Vec2{3, 4}) - 1; },
             [&](Vec2, float d) { return Rgba{148, 148, 154, 0.9f * Clamp01(-d / 4)}; });
    Fill(c, box, sdf, [&](Vec2 p, float d) {
        const Vec2 q = Rotate(p - mid, -angle);
        const float t = Clamp01(q.x / length + 0.5f);
        Rgba g = MixColour(Opaque(34, 84, 36), Opaque(96, 150, 64), Smooth(0.0f, 1.0f, t * 0.7f + (q.y < 0 ? 0.3f : 0.0f)));
        // Midrib and side veins.
        const float rib = std::abs(q.y);
        if (rib < 1.1f) g = MixColour(g, Opaque(160, 200, 120), 0.7f * (1 - rib / 1.1f));
        // Side veins repeat every sixth of the length, slanted by 1.3 |q.y| into chevrons. Adding
        // two lengths keeps fmod's argument positive on the leaf, where q.x − 1.3 |q.y| stays
        // above −0.89 length.
        const float vein = std::abs(std::fmod(q.x - std::abs(q.y) * 1.3f + length * 2, length / 6) - length / 12);
        if (vein < 0.8f && rib > 1.5f) g = MixColour(g, Opaque(70, 120, 60), 0.5f);
        if (d > -1.2f) g = Opaque(20, 50, 24);
        return g;
    });
}

void PaintLoosePetal(Canvas& c, Vec2 centre, float size, float angle, float tumble, const RoseColours& col) {
    // squeeze falls from 1 to 0.25 as tumble goes from 0 to 1. Dividing q.y by it flattens the
    // petal along its local y, and multiplying the distance back keeps that distance near pixel
    // units.
    const float squeeze = Mix(1.0f, 0.25f, Clamp01(tumble));
    auto sdf = [&](Vec2 p) {
        const Vec2 q = Rotate(p - centre, -angle);
        const Vec2 s{q.x, q.y / squeeze};
        // A heart-ish petal: a disk with a notch at the top.
        const float notch = 0.18f * size * Smooth(0.6f, 0.0f, std::abs(s.x) / size) * (s.y < 0 ? 1.0f : 0.0f);
        return (Length(s) - size + notch) * squeeze;
    };
    Fill(c, BoxAround(centre, size + 2, size + 2), sdf, [&](Vec2 p, float d) {
        const Vec2 q = Rotate(p - centre, -angle);
        // t goes from 0 at the squeezed top edge to 1 at the bottom, mixing light toward deep by
        // up to 70%.
        const float t = Clamp01(0.5f + q.y / (2 * size * squeeze));
        Rgba cc = MixColour(col.light, col.deep, t * 0.7f);
        cc = MixColour(cc, col.rim, Smooth(-3.0f, -0.5f, d) * 0.6f);
        if (d > -1.0f) cc = MixColour(cc, Scale(col.deep, 0.6f), 0.7f);
        cc.a = 1;
        return cc;
    });
}

}  // namespace lumi::demo
