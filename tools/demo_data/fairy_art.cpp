/*
 * Paints the small sprites by filling signed-distance shapes onto a canvas in back-to-front order,
 * then hardening them with OutlineCrisp. Painter maps figure-local offsets (origin at the figure's
 * centre, y down) through the pose's tilt, so every body part turns together. PaintFairy layers
 * wings, legs, dress, arms, wand and head, each later part covering the earlier ones. A
 * back-facing figure gets its wings last so they lie over the body.
 */
#include "tools/demo_data/fairy_art.h"

namespace lumi::demo {
namespace {

// Channels use the 0..255 range with full alpha.
const Rgba kSkin = Opaque(255, 222, 196);
const Rgba kSkinShade = Opaque(236, 182, 160);
const Rgba kHair = Opaque(255, 206, 72);
const Rgba kHairShade = Opaque(224, 150, 40);
const Rgba kDress = Opaque(238, 106, 168);
const Rgba kDressLight = Opaque(255, 170, 208);
const Rgba kWing = Opaque(196, 242, 255);
const Rgba kWingEdge = Opaque(110, 196, 236);
const Rgba kEye = Opaque(50, 40, 80);
const Rgba kStar = Opaque(255, 236, 90);

// Local frame: the figure's centre at the origin, y down; pose tilt applied around it.
struct Painter {
    // Holds a reference only; the canvas must outlive the painter.
    Canvas& c;
    Vec2 centre;
    float tilt;
    // Rotates by tilt, then translates. With tilt 0 and centre (20, 21), the head's local (0,
    // -8.5) lands at (20, 12.5).
    Vec2 P(Vec2 local) const { return centre + Rotate(local, tilt); }
    Box Around(Vec2 local, float r) const { return BoxAround(P(local), r + 1, r + 1); }

