/*
 * Paints a fixed 640×480 night scene onto a new Canvas in back-to-front layers. The layers are a
 * graded sky with stars, clouds, a crescent moon, hills with trees and a lit village, a lake with
 * glints, and a doll on a swing hung from the moon. Each layer paints over the ones before it, so
 * PaintMoonlitPicture's call order sets what covers what. Shared constants for the moon, horizon
 * and shore tie the layers together: stars avoid the moon, glints gather under it, and trees and
 * houses sit on the hill curves. Scattered items draw from Prng instances seeded with constants.
 */
#include "tools/demo_data/moonlit_picture.h"

#include <utility>

namespace lumi::demo {
namespace {

// The full-canvas loops in PaintSky, PaintLand and PaintLake use these sizes directly rather than
// the canvas's own, so the canvas must be this size.
constexpr int kW = 640, kH = 480;
const Vec2 kMoon{452, 128};
constexpr float kMoonR = 92;
const Vec2 kMoonCut{418, 104};  // the dark disc that leaves the crescent
constexpr float kMoonCutR = 84;
// kHorizon is where the sky gradient ends and the far hills sit. kShore is the top row of the
// lake.
constexpr float kHorizon = 352;
constexpr float kShore = 392;

// Adds light to every pixel, falling off exponentially with distance: k = strength ·
// e^(−d/radius). For example, with radius 150 and strength 0.55, a pixel 150 away gets k ≈ 0.20.
// Each channel is capped at 255, and alpha is untouched.
void AddGlow(Canvas& c, Vec2 centre, float radius, Rgba colour, float strength) {
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x) {
            const float d = Length(Vec2{x + 0.5f, y + 0.5f} - centre);
            const float k = strength * std::exp(-d / radius);
            Rgba& p = c.At(x, y);
            p.r = std::min(255.0f, p.r + colour.r * k);
            p.g = std::min(255.0f, p.g + colour.g * k);
            p.b = std::min(255.0f, p.b + colour.b * k);
        }
}

void PaintSky(Canvas& c) {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // t runs from 0 at the top to 1 at the horizon and is clamped below it. The power 1.6
            // keeps the upper sky dark longer: halfway down, the mix is about 0.33.
            const float t = Clamp01(y / kHorizon);
            Rgba top = Opaque(8, 12, 42), low = Opaque(62, 52, 112);
            c.At(x, y) = MixColour(top, low, std::pow(t, 1.6f));
        }
    AddGlow(c, kMoon, 150, Opaque(110, 120, 190), 0.55f);

    Prng rng(20240611);
    for (int i = 0; i < 220; ++i) {
        const Vec2 s{rng.Range(0, kW), rng.Range(0, kHorizon - 20)};
        // The product of two uniform draws skews sizes toward small. Radii range from 0.45 to
        // 1.65.
        const float size = 0.45f + rng.Unit() * rng.Unit() * 1.2f;
        const float bright = 0.45f + 0.55f * rng.Unit();
        const float warm = rng.Unit();
        // All of a star's random draws happen before this skip, so dropping a star near the moon
        // doesn't shift the values drawn for later stars.
        if (Length(s - kMoon) < kMoonR + 30) continue;
        // `bright` blends each channel between the star's tint and a dim floor of 60, 60 and 90.
        // `warm` moves red from 190 to 255 and green from 210 to 240.
        const Rgba colour{Mix(190, 255, warm) * bright + 60 * (1 - bright), Mix(210, 240, warm) * bright + 60 * (1 - bright),
                          255 * bright + 90 * (1 - bright), 1};
        FillSolid(c, BoxAround(s, size + 1, size + 1), [&](Vec2 p) { return SdCircle(p, s, size); }, colour);
        // Only the largest stars, where the two-draw product is above 0.625, get a glint.
        if (size > 1.2f) {
            // A four-pointed glint on the brightest stars.
            for (float a : {0.0f, kPi / 2}) {
                // Two perpendicular capsules, each reaching 4.5 × size either side of the star.
                const Vec2 d = Rotate(Vec2{size * 4.5f, 0}, a);
                Fill(c, BoxAround(s, size * 5, size * 5), [&](Vec2 p) { return SdCapsule(p, s - d, s + d, 0.5f, 0.5f); },
                     [&](Vec2 p, float) {
                         Rgba g = colour;
                         // Alpha fades linearly from 0.8 at the star to 0 at the glint's ends.
                         g.a = 0.8f * Clamp01(1 - Length(p - s) / (size * 4.5f));
                         return g;
                     });
            }
        }
    }
}

