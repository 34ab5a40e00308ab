/*
 * Paints a cartoon gloved hand onto a Canvas from signed distance functions for each finger, the
 * back of the hand and the cuff. Each shape is laid out in the hand's own coordinates, with the
 * wrist at the origin and the fingers toward negative y, and Xform maps it onto the canvas.
 * FingerPoints is the shared finger geometry: PaintHand draws from it, and FingerTip uses the same
 * joint and tip, so a point it returns lands on a drawn fingertip. Later fills cover earlier ones,
 * so PaintHand's order of thumb, fingers, palm, stitches and cuff decides what overlaps what.
 */
#include "tools/demo_data/hand_art.h"

namespace lumi::demo {
namespace {

// Outline colour for the rim of every glove part and of the cuff.
const Rgba kInk = Opaque(24, 22, 40);

// Maps hand-local points to the canvas: mirror x first, then scale, rotate by `rotation` and move
// to `wrist`, so a mirrored hand is flipped before it is turned.
struct Xform {
    Vec2 wrist;
    float rotation, scale;
    bool mirror;
    Vec2 P(Vec2 local) const {
        if (mirror) local.x = -local.x;
        return wrist + Rotate(local * scale, rotation);
    }
    // Turns a hand-local angle into a canvas angle, negating it first for a mirrored hand to match
    // P.
    float Angle(float localAngle) const { return (mirror ? -localAngle : localAngle) + rotation; }
};

// A glove part from its distance function: dark ink at the rim, then the glove shaded
// toward the rim.
template <class Sdf>
void GlovePart(Canvas& c, Box box, Sdf&& sdf, const GloveColours& g, float ink, float depth) {
    // Pixels within `ink` of the rim get the outline. Deeper inside, the colour runs from `shade`
    // just past the ink to `face` once `depth` further in.
    Fill(c, box, sdf, [&](Vec2, float d) {
        if (d > -ink) return kInk;
        return MixColour(g.shade, g.face, Smooth(-ink, -ink - depth, d));
    });
}

// A finger's rest geometry in hand units: root centre, full straight length, and capsule radius.
struct FingerShape {
    Vec2 base;
    float length, radius;
};
const FingerShape kThumb{{-16, -22}, 27, 8.4f};
const FingerShape kPinky{{15.5f, -40}, 26, 7.0f};
const FingerShape kRing{{5.4f, -44}, 32, 7.9f};
const FingerShape kMiddle{{-5.2f, -45}, 35, 8.3f};
const FingerShape kIndex{{-15.5f, -42}, 31, 7.9f};

// The finger's joint and tip in the hand's own coordinates.
void FingerPoints(const FingerShape& shape, const FingerPose& f, Vec2& joint, Vec2& tip) {
    // A curled finger folds toward the palm: seen from the back it shortens to a knuckle.
    const float visible = shape.length * (1 - 0.68f * Clamp01(f.curl));
    // The joint sits 55% of the way along the visible length. For example, a straight middle
    // finger has visible 35 and a joint at 19.25; fully curled, visible is 35 × 0.32 = 11.2, so
    // the joint is at 6.16 and the outer segment is 5.04.
    const float half = visible * 0.55f;
    // Spread is measured from straight up in hand space, the hand-local −y.
    const Vec2 dir = Rotate(Vec2{0, -1}, f.angle);
    joint = shape.base + dir * half;
    // The outer segment turns a further `bend` past the spread direction.
    tip = joint + Rotate(dir, f.bend) * (visible - half);
}

void Finger(Canvas& c, const Xform& x, const FingerShape& shape, const FingerPose& f, const GloveColours& g) {
    const Vec2 base = shape.base;
    const float radius = shape.radius;
    Vec2 joint, tip;
    FingerPoints(shape, f, joint, tip);
    const Vec2 pb = x.P(base), pj = x.P(joint), pt = x.P(tip);
    // The capsule tapers to 0.92 of its radius at the tip.
    const float r = radius * x.scale, rt = radius * 0.92f * x.scale;
    // The union of the two segments, base to joint and joint to tip, which meet with a radius of
    // 0.96·r at the joint.
    auto sdf = [&](Vec2 p) { return std::min(SdCapsule(p, pb, pj, r, r * 0.96f), SdCapsule(p, pj, pt, r * 0.96f, rt)); };
    // The box is padded by the radius plus 2 pixels so the whole capsule fits inside. The ink
    // width scales with the hand.
    GlovePart(c, BoxOf({pb, pj, pt}, r + 2), sdf, g, 1.6f * x.scale, r * 0.9f);
    // A folded finger shows the crease of its knuckle.
    if (f.curl > 0.5f) {
        // The crease's ends are offset across the tip, rotated by the spread only and not the
        // bend, and then mapped to the canvas.
        const Vec2 k0 = x.P(tip + Rotate(Vec2{-radius * 0.55f, radius * 0.2f}, f.angle));
        const Vec2 k1 = x.P(tip + Rotate(Vec2{radius * 0.55f, radius * 0.2f}, f.angle));
        FillSolid(c, BoxOf({k0, k1}, 2), [&](Vec2 p) { return SdCapsule(p, k0, k1, 0.7f * x.scale, 0.7f * x.scale); }, Scale(g.shade, 0.7f));
    }
}

}  // namespace

// Colours are in the struct's order: face, shade, cuff.
GloveColours WhiteGlove() { return {Opaque(252, 252, 255), Opaque(178, 184, 214), Opaque(226, 228, 240)}; }
GloveColours YellowGlove() { return {Opaque(255, 232, 110), Opaque(214, 160, 40), Opaque(250, 200, 60)}; }
GloveColours PinkGlove() { return {Opaque(255, 196, 220), Opaque(214, 110, 156), Opaque(246, 150, 190)}; }
GloveColours MintGlove() { return {Opaque(190, 250, 214), Opaque(84, 178, 136), Opaque(140, 220, 180)}; }
GloveColours LilacGlove() { return {Opaque(226, 206, 255), Opaque(140, 104, 200), Opaque(190, 160, 240)}; }

// Uses HandPose's default spread of the fingers and thumb, with nothing curled.
HandPose OpenHand() { return HandPose{}; }

// Index stays nearly upright and straight. Middle, ring and pinky are fully curled, and the thumb
// is half curled with its tip bent 0.5 rad.
HandPose PointingHand() {
    HandPose h;
    h.index = {-0.04f, 0, 0};
    h.middle = {0.0f, 1, 0};
    h.ring = {0.06f, 1, 0};
    h.pinky = {0.12f, 1, 0};
    h.thumb = {-0.55f, 0.55f, 0.5f};
    return h;
}

// Same as the pointing hand, but with the index folded too.
HandPose Fist() {
    HandPose h = PointingHand();
    h.index = {-0.06f, 1, 0};
    return h;
}

void PaintHand(Canvas& c, Vec2 wrist, const HandPose& pose, const GloveColours& g) {
    const Xform x{wrist, pose.rotation, pose.scale, pose.mirror};
    const float s = pose.scale;
    // Thumb first: the palm's edge overlaps its root.
    Finger(c, x, kThumb, pose.thumb, g);
    Finger(c, x, kPinky, pose.pinky, g);
    Finger(c, x, kRing, pose.ring, g);
    Finger(c, x, kMiddle, pose.middle, g);
    Finger(c, x, kIndex, pose.index, g);

    // The back of the hand, with three stitched lines.
    const Vec2 palm = x.P({0, -25});
    // Angle 0 in hand space, so the palm box turns with the hand. Mirroring leaves it unchanged.
    const float palmAngle = x.Angle(0);
    GlovePart(c, BoxAround(palm, 30 * s, 30 * s), [&](Vec2 p) { return SdRoundBox(p, palm, 22 * s, 22 * s, 14 * s, palmAngle); }, g,
              1.6f * s, 9 * s);
    // Three stitches run from y −36 to −20, drawing together by 20% toward the wrist.
    for (float lx : {-7.0f, 0.0f, 7.0f}) {
        const Vec2 a = x.P({lx, -36}), b = x.P({lx * 0.8f, -20});
        FillSolid(c, BoxOf({a, b}, 2), [&](Vec2 p) { return SdCapsule(p, a, b, 0.8f * s, 0.8f * s); }, Scale(g.shade, 0.8f));
    }
    // The cuff, flaring toward the wrist.
    const std::vector<Vec2> cuff{x.P({-15, -6}), x.P({15, -6}), x.P({19, 6}), x.P({-19, 6})};
    // The polygon's distance minus 3·s widens the cuff by 3 and rounds its corners.
    Fill(c, BoxOf(cuff, 5 * s), [&](Vec2 p) { return SdPolygon(p, cuff) - 3 * s; }, [&](Vec2 p, float d) {
        if (d > -1.6f * s) return kInk;
        // Undoes translation, rotation and scale to get hand-local units. Mirroring can be skipped
        // because only l.y is used.
        const Vec2 l = Rotate(p - x.P({0, 0}), -x.rotation) * (1 / s);
        // Rolled bands across the cuff.
        const float band = 0.5f + 0.5f * std::cos((l.y + 2) * 0.9f);
        // Keeps the cuff between 55% and 100% of the way from shade to cuff colour.
        return MixColour(g.shade, g.cuff, 0.55f + 0.45f * band);
    });
}

Vec2 FingerTip(Vec2 wrist, const HandPose& pose, Digit digit) {
    const Xform x{wrist, pose.rotation, pose.scale, pose.mirror};
    // Starts on the thumb. Digit::Thumb keeps it, and the other digits replace it.
    const FingerShape* shape = &kThumb;
    const FingerPose* f = &pose.thumb;
    switch (digit) {
        case Digit::Thumb: break;
        case Digit::Index: shape = &kIndex, f = &pose.index; break;
        case Digit::Middle: shape = &kMiddle, f = &pose.middle; break;
        case Digit::Ring: shape = &kRing, f = &pose.ring; break;
        case Digit::Pinky: shape = &kPinky, f = &pose.pinky; break;
    }
    Vec2 joint, tip;
    FingerPoints(*shape, *f, joint, tip);
    // The rounded end reaches one radius past the tip's centre.
    const Vec2 out = tip - joint;
    const float len = Length(out);
    // A zero-length segment has no direction, so the tip centre is returned instead of dividing by
    // zero.
    return x.P(len > 0 ? tip + out * (shape->radius * 0.92f / len) : tip);
}

}  // namespace lumi::demo