    void Circle(Vec2 at, float r, Rgba col) {
        const Vec2 p0 = P(at);
        FillSolid(c, BoxAround(p0, r + 1, r + 1), [&](Vec2 p) { return SdCircle(p, p0, r); }, col);
    }
    void Ellipse(Vec2 at, float rx, float ry, float angle, Rgba col, Rgba edge) {
        const Vec2 p0 = P(at);
        // Sizing the box by the larger radius keeps the ellipse inside it at any rotation.
        const float r = std::max(rx, ry);
        Fill(c, BoxAround(p0, r + 1, r + 1), [&](Vec2 p) { return SdEllipse(p, p0, rx, ry, angle + tilt); },
             [&](Vec2 p, float d) {
                 // inner runs from 0 at the centre to 1 at the larger radius; the fill shades from
                 // white toward col between 0.1 and 0.7.
                 const float inner = Clamp01(Length(p - p0) / r);
                 Rgba k = MixColour(Opaque(255, 255, 255), col, Smooth(0.1f, 0.7f, inner));
                 // Pixels less than one pixel inside the boundary take the edge colour, which
                 // draws a rim.
                 return d > -1.0f ? edge : k;
             });
    }
    void Limb(Vec2 a, Vec2 b, float ra, float rb, Rgba col) {
        const Vec2 pa = P(a), pb = P(b);
        FillSolid(c, BoxOf({pa, pb}, std::max(ra, rb) + 1), [&](Vec2 p) { return SdCapsule(p, pa, pb, ra, rb); }, col);
    }
    void Poly(const std::vector<Vec2>& local, Rgba top, Rgba bottom) {
        std::vector<Vec2> pts;
        // The local (untilted) vertical extent of the polygon drives the top-to-bottom gradient.
        float y0 = 1e9f, y1 = -1e9f;
        for (Vec2 v : local) {
            pts.push_back(P(v));
            y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
        }
        Fill(c, BoxOf(pts, 1), [&](Vec2 p) { return SdPolygon(p, pts); }, [&](Vec2 p, float) {
            // Undoing the tilt keeps the gradient along the figure's own vertical axis. The max(1,
            // …) guards a flat polygon against division by zero.
            const Vec2 l = Rotate(p - centre, -tilt);
            return MixColour(top, bottom, Clamp01((l.y - y0) / std::max(1.0f, y1 - y0)));
        });
    }
    void Star(Vec2 at, float r, Rgba col) {
        std::vector<Vec2> pts;
        // Ten points, 36° apart and starting straight up, alternate between radius r and 0.45r to
        // make a five-pointed star.
        for (int k = 0; k < 10; ++k) pts.push_back(P(at + Rotate(Vec2{0, -(k % 2 ? r * 0.45f : r)}, k * kPi / 5)));
        FillSolid(c, BoxOf(pts, 1), [&](Vec2 p) { return SdPolygon(p, pts); }, col);
    }
};

void Wings(Painter& p, const FairyPose& pose, float side) {
    // side: -1 left, +1 right of the figure as seen; a sideways figure shows both behind its back.
    const float up = Mix(-0.25f, 0.75f, pose.flap);
    const float lo = Mix(0.35f, -0.05f, pose.flap);
    p.Ellipse({side * 8.5f, -6.5f}, 8.5f, 4.2f, -side * up, kWing, kWingEdge);
    p.Ellipse({side * 6.5f, 1.0f}, 5.5f, 3.0f, side * lo, kWing, kWingEdge);
}

void Face(Painter& p, const FairyPose& pose, float look) {
    // look: 0 straight out, +1 toward the right.
    const float ex = look * 1.8f;
    // A front view or zero look draws two eyes, cheeks and a mouth. Otherwise only the eye and
    // cheek on the facing side are drawn. Closed eyes are short flat capsules.
    if (pose.facing == Facing::Front || look == 0) {
        for (float s : {-1.0f, 1.0f}) {
            if (pose.eyesClosed) p.Limb({s * 2.3f + ex - 0.8f, -8.0f}, {s * 2.3f + ex + 0.8f, -8.0f}, 0.45f, 0.45f, kEye);
            else p.Circle({s * 2.3f + ex, -8.3f}, 0.95f, kEye);
            p.Circle({s * 3.6f + ex, -6.3f}, 0.8f, Opaque(255, 150, 170));
        }
        p.Limb({ex - 0.7f, -5.6f}, {ex + 0.7f, -5.6f}, 0.35f, 0.35f, Opaque(200, 80, 100));
    } else {
        const float s = look > 0 ? 1.0f : -1.0f;
        if (pose.eyesClosed) p.Limb({s * 3.0f - 0.8f, -8.0f}, {s * 3.0f + 0.8f, -8.0f}, 0.45f, 0.45f, kEye);
        else p.Circle({s * 3.0f, -8.3f}, 0.95f, kEye);
        p.Circle({s * 3.8f, -6.2f}, 0.8f, Opaque(255, 150, 170));
    }
}

}  // namespace

Canvas PaintFairy(const FairyPose& pose) {
    Canvas c(kFairyFrame, kFairyFrame);
    // The figure's centre sits one pixel below the frame's middle, at (20, 21).
    Painter p{c, {kFairyFrame / 2.0f, kFairyFrame / 2.0f + 1}, pose.tilt};
    const bool side = pose.facing == Facing::Right || pose.facing == Facing::Left;
    const float s = pose.facing == Facing::Left ? -1.0f : 1.0f;  // which way a sideways figure faces

    if (pose.facing != Facing::Back) {
        if (side) {
            // The near wing pair sits at full offset. The far pair sits at 0.6 of it with flap
            // raised by 0.15 (clamped), so the two pairs differ.
            Wings(p, pose, -s);
            Wings(p, FairyPose{pose.facing, Clamp01(pose.flap + 0.15f)}, -s * 0.6f);
        } else {
            Wings(p, pose, -1);
            Wings(p, pose, 1);
        }
    }

    // Legs, trailing behind in flight.
    const float trail = side ? -s * 3.5f : 0;
    for (float k : {-1.0f, 1.0f}) {
        // trail pushes a sideways figure's feet 3.5 pixels away from where it faces.
        const Vec2 hip{k * 1.8f, 6}, foot{k * 2.2f + trail, 13};
        p.Limb(hip, foot, 1.1f, 1.0f, kSkin);
        p.Circle(foot + Vec2{0, 0.5f}, 1.3f, Opaque(250, 120, 170));
    }
    // The dress: a little bell.
    p.Poly({{-2.8f, -3}, {2.8f, -3}, {6.8f + (side ? -s * 1.5f : 0), 7.5f}, {-6.8f + (side ? -s * 1.5f : 0), 7.5f}}, kDressLight, kDress);
    // Arms; the wand in the right hand (as seen), raised by armRaise.
    const Vec2 shoulderL{-2.8f, -2.2f}, shoulderR{2.8f, -2.2f};
    const Vec2 handL = side ? Vec2{s * 3.5f, 2.5f} : Vec2{-5.5f, 3.0f};
    // The arm hangs straight down, then turns by -(2·armRaise + 0.35) radians: -0.35 at rest and
    // -2.35 fully raised.
    const Vec2 handR = shoulderR + Rotate(Vec2{0, 6.2f}, -pose.armRaise * 2.0f - 0.35f);
    // A back view hides the left arm.
    if (pose.facing != Facing::Back) p.Limb(shoulderL, handL, 1.1f, 0.9f, kSkin);
    // The wand points up and outward, higher as the arm rises.
    const Vec2 wandTip = handR + Rotate(Vec2{0, -6.0f}, 0.5f + pose.armRaise * 0.5f);
    // The wand is drawn before the right arm so the arm covers its base.
    p.Limb(handR, wandTip, 0.5f, 0.5f, Opaque(170, 120, 60));
    p.Limb(shoulderR, handR, 1.1f, 0.9f, kSkin);
    p.Star(wandTip, pose.wandGlow ? 3.4f : 2.4f, pose.wandGlow ? Opaque(255, 255, 200) : kStar);

    // Head and hair.
    const Vec2 head{0, -8.5f};
    if (pose.facing == Facing::Back) {
        p.Circle(head, 6.2f, kHair);
        p.Circle(head + Vec2{0, -5.0f}, 2.8f, kHairShade);
        p.Limb(head + Vec2{-2.5f, 2}, head + Vec2{2.5f, 2}, 1.0f, 1.0f, kHairShade);
    } else {
        // A ponytail that streams back when flying.
        const Vec2 tail = side ? head + Vec2{-s * 7.5f, -1.5f} : head + Vec2{0, -6.5f};
        // The ponytail is drawn before the head, which then covers its root.
        p.Limb(head + Vec2{0, -4}, tail, 2.2f, 1.3f, kHairShade);
        p.Circle(head, 5.8f, kSkin);
        p.Circle(head + Vec2{side ? -s * 1.5f : 0.0f, 3.2f}, 2.5f, kSkinShade);
        // The second, smaller skin circle leaves only the shade lying between radii 5.3 and 5.8, a
        // thin shadow along the jaw.
        p.Circle(head, 5.3f, kSkin);
        // Fringe: a cap over the top of the head.
        const Vec2 cap = head + Vec2{side ? -s * 1.4f : 0.0f, -2.2f};
        const Vec2 pc = p.P(cap);
        const Vec2 cut = p.P(head + Vec2{side ? s * 1.5f : 0.0f, 2.6f});
        FillSolid(c, BoxAround(pc, 8, 8),
                  [&](Vec2 q) { return std::max(SdCircle(q, pc, 5.6f), -SdEllipse(q, cut, 5.4f, 3.8f, pose.tilt)); }, kHair);
        Face(p, pose, side ? s : 0);
    }
    // A back-facing figure's wings are drawn here, after the body, so they cover it.
    if (pose.facing == Facing::Back) {
        Wings(p, pose, -1);
        Wings(p, pose, 1);
    }
    OutlineCrisp(c, Opaque(40, 24, 60));
    return c;
}

Canvas PaintSparkle(int sideLen, float size, Rgba colour) {
    Canvas c(sideLen, sideLen);
    const Vec2 m{sideLen / 2.0f, sideLen / 2.0f};
    // size is clamped first. For side 16 and size 1, r = 7; below 0.6 the canvas is returned
    // empty.
    const float r = (sideLen / 2.0f - 1) * Clamp01(size);
    if (r < 0.6f) return c;
    // One horizontal and one vertical capsule cross at the middle to form the four points.
    for (float a : {0.0f, kPi / 2}) {
        const Vec2 d = Rotate(Vec2{r, 0}, a);
        FillSolid(c, BoxAround(m, r + 1, r + 1), [&](Vec2 p) { return SdCapsule(p, m - d, m + d, 0.9f, 0.9f); }, colour);
    }
    FillSolid(c, BoxAround(m, 2, 2), [&](Vec2 p) { return SdCircle(p, m, std::max(0.9f, r * 0.3f)); }, Opaque(255, 255, 255));
    OutlineCrisp(c, Opaque(60, 40, 90));
    return c;
}

Canvas PaintZ(int sideLen, float height) {
    Canvas c(sideLen, sideLen);
    const Vec2 m{sideLen / 2.0f, sideLen / 2.0f};
    // Top bar a–b, diagonal b–d, bottom bar d–e; the glyph is 0.8·height wide.
    const float h = height / 2, w = height * 0.4f;
    const Vec2 a = m + Vec2{-w, -h}, b = m + Vec2{w, -h}, d = m + Vec2{-w, h}, e = m + Vec2{w, h};
    for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, d}, std::pair{d, e}})
        FillSolid(c, BoxOf({from, to}, 2), [&, from = from, to = to](Vec2 p) { return SdCapsule(p, from, to, 0.8f, 0.8f); },
                  Opaque(235, 240, 255));
    OutlineCrisp(c, Opaque(40, 40, 90));
    return c;
}

void OutlineCrisp(Canvas& c, Rgba outline) {
    const int w = c.Width(), h = c.Height();
    // The mask is taken first so rim pixels written in the second pass never count as solid
    // neighbours.
    std::vector<bool> solid(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) solid[static_cast<std::size_t>(y) * w + x] = c.At(x, y).a >= 0.5f;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgba& px = c.At(x, y);
            if (solid[static_cast<std::size_t>(y) * w + x]) {
                // Solid pixels keep their colour and become fully opaque.
                px.a = 1;
                continue;
            }
            bool near = false;
            // Only the four direct neighbours count, so a pixel touching the shape only diagonally
            // stays empty.
            for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                const int nx = x + dx, ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < w && ny < h && solid[static_cast<std::size_t>(ny) * w + nx]) near = true;
            }
            // Everything else is cleared, including faint antialiased fringe below 0.5 alpha.
            px = near ? outline : Rgba{};
        }
}

}  // namespace lumi::demo