void PaintMoon(Canvas& c) {
    // A tight warm halo added before the disc is drawn.
    AddGlow(c, kMoon, 40, Opaque(150, 150, 120), 0.5f);
    // The moon's disc minus the cut disc: max(a, −b) keeps the points inside the moon but outside
    // the cut.
    auto crescent = [](Vec2 p) { return std::max(SdCircle(p, kMoon, kMoonR), -SdCircle(p, kMoonCut, kMoonCutR)); };
    Fill(c, BoxAround(kMoon, kMoonR + 2, kMoonR + 2), crescent, [](Vec2 p, float d) {
        // 0 at the moon's rim, rising to 1 at 20 pixels inside it.
        const float inner = Clamp01(-SdCircle(p, kMoon, kMoonR) / 20);
        Rgba m = MixColour(Opaque(255, 250, 215), Opaque(238, 222, 170), inner);
        // A few soft seas on its face.
        static const float kSeas[][3] = {{500, 150, 12}, {485, 190, 9}, {520, 110, 7}};
        for (const auto& sea : kSeas) {
            // Each sea darkens toward its centre, fading out linearly over its radius.
            const float k = Clamp01(1 - Length(p - Vec2{sea[0], sea[1]}) / sea[2]);
            m = MixColour(m, Opaque(222, 206, 160), 0.6f * k);
        }
        // Lightens a band up to 3 pixels inside the rim, by at most 60%.
        m = MixColour(m, Opaque(255, 255, 240), Smooth(-3, 0, d) * 0.6f);
        return m;
    });
}

void PaintClouds(Canvas& c) {
    struct Puff {
        float x, y, r;
    };
    const std::vector<std::vector<Puff>> clouds = {
        {{70, 96, 18}, {96, 88, 24}, {128, 94, 20}, {152, 102, 14}, {46, 104, 12}},
        {{220, 182, 14}, {244, 174, 20}, {272, 180, 16}, {296, 188, 11}},
        {{560, 250, 16}, {590, 242, 22}, {622, 250, 18}, {540, 258, 10}},
    };
    for (const auto& cloud : clouds) {
        auto sdf = [&](Vec2 p) {
            float d = 1e9f;
            // A union of flattened ellipses, 1.5·r wide and 0.7·r tall.
            for (const Puff& pf : cloud) d = std::min(d, SdEllipse(p, {pf.x, pf.y}, pf.r * 1.5f, pf.r * 0.7f));
            // Cuts every puff off at 10 below the first puff's y, giving the cloud a flat base.
            return std::max(d, p.y - (cloud[0].y + 10));
        };
        // Starts inverted so the first puff sets each side, then grows to cover every puff.
        Box box{1e9f, 1e9f, -1e9f, -1e9f};
        for (const Puff& pf : cloud) {
            box.left = std::min(box.left, pf.x - pf.r * 1.6f);
            box.right = std::max(box.right, pf.x + pf.r * 1.6f);
            box.top = std::min(box.top, pf.y - pf.r);
            box.bottom = std::max(box.bottom, pf.y + pf.r);
        }
        Fill(c, box, [&](Vec2 p) { return sdf(p) - 4; }, [&](Vec2 p, float d) {
            // Lit from the moon: brighter on the side that faces it.
            const Vec2 toMoon = kMoon - p;
            // (x − y) is largest when the moon is to the right and above, since canvas y grows
            // downward. Dividing by 1.4 × length keeps lit close to the 0..1 range.
            const float lit = Clamp01(0.5f + 0.5f * (toMoon.x - toMoon.y) / (Length(toMoon) * 1.4f));
            Rgba col = MixColour(Opaque(54, 58, 104), Opaque(150, 150, 196), lit * Smooth(-2, 6, d + 8));
            // Alpha ramps from 0 at d = 4 to 0.6 at d = −14, giving a soft edge.
            col.a = 0.6f * Clamp01(-(d - 4) / 18);
            return col;
        });
    }
}

