/*
 * Paints the revue's layers as canvases from signed-distance shapes. Fill takes a box, a distance
 * function and a colour function of the point and its distance; FillSolid takes one colour. The
 * backdrop, curtains and footlights are flat paintings. The dancer is built from DancerPose joint
 * points in three dimensions: they are rotated about her vertical axis, projected into the frame,
 * and queued as parts with a depth that are drawn far to near. Poses are built by copying
 * PoseArmsHigh or PoseSecond and moving some joints, and Blend mixes every joint and the crouch
 * with one factor.
 */
#include "tools/demo_data/revue_art.h"

#include <algorithm>
#include <functional>
#include <tuple>

namespace lumi::demo {
namespace {

const Rgba kVelvet = Opaque(170, 18, 36);
const Rgba kVelvetDark = Opaque(70, 4, 16);
const Rgba kGold = Opaque(238, 190, 70);
const Rgba kGoldDark = Opaque(150, 100, 30);

}  // namespace

Canvas PaintBackdrop() {
    Canvas c(kStageW, kStageH);
    // The back wall: deep blue, a little lighter in the middle, with a painted starry sky.
    for (int y = 0; y < kStageH; ++y)
        for (int x = 0; x < kStageW; ++x) {
            // Distances are normalised from (160, 240), so v is 1 at the centre, 0.4 at the middle
            // of a side edge and clamps to 0 at a corner (1 − 0.6·2).
            const float dx = (x - 160) / 160.0f, dy = (y - 240) / 240.0f;
            const float v = Clamp01(1 - 0.6f * (dx * dx + dy * dy));
            c.At(x, y) = MixColour(Opaque(10, 8, 36), Opaque(40, 30, 92), v);
        }
    // A fixed seed gives the same 70 stars on every run.
    Prng rng(31337);
    for (int i = 0; i < 70; ++i) {
        const Vec2 s{rng.Range(40, 280), rng.Range(60, 340)};
        const float r = rng.Range(0.5f, 1.3f);
        // The 2-pixel box covers the largest radius, 1.3, plus an edge.
        FillSolid(c, BoxAround(s, 2, 2), [&](Vec2 p) { return SdCircle(p, s, r); }, Opaque(200, 200, 240));
    }
    // A painted crescent on the backdrop.
    const Vec2 m{230, 120};
    // The max of one disc and a negated, offset disc cuts the second disc out of the first,
    // leaving a crescent.
    FillSolid(c, BoxAround(m, 24, 24), [&](Vec2 p) { return std::max(SdCircle(p, m, 20), -SdCircle(p, m + Vec2{-8, -5}, 17)); },
              Opaque(250, 236, 170));
    // The floor: boards running toward the back, lit warm.
    const float top = 360;
    const Vec2 vanish{160, 180};
    for (int y = static_cast<int>(top); y < kStageH; ++y)
        for (int x = 0; x < kStageW; ++x) {
            const float t = (y - top) / (kStageH - top);
            // Which board: lines through the vanishing point.
            const float u = (x - vanish.x) / (y - vanish.y) * 8;
            const float f = u - std::floor(u);
            Rgba wood = MixColour(Opaque(92, 52, 26), Opaque(176, 110, 56), 0.35f + 0.45f * t);
            // Pixels within 0.06 of a board boundary are darkened into seams.
            if (f < 0.06f || f > 0.94f) wood = Scale(wood, 0.55f);
            c.At(x, y) = wood;
        }
    // A dark line at y = 360 separates wall and floor.
    for (int x = 0; x < kStageW; ++x) c.At(x, static_cast<int>(top)) = Opaque(40, 22, 12);
    return c;
}

Canvas PaintCurtains() {
    Canvas c(kStageW, kStageH);
    // Side curtains hanging in folds, gathered a little toward the floor.
    auto curtain = [&](bool left) {
        // The whole canvas is tested, and the distance is the signed gap to the curtain's inner
        // edge. That edge sits 34 px in at the top and 44 px near the floor. Two Smooth ramps
        // meeting at y = 330 pull it in by up to 6 px around there.
        Fill(c, Box{0, 0, static_cast<float>(kStageW), static_cast<float>(kStageH)},
             [&](Vec2 p) {
                 const float gather = 34 + 10 * Smooth(300, 470, p.y) - 6 * Smooth(250, 330, p.y) * Smooth(400, 330, p.y);
                 return left ? p.x - gather : (kStageW - gather) - p.x;
             },
             [&](Vec2 p, float d) {
                 // Folds are measured from each curtain's outer side, so both curtains fold alike.
                 const float fold = 0.5f + 0.5f * std::sin((left ? p.x : kStageW - p.x) * 0.42f + p.y * 0.004f);
                 Rgba v = MixColour(kVelvetDark, kVelvet, 0.25f + 0.75f * fold);
                 // The last 6 pixels before the inner edge darken by up to 70%.
                 v = MixColour(v, kVelvetDark, Smooth(-6, 0, d) * 0.7f);
                 return v;
             });
    };
    curtain(true);
    curtain(false);
    // The valance: five swags with a gold fringe.
    auto swagBottom = [](float x) {
        // The valance is split into five 64-px swags. The bottom is at 40 where swags meet and at
        // 58 at a swag's middle (x = 32 gives u = 0.5).
        const float w = kStageW / 5.0f;
        const float u = (x - std::floor(x / w) * w) / w;
        return 40 + 18 * std::sin(u * kPi);
    };
    Fill(c, Box{0, 0, static_cast<float>(kStageW), 70}, [&](Vec2 p) { return p.y - swagBottom(p.x); },
         [&](Vec2 p, float d) {
             const float w = kStageW / 5.0f;
             const float u = (p.x - std::floor(p.x / w) * w) / w;
             // Draped folds follow the swag's curve.
             const float fold = 0.5f + 0.5f * std::sin((p.y - 18 * std::sin(u * kPi)) * 0.35f);
             Rgba v = MixColour(kVelvetDark, kVelvet, 0.3f + 0.7f * fold);
             // A 5-px band along the swag's lower edge becomes gold trim, running from dark gold
             // at d = −5 to full gold at d = −2.
             if (d > -5) v = MixColour(kGoldDark, kGold, Clamp01((d + 5) / 3));
             return v;
         });
    // Fringe: short gold threads under the valance.
    for (int x = 0; x < kStageW; x += 3) {
        // A thread every 3 px: x = 3, 9, … are gold and multiples of 6 are dark gold.
        const float y0 = swagBottom(x + 0.5f);
        const Vec2 a{x + 0.5f, y0}, b{x + 0.5f, y0 + 6};
        FillSolid(c, BoxOf({a, b}, 2), [&](Vec2 p) { return SdCapsule(p, a, b, 0.7f, 0.5f); }, x % 6 ? kGold : kGoldDark);
    }
    // Tassels where the swags meet.
    for (int k = 0; k <= 5; ++k) {
        // k from 0 to 5 gives six tassels, at x = 0, 64, …, 320: both edges and the four joins.
        const Vec2 t{k * kStageW / 5.0f, 44};
        const std::vector<Vec2> tassel{t + Vec2{-2, 0}, t + Vec2{2, 0}, t + Vec2{5, 18}, t + Vec2{-5, 18}};
        Fill(c, BoxOf(tassel, 2), [&](Vec2 p) { return SdPolygon(p, tassel); },
             [&](Vec2 p, float) { return MixColour(kGold, kGoldDark, Clamp01((p.y - t.y) / 18)); });
        FillSolid(c, BoxAround(t, 5, 5), [&](Vec2 p) { return SdCircle(p, t, 3.5f); }, kGold);
    }
    // A gold picture frame around the opening.
    Fill(c, Box{0, 0, static_cast<float>(kStageW), static_cast<float>(kStageH)},
         [&](Vec2 p) { return std::min({p.x - 4, p.y - 4, kStageW - 4 - p.x, kStageH - 4 - p.y}); },
         [&](Vec2 p, float d) { return MixColour(kGold, kGoldDark, Clamp01((d + 4) / 4)); });
    return c;
}

Canvas PaintFootlights(int phase) {
    Canvas c(kStageW, 24);
    for (int k = 0; k < 9; ++k) {
        // Nine bulbs 34 px apart, from x = 24 to 296.
        const Vec2 b{24 + k * 34.0f, 20};
        // Every third bulb is bright, and the phase shifts which: phase 0 lights k = 0, 3, 6 and
        // phase 1 lights k = 2, 5, 8.
        const bool bright = (k + phase) % 3 == 0;
        // The reflector behind the bulb, then the bulb.
        FillSolid(c, BoxAround(b, 12, 8), [&](Vec2 p) { return std::max(SdEllipse(p, b, 11, 7), p.y - b.y); }, Opaque(120, 96, 40));
        Fill(c, BoxAround(b + Vec2{0, -3}, 7, 7), [&](Vec2 p) { return SdCircle(p, b + Vec2{0, -3}, 5); }, [&](Vec2 p, float) {
            // A highlight above and left of the bulb centre fades over 6 px, at half strength on
            // dim bulbs.
            const float k2 = Clamp01(1 - Length(p - (b + Vec2{-1, -5})) / 6);
            return MixColour(bright ? Opaque(255, 200, 90) : Opaque(200, 130, 50), Opaque(255, 255, 230), k2 * (bright ? 1.0f : 0.5f));
        });
    }
    return c;
}

// Joint offsets from the point between her feet, with negative y upward. Hands meet above the
// head, and the other poses copy this one and change some joints.
DancerPose PoseArmsHigh() {
    DancerPose p;
    p.shoulderL = {-9, -98, 0}, p.elbowL = {-17, -116, 4}, p.handL = {-5, -132, 5};
    p.shoulderR = {9, -98, 0}, p.elbowR = {17, -116, 4}, p.handR = {5, -132, 5};
    p.hipL = {-4, -62, 0}, p.kneeL = {-3.5f, -32, 0}, p.toeL = {-2, 0, 1};
    p.hipR = {4, -62, 0}, p.kneeR = {3.5f, -32, 0}, p.toeR = {2, 0, 1};
    return p;
}

DancerPose PosePasse() {
    DancerPose p = PoseArmsHigh();
    p.elbowL = {-17, -88, 9}, p.handL = {-4, -82, 16};
    p.elbowR = {17, -88, 9}, p.handR = {4, -82, 16};
    p.kneeR = {17, -40, 6}, p.toeR = {0, -33, 2};
    p.kneeL = {-1, -32, 0}, p.toeL = {0, 0, 1};
    return p;
}

DancerPose PoseArabesque() {
    DancerPose p = PoseArmsHigh();
    p.elbowR = {10, -100, 16}, p.handR = {12, -104, 34};
    p.elbowL = {-22, -100, -4}, p.handL = {-38, -102, -8};
    p.kneeL = {-1, -32, 0}, p.toeL = {0, 0, 1};
    p.kneeR = {5, -56, -26}, p.toeR = {6, -56, -52};
    return p;
}

DancerPose PoseSecond() {
    DancerPose p = PoseArmsHigh();
    p.elbowL = {-22, -98, 2}, p.handL = {-37, -94, 2};
    p.elbowR = {22, -98, 2}, p.handR = {37, -94, 2};
    p.kneeR = {12, -32, 0}, p.toeR = {24, 0, 1};
    return p;
}

DancerPose PosePlie() {
    DancerPose p = PoseSecond();
    p.elbowL = {-18, -80, 6}, p.handL = {-24, -66, 8};
    p.elbowR = {18, -80, 6}, p.handR = {24, -66, 8};
    p.kneeL = {-14, -30, 6}, p.toeL = {-10, 0, 1};
    p.kneeR = {14, -30, 6}, p.toeR = {10, 0, 1};
    p.crouch = 8;
    return p;
}

// Every joint and the crouch are mixed with the same t. The scenes use 0.5 for the halfway frames.
DancerPose Blend(const DancerPose& a, const DancerPose& b, float t) {
    auto m = [t](DancerPose::P3 u, DancerPose::P3 v) { return DancerPose::P3{Mix(u.x, v.x, t), Mix(u.y, v.y, t), Mix(u.z, v.z, t)}; };
    DancerPose r;
    r.shoulderL = m(a.shoulderL, b.shoulderL), r.elbowL = m(a.elbowL, b.elbowL), r.handL = m(a.handL, b.handL);
    r.shoulderR = m(a.shoulderR, b.shoulderR), r.elbowR = m(a.elbowR, b.elbowR), r.handR = m(a.handR, b.handR);
    r.hipL = m(a.hipL, b.hipL), r.kneeL = m(a.kneeL, b.kneeL), r.toeL = m(a.toeL, b.toeL);
    r.hipR = m(a.hipR, b.hipR), r.kneeR = m(a.kneeR, b.kneeR), r.toeR = m(a.toeR, b.toeR);
    r.crouch = Mix(a.crouch, b.crouch, t);
    return r;
}

Canvas PaintDancer(const DancerPose& pose, float turn) {
    Canvas c(kDancerW, kDancerH);
    const Vec2 foot{static_cast<float>(kDancerFootX), static_cast<float>(kDancerFootY)};
    // Rotating by turn gives screen x = x·cos + z·sin and depth = −x·sin + z·cos; y is unchanged.
    // At turn π/2, a hand at z = 34 shows 34 px right of her axis.
    const float cs = std::cos(turn), sn = std::sin(turn);
    struct Projected {
        Vec2 p;
        float z;
    };
    auto proj = [&](DancerPose::P3 q, bool body = true) {
        // Limbs pass body = false for knee and toe, so crouch lowers the hips but the feet stay on
        // the floor. Arms are lowered whole.
        const float y = q.y + (body ? pose.crouch : 0);
        return Projected{foot + Vec2{q.x * cs + q.z * sn, y}, -q.x * sn + q.z * cs};
    };
    const Rgba skin = Opaque(252, 228, 214), skinShade = Opaque(214, 170, 170);
    const Rgba bodice = Opaque(238, 120, 168), tights = Opaque(250, 214, 224), shoe = Opaque(246, 160, 190);
    const Rgba tutu = Opaque(255, 232, 244), tutuShade = Opaque(220, 170, 206), hair = Opaque(74, 42, 32);

    // Parts drawn far to near.
    struct Part {
        float z;
        std::function<void()> draw;
    };
    std::vector<Part> parts;
    // Each limb is two capsules, root to middle and middle to end, tapering from r0 through the
    // mean to r1, plus a round end. Its depth is the mean of its three joints.
    auto limb = [&](DancerPose::P3 a, DancerPose::P3 b, DancerPose::P3 d, float r0, float r1, Rgba col, Rgba end, float rEnd,
                    bool body) {
        const Projected pa = proj(a), pb = proj(b, body), pd = proj(d, body);
        // Capturing by value keeps the projected points and colours alive after limb returns; only
        // the canvas is shared.
        parts.push_back({(pa.z + pb.z + pd.z) / 3, [=, &c] {
                             for (const auto& segment : {std::tuple{pa.p, pb.p, r0, (r0 + r1) / 2}, std::tuple{pb.p, pd.p, (r0 + r1) / 2, r1}}) {
                                 // Plain variables: clang 14 lets no lambda capture a structured binding.
                                 const Vec2 u = std::get<0>(segment), v = std::get<1>(segment);
                                 const float ru = std::get<2>(segment), rv = std::get<3>(segment);
                                 // Edges within 0.9 px are darkened to 70%, and the inside shades
                                 // across x.
                                 Fill(c, BoxOf({u, v}, std::max(ru, rv) + 2), [&](Vec2 p) { return SdCapsule(p, u, v, ru, rv); },
                                      [&](Vec2 p, float dd) { return dd > -0.9f ? Scale(col, 0.7f) : MixColour(col, Scale(col, 0.85f), Clamp01((p.x - u.x) / 6 + 0.5f)); });
                             }
                             FillSolid(c, BoxAround(pd.p, rEnd + 1, rEnd + 1), [&](Vec2 p) { return SdCircle(p, pd.p, rEnd); }, end);
                         }});
    };
    limb(pose.hipL, pose.kneeL, pose.toeL, 3.6f, 2.2f, tights, shoe, 2.4f, false);
    limb(pose.hipR, pose.kneeR, pose.toeR, 3.6f, 2.2f, tights, shoe, 2.4f, false);
    limb(pose.shoulderL, pose.elbowL, pose.handL, 2.4f, 1.7f, skin, skin, 2.2f, true);
    limb(pose.shoulderR, pose.elbowR, pose.handR, 2.4f, 1.7f, skin, skin, 2.2f, true);

    // The torso and tutu sit at depth 0; the head at a little in front.
    parts.push_back({0.0f, [&] {
        // The hips sit 62 px above the feet, lowered by the crouch.
        const Vec2 hip = foot + Vec2{0, -62 + pose.crouch};
        // Tutu: layered discs seen a little from above, the frilled edge turning with her.
        for (int layer = 0; layer < 2; ++layer) {
            // The second layer is 5 px narrower and 2 px higher, and is drawn over the first.
            const float rx = 30.0f - layer * 5, ry = 8.0f - layer * 1.5f;
            const Vec2 tc = hip + Vec2{0, -2.0f - layer * 2};
            Fill(c, BoxAround(tc, rx + 4, ry + 4), [&](Vec2 p) {
                const Vec2 q = p - tc;
                const float a = std::atan2(q.y / ry, q.x / rx);
                // |sin(8a)| gives sixteen scallops round the rim, and adding turn·8 moves them as
                // she turns.
                const float frill = 1.5f * std::abs(std::sin(a * 8 + turn * 8));
                return SdEllipse(p, tc, rx + frill, ry + frill * 0.4f);
            }, [&](Vec2 p, float d) {
                const float shade = Clamp01((p.y - tc.y) / ry * 0.5f + 0.5f);
                Rgba t = MixColour(tutu, tutuShade, shade * 0.7f + (layer ? 0.0f : 0.2f));
                return d > -1.0f ? tutuShade : t;
            });
        }
        // Bodice: from waist to chest.
        const Vec2 chest = foot + Vec2{0, -92 + pose.crouch};
        // The bodice is 8 px to each side when she faces out or away, and 6.5 px side-on.
        const float w = 6.5f + 1.5f * std::abs(cs);
        const std::vector<Vec2> torso{hip + Vec2{-w * 0.8f, -2}, hip + Vec2{w * 0.8f, -2}, chest + Vec2{w, -2}, chest + Vec2{-w, -2}};
        Fill(c, BoxOf(torso, 2), [&](Vec2 p) { return SdPolygon(p, torso) - 1.5f; },
             [&](Vec2 p, float d) { return d > -0.9f ? Scale(bodice, 0.7f) : MixColour(bodice, Opaque(255, 180, 210), Clamp01((chest.x + 2 - p.x) / 8)); });
        // Neck and shoulders in skin above the bodice.
        const Vec2 neck = foot + Vec2{0, -101 + pose.crouch};
        FillSolid(c, BoxOf({chest, neck}, 4), [&](Vec2 p) { return SdCapsule(p, chest + Vec2{0, -1}, neck, 4.5f, 2.6f); }, skin);
    }});
    parts.push_back({1.0f, [&] {
        const Vec2 head = foot + Vec2{0, -111 + pose.crouch};
        // The face shows unless she is turned mostly away (cos ≤ −0.2). Eyes need cos > 0.3.
        const bool facing = cs > -0.2f;
        FillSolid(c, BoxAround(head, 11, 11), [&](Vec2 p) { return SdCircle(p, head, 9.4f); }, Scale(hair, 0.7f));
        Fill(c, BoxAround(head, 11, 11), [&](Vec2 p) { return SdCircle(p, head, 8.6f); }, [&](Vec2 p, float) {
            // The face turns with her; the rest of the head is hair.
            const float faceX = head.x + sn * 3.5f;
            // The face patch slides sideways by sin·3.5 and shrinks as cos falls.
            const float onFace = facing ? Clamp01(1.6f - Length(p - Vec2{faceX, head.y + 1.5f}) / (4.5f + 2 * cs)) : 0;
            const Rgba h = MixColour(hair, Opaque(120, 76, 56), Clamp01((p.x - head.x) / 10 + 0.3f));
            return MixColour(h, skin, Clamp01(onFace) * Clamp01((p.y - head.y + 3.5f) / 2));
        });
        // The bun, behind the head.
        const Vec2 bun = head + Vec2{-sn * 6.5f, -5.5f};
        FillSolid(c, BoxAround(bun, 5, 5), [&](Vec2 p) { return SdCircle(p, bun, 3.6f); }, hair);
        if (facing && cs > 0.3f) {
            for (float s : {-1.0f, 1.0f}) {
                const Vec2 eye = head + Vec2{sn * 3.5f + s * 2.6f * cs, 1.8f};
                // Eye width 0.8·cos + 0.2 narrows the eyes as she turns side-on.
                FillSolid(c, BoxAround(eye, 2, 2), [&](Vec2 p) { return SdEllipse(p, eye, 0.8f * cs + 0.2f, 1.1f); }, Opaque(40, 30, 60));
                const Vec2 cheek = eye + Vec2{s * 1.2f, 2.6f};
                Fill(c, BoxAround(cheek, 3, 3), [&](Vec2 p) { return SdCircle(p, cheek, 1.5f); },
                     [](Vec2, float d) { return Rgba{250, 140, 160, 0.6f * Clamp01(-d)}; });
            }
        }
        // A little tiara.
        const Vec2 tiara = head + Vec2{sn * 2.0f, -6.5f};
        // The tiara's width follows |cos| but never drops below 0.3 of it.
        FillSolid(c, BoxAround(tiara, 4, 3), [&](Vec2 p) { return SdEllipse(p, tiara, 3.2f * std::max(0.3f, std::abs(cs)), 1.2f); }, kGold);
    }});
    (void)skinShade;

    // stable_sort keeps queue order among equal depths, so legs queued before arms stay first. The
    // torso is at depth 0 and the head at 1.
    std::stable_sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) { return a.z < b.z; });
    for (const Part& p : parts) p.draw();
    return c;
}

}  // namespace lumi::demo