// The ridge sits 26 above the horizon and waves by up to 23, so its y stays between about 303 and
// 349.
float FarHill(float x) { return kHorizon - 26 - 14 * std::sin(x * 0.011f + 1.2f) - 9 * std::sin(x * 0.027f + 0.3f); }
// The ridge waves around 30 above the shore, then drops 0.05 pixel per pixel right of x = 380, for
// 13 pixels by the right edge.
float NearHill(float x) { return kShore - 30 + 12 * std::sin(x * 0.008f + 2.0f) - 8 * std::sin(x * 0.021f + 4.1f) + std::max(0.0f, (x - 380) * 0.05f); }

void PaintLand(Canvas& c) {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float fx = x + 0.5f, fy = y + 0.5f;
            // Fills from the ridge down to 6 pixels past the horizon. k blends the ridge's top
            // pixel for a one-pixel soft edge.
            if (fy > FarHill(fx) && fy < kHorizon + 6) {
                const float k = Clamp01(fy - FarHill(fx));
                c.At(x, y) = MixColour(c.At(x, y), Opaque(34, 38, 82), k);
            }
        }
    // Trees on the far ridge.
    Prng rng(77);
    for (int i = 0; i < 36; ++i) {
        const float x = rng.Range(0, kW);
        // 3 pixels below the ridge, so the triangle's base is buried in the hill.
        const float base = FarHill(x) + 3;
        const float h = rng.Range(8, 18);
        const std::vector<Vec2> tree{{x - h * 0.3f, base}, {x, base - h}, {x + h * 0.3f, base}};
        FillSolid(c, BoxOf(tree, 2), [&](Vec2 p) { return SdPolygon(p, tree); }, Opaque(26, 30, 66));
    }
    // The near hill with the village.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float fx = x + 0.5f, fy = y + 0.5f;
            const float top = NearHill(fx);
            // The two Clamp01 factors soften both the ridge line and the shore edge. The fill
            // darkens over its first 40 pixels downward.
            if (fy > top - 1 && fy < kShore + 1) {
                const float k = Clamp01(fy - top) * Clamp01(kShore + 1 - fy);
                c.At(x, y) = MixColour(c.At(x, y), MixColour(Opaque(30, 36, 64), Opaque(18, 22, 44), Clamp01((fy - top) / 40)), k);
            }
        }
    struct House {
        float x, w, h;
        bool spire;
    };
    const House houses[] = {{60, 26, 20, false}, {92, 22, 16, false}, {128, 30, 24, true},  {170, 24, 18, false},
                            {204, 20, 14, false}, {236, 28, 20, false}, {300, 22, 16, false}, {560, 26, 20, false},
                            {594, 22, 16, false}};
    for (const House& h : houses) {
        // The base sits 10 below the hill line at the house's middle, so the walls sink into the
        // slope.
        const float base = NearHill(h.x + h.w / 2) + 10;
        const Vec2 bc{h.x + h.w / 2, base - h.h / 2};
        FillSolid(c, BoxAround(bc, h.w / 2 + 1, h.h / 2 + 1), [&](Vec2 p) { return SdRoundBox(p, bc, h.w / 2, h.h / 2, 0.5f); },
                  Opaque(40, 40, 70));
        // A spire rises 34 above the wall top, and a plain roof rises 12.
        const float roofTop = h.spire ? base - h.h - 34 : base - h.h - 12;
        const std::vector<Vec2> roof{{h.x - 3, base - h.h + 1}, {h.x + h.w / 2, roofTop}, {h.x + h.w + 3, base - h.h + 1}};
        FillSolid(c, BoxOf(roof, 2), [&](Vec2 p) { return SdPolygon(p, roof); }, Opaque(58, 44, 70));
        // Lit windows.
        for (int k = 0; k < (h.w > 24 ? 2 : 1); ++k) {
            const Vec2 wc{h.x + (h.w > 24 ? h.w * (0.3f + 0.4f * k) : h.w / 2), base - h.h * 0.55f};
            Fill(c, BoxAround(wc, 4, 5), [&](Vec2 p) { return SdRoundBox(p, wc, 2.5f, 3.2f, 0.4f); },
                 [](Vec2, float) { return Opaque(255, 214, 120); });
        }
        if (h.spire) {
            const Vec2 wc{h.x + h.w / 2, base - h.h - 12};
            FillSolid(c, BoxAround(wc, 4, 4), [&](Vec2 p) { return SdCircle(p, wc, 2.6f); }, Opaque(255, 226, 150));
        }
    }
    // A faint warm glow over the left group of houses.
    AddGlow(c, {150, kShore - 40}, 40, Opaque(120, 90, 30), 0.25f);
}

void PaintLake(Canvas& c) {
    Prng rng(4242);
    for (int y = static_cast<int>(kShore); y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float t = Clamp01((y - kShore) / (kH - kShore));
            c.At(x, y) = MixColour(Opaque(40, 40, 90), Opaque(14, 16, 44), t);
        }
    // Moonlight broken on the ripples, and the village's lights.
    for (int i = 0; i < 260; ++i) {
        // The product of two draws crowds glints toward the shore.
        const float y = kShore + 3 + rng.Unit() * rng.Unit() * (kH - kShore);
        // The band widens going down: about 19 either side near the shore and 95 at the bottom
        // edge.
        const float spread = 16 + (y - kShore) * 0.9f;
        const float x = kMoon.x + 10 + (rng.Unit() - 0.5f) * 2 * spread;
        // Glints shorten toward the band's edges. The +1 keeps the divisor above zero.
        const float len = rng.Range(4, 16) * (1 - std::abs(x - kMoon.x - 10) / (spread + 1));
        const float bright = 0.5f + 0.5f * rng.Unit();
        Fill(c, BoxAround({x, y}, len + 2, 2), [&](Vec2 p) { return SdCapsule(p, {x - len / 2, y}, {x + len / 2, y}, 0.6f, 0.6f); },
             [&](Vec2, float) { return Rgba{255, 240, 190, 0.85f * bright}; });
    }
    for (float lx : {70.f, 106.f, 142.f, 181.f, 248.f, 570.f}) {
        for (int k = 0; k < 4; ++k) {
            // Four streaks under each light, each 7 lower, shorter by 0.7 and fainter by 0.12.
            const float y = kShore + 6 + k * 7, len = 4.0f - k * 0.7f;
            Fill(c, BoxAround({lx, y}, len + 2, 2), [&](Vec2 p) { return SdCapsule(p, {lx - len, y}, {lx + len, y}, 0.6f, 0.6f); },
                 [&](Vec2, float) { return Rgba{255, 200, 110, 0.6f - 0.12f * k}; });
        }
    }
    // The shore line.
    for (int x = 0; x < kW; ++x) c.At(x, static_cast<int>(kShore)) = MixColour(c.At(x, static_cast<int>(kShore)), Opaque(10, 12, 30), 0.7f);
}

// The swing and the doll on it.
void PaintDoll(Canvas& c) {
    const Vec2 ropeTopL{404, 194}, ropeTopR{468, 216};
    const float seatY = 322;
    const Vec2 seatL{398, seatY}, seatR{470, seatY};
    const Rgba rope = Opaque(214, 196, 160);
    // Each rope ends 3 in from its end of the seat. Structured bindings are copied into the
    // lambda's own captures because they can't be captured by name before C++20.
    for (const auto& [a, b] : {std::pair{ropeTopL, seatL + Vec2{3, 0}}, std::pair{ropeTopR, seatR - Vec2{3, 0}}})
        FillSolid(c, BoxOf({a, b}, 3), [&, a = a, b = b](Vec2 p) { return SdCapsule(p, a, b, 1.1f, 1.1f); }, rope);
    // Knots where the ropes hang from the moon's horn.
    for (Vec2 k : {ropeTopL, ropeTopR})
        FillSolid(c, BoxAround(k, 4, 4), [&](Vec2 p) { return SdCircle(p, k, 2.4f); }, Opaque(180, 160, 120));

    const Rgba dress = Opaque(150, 178, 236), dressShade = Opaque(96, 116, 190), lace = Opaque(246, 246, 255);
    const Rgba skin = Opaque(252, 232, 222), hair = Opaque(92, 52, 40), bow = Opaque(226, 70, 100);
    const float cx = 433;

    // Legs and shoes, dangling in front of the seat.
    for (const auto& [hip, foot] : {std::pair{Vec2{cx - 8, seatY}, Vec2{cx - 13, seatY + 34}}, std::pair{Vec2{cx + 8, seatY}, Vec2{cx + 11, seatY + 30}}}) {
        // Legs are painted before the seat and dress so that both cover the tops of the legs.
        FillSolid(c, BoxOf({hip, foot}, 6), [&, hip = hip, foot = foot](Vec2 p) { return SdCapsule(p, hip, foot, 4.2f, 3.4f); },
                  Opaque(240, 240, 248));
        const Vec2 shoe = foot + Vec2{2, 3};
        FillSolid(c, BoxAround(shoe, 8, 6), [&](Vec2 p) { return SdEllipse(p, shoe, 6, 3.8f, 0.2f); }, Opaque(40, 26, 40));
    }
    // The seat.
    FillSolid(c, BoxOf({seatL, seatR}, 5), [&](Vec2 p) { return SdRoundBox(p, (seatL + seatR) * 0.5f, 37, 3.2f, 1.5f); },
              Opaque(150, 100, 70));
    // The dress: a bell from the shoulders down over the seat, with a lace hem.
    const std::vector<Vec2> bell{{cx - 9, 262}, {cx + 9, 262}, {cx + 30, seatY + 4}, {cx - 30, seatY + 4}};
    // Widening the polygon by 3 rounds the bell's corners.
    Fill(c, BoxOf(bell, 8), [&](Vec2 p) { return SdPolygon(p, bell) - 3; }, [&](Vec2 p, float) {
        // Folds: light and shade running down the skirt.
        const float fold = 0.5f + 0.5f * std::sin((p.x - cx) * 0.45f + (p.y - 262) * 0.05f);
        Rgba d = MixColour(dressShade, dress, 0.35f + 0.65f * fold);
        // Lightens the dress by up to 40% between y 300 and the shoulders at 262.
        return MixColour(d, Opaque(200, 214, 250), Smooth(300, 262, p.y) * 0.4f);
    });
    // Nine lace circles spaced 7.5 apart cover the hem from cx − 30 to cx + 30.
    for (int k = 0; k < 9; ++k) {
        const Vec2 s{cx - 30 + k * 7.5f, seatY + 6};
        FillSolid(c, BoxAround(s, 5, 5), [&](Vec2 p) { return SdCircle(p, s, 4.0f); }, lace);
    }
    // Arms reaching up to the ropes.
    for (const auto& [sh, hand] : {std::pair{Vec2{cx - 9, 268}, Vec2{405, 272}}, std::pair{Vec2{cx + 9, 268}, Vec2{462, 284}}}) {
        // Sleeves share the dress colour and are painted over it.
        FillSolid(c, BoxOf({sh, hand}, 6), [&, sh = sh, hand = hand](Vec2 p) { return SdCapsule(p, sh, hand, 4.4f, 3.2f); }, dress);
        FillSolid(c, BoxAround(hand, 5, 5), [&, hand = hand](Vec2 p) { return SdCircle(p, hand, 3.4f); }, skin);
    }
    // A collar of lace.
    const Vec2 collar{cx, 262};
    FillSolid(c, BoxAround(collar, 14, 6), [&](Vec2 p) { return SdEllipse(p, collar, 12, 4.5f); }, lace);
    // Head: curls behind, face, fringe, bow.
    const Vec2 head{cx, 244};
    // Curls go down each side before the face is painted, so the face covers their inner edges.
    for (float dx : {-15.f, 15.f})
        for (int k = 0; k < 3; ++k) {
            const Vec2 curl = head + Vec2{dx * (1 - 0.05f * k), 4.0f + k * 8};
            FillSolid(c, BoxAround(curl, 7, 7), [&](Vec2 p) { return SdCircle(p, curl, 5.2f - k * 0.6f); }, hair);
        }
    Fill(c, BoxAround(head, 18, 18), [&](Vec2 p) { return SdCircle(p, head, 15); }, [&](Vec2 p, float) {
        // Moonlight from the upper right.
        const float lit = Clamp01(0.6f + ((p.x - head.x) - (p.y - head.y)) / 40);
        return MixColour(Opaque(214, 196, 206), skin, lit);
    });
    Fill(c, BoxAround(head + Vec2{0, -8}, 18, 12), [&](Vec2 p) {
        // A circle minus an ellipse below it leaves a cap of fringe over the forehead.
        return std::max(SdCircle(p, head + Vec2{0, -2}, 16.5f), -SdEllipse(p, head + Vec2{0, 8}, 18, 12));
    }, [&](Vec2 p, float) { return MixColour(hair, Opaque(140, 90, 70), Clamp01((p.x - head.x + 10) / 40)); });
    for (float dx : {-5.5f, 5.5f}) {
        const Vec2 eye = head + Vec2{dx, 2};
        FillSolid(c, BoxAround(eye, 4, 4), [&](Vec2 p) { return SdEllipse(p, eye, 2.2f, 2.9f); }, Opaque(40, 44, 90));
        const Vec2 glint = eye + Vec2{0.8f, -1.0f};
        FillSolid(c, BoxAround(glint, 2, 2), [&](Vec2 p) { return SdCircle(p, glint, 0.8f); }, Opaque(255, 255, 255));
        const Vec2 cheek = head + Vec2{dx * 1.6f, 8};
        // Blush alpha rises from 0 at the rim to 0.55 at 3 pixels inside.
        Fill(c, BoxAround(cheek, 5, 5), [&](Vec2 p) { return SdCircle(p, cheek, 3.2f); },
             [](Vec2, float d) { return Rgba{250, 150, 170, 0.55f * Clamp01(-d / 3)}; });
    }
    const Vec2 mouth = head + Vec2{0, 9};
    FillSolid(c, BoxAround(mouth, 3, 3), [&](Vec2 p) { return SdEllipse(p, mouth, 1.8f, 1.1f); }, Opaque(200, 70, 90));
    for (float s : {-1.0f, 1.0f}) {
        // One triangle per side, with s = −1 for left and 1 for right, shrunk by 1 pixel from the
        // raw polygon.
        const std::vector<Vec2> wing{head + Vec2{0, -16}, head + Vec2{11 * s, -24}, head + Vec2{12 * s, -13}};
        FillSolid(c, BoxOf(wing, 2), [&](Vec2 p) { return SdPolygon(p, wing) - 1; }, bow);
    }
    const Vec2 knot = head + Vec2{0, -17};
    FillSolid(c, BoxAround(knot, 5, 5), [&](Vec2 p) { return SdCircle(p, knot, 3.2f); }, Opaque(190, 40, 74));
}

}  // namespace

// Layer order matters because each painter covers the ones before it. Clouds go before the moon so
// the moon covers any overlap, and the doll comes last.
Canvas PaintMoonlitPicture() {
    Canvas c(kW, kH);
    PaintSky(c);
    PaintClouds(c);
    PaintMoon(c);
    PaintLand(c);
    PaintLake(c);
    PaintDoll(c);
    return c;
}

}  // namespace lumi::demo
