/*
 * Builds the wandering fairy's packs, scenes and choice list. MakePacks paints the fairy, sparkle
 * and z frames in the fixed order that the frame constants name. Each scene lays out fairy steps
 * through At and Hover as offsets from her rest position, and sparkle or z clips are placed around
 * that same spot. Scenes 1 to 10 end back at rest facing out, and eight move scenes fly her one
 * cell each way and end there. conf.lst lists which scene numbers the idle and move choices use.
 */
#include "tools/demo_data/wander_scenes.h"

#include <cmath>
#include <cstdio>

#include "tools/demo_data/fairy_art.h"
#include "tools/demo_data/quantize.h"
#include "tools/demo_data/scene_kit.h"

namespace lumi::demo {
namespace {

// Frame numbers of the fairy pack.
constexpr int kFront = 1;     // 1..6: wings beating, facing out
constexpr int kRight = 7;     // 7..12: flying to the right
constexpr int kLeft = 13;     // 13..18: flying to the left
constexpr int kBack = 19;     // 19..24: seen from behind
constexpr int kDoze = 25;     // 25, 26: eyes closed, wings slow
constexpr int kWandUp = 27;   // 27..29: the wand arm rising; 30: the wand shines
constexpr int kLookRight = 31;  // 31, 32
constexpr int kLookLeft = 33;   // 33, 34
constexpr int kSomersault = 35;  // 35..42: turning head over heels
constexpr int kLoop = 43;        // 43..50: sideways, turning a loop
// A cycle's k-th flap frame is cycle + k % 6.
constexpr int kFlapFrames = 6;

// Sparkle pack: 1..4 gold, 5..8 sky blue, 9..12 pink (growing and shrinking), 13 empty.
constexpr int kSparkleSide = 12;
// An empty frame, shown to hide a sparkle while it waits and after its path ends.
constexpr int kSparkleBlank = 13;
// Doze pack: three sizes of "z", then 4 empty.
constexpr int kZSide = 14;
constexpr int kZBlank = 4;

const std::string kFairyPack = "fairy.dat";
const std::string kSparklePack = "sparkle.dat";
const std::string kZPack = "doze.dat";

// Frames must be pushed in the order the numbers above assume. That order is four facings of six
// flaps (1..24), two dozes, four wand poses, the look pairs (right 31, 32; left 33, 34), then
// eight somersault and eight loop frames.
void MakePacks(DataSet& data) {
    FrameStyle crisp;  // over the user's desktop: no colour to blend with
    crisp.key = {255, 0, 255};
    std::vector<Canvas> frames;
    // One beat, up and back, so a cycle's last frame leads smoothly into its first.
    const float flaps[kFlapFrames] = {0.0f, 0.35f, 0.7f, 1.0f, 0.7f, 0.35f};
    for (Facing f : {Facing::Front, Facing::Right, Facing::Left, Facing::Back})
        for (float flap : flaps) {
            FairyPose p;
            p.facing = f;
            p.flap = flap;
            p.tilt = f == Facing::Right ? 0.28f : f == Facing::Left ? -0.28f : 0.0f;
            frames.push_back(PaintFairy(p));
        }
    for (float flap : {0.45f, 0.25f}) {
        FairyPose p;
        p.eyesClosed = true;
        p.flap = flap;
        frames.push_back(PaintFairy(p));
    }
    for (float raise : {0.35f, 0.7f, 1.0f, 1.0f}) {
        FairyPose p;
        p.armRaise = raise;
        // frames.size() is the index of the frame about to be added; index 29 is frame 30, the
        // last full raise, and only it glows.
        p.wandGlow = frames.size() == kWandUp + 2;  // the fourth of these
        frames.push_back(PaintFairy(p));
    }
    for (Facing f : {Facing::Right, Facing::Left})
        for (float flap : {0.55f, 0.2f}) {
            FairyPose p;
            p.facing = f;
            p.flap = flap;
            frames.push_back(PaintFairy(p));
        }
    for (int k = 0; k < 8; ++k) {
        FairyPose p;
        // Tilts step a quarter of π, so eight frames make a full turn; the loop frames below turn
        // the other way while facing right.
        p.tilt = k * kPi / 4;
        p.flap = flaps[k % kFlapFrames];
        frames.push_back(PaintFairy(p));
    }
    for (int k = 0; k < 8; ++k) {
        FairyPose p;
        p.facing = Facing::Right;
        p.tilt = -k * kPi / 4;
        p.flap = flaps[k % kFlapFrames];
        frames.push_back(PaintFairy(p));
    }
    data.AddPack(kFairyPack, ToPackFrames(frames, crisp));

    std::vector<Canvas> sparkles;
    for (Rgba colour : {Opaque(255, 226, 80), Opaque(140, 220, 255), Opaque(255, 150, 210)})
        for (float size : {0.35f, 0.7f, 1.0f, 0.55f}) sparkles.push_back(PaintSparkle(kSparkleSide, size, colour));
    sparkles.emplace_back(kSparkleSide, kSparkleSide);
    data.AddPack(kSparklePack, ToPackFrames(sparkles, crisp));

    std::vector<Canvas> zs;
    for (float h : {5.0f, 7.0f, 9.0f}) zs.push_back(PaintZ(kZSide, h));
    zs.emplace_back(kZSide, kZSide);
    data.AddPack(kZPack, ToPackFrames(zs, crisp));
}

// The fairy's frame position for a figure offset (dx, dy) from her resting place.
MotionStepPlan At(int frame, float dx, float dy, int hold) {
    return Step(frame, kFairyRestX + static_cast<int>(std::lround(dx)), kFairyRestY + static_cast<int>(std::lround(dy)), hold);
}

// Wings beating for `ticks` ticks, facing one way (first frame of a flap cycle), bobbing gently.
void Hover(std::vector<MotionStepPlan>& out, int cycle, int ticks, float dx = 0, float dy = 0, int phase = 0) {
    static const float kBob[8] = {0, -0.6f, -1.2f, -1.6f, -1.2f, -0.6f, 0, 0.4f};
    // Steps are two ticks, and the last is shorter when ticks is odd: 5 ticks give holds 2, 2, 1.
    // Step i shows flap i % 6 and bob i % 8, so the pair repeats every 24 steps; phase shifts
    // both.
    for (int t = 0; t < ticks; t += 2) {
        const int i = (t / 2 + phase);
        out.push_back(At(cycle + i % kFlapFrames, dx, dy + kBob[i % 8], std::min(2, ticks - t)));
    }
}

MotionClipPlan FairyClip(const std::vector<MotionStepPlan>& steps) {
    MotionClipPlan c;
    c.pack = kFairyPack;
    c.loop = false;
    Append(c, steps);
    // Every scene ends where the next one begins: at rest, facing out.
    c.items.push_back(At(kFront, 0, 0, 1));
    return c;
}

// A sparkle that twinkles at fairy-relative points, one point per step.
struct SparklePoint {
    float dx, dy;
    int ticks;
};
MotionClipPlan SparkleClip(int colour, const std::vector<SparklePoint>& points, int wait) {
    MotionClipPlan c;
    c.pack = kSparklePack;
    c.loop = false;
    // cx, cy put the sparkle's centre on the centre of the fairy's frame at rest; points are
    // offsets from there.
    const int cx = kFairyRestX + kFairyFrame / 2 - kSparkleSide / 2, cy = kFairyRestY + kFairyFrame / 2 - kSparkleSide / 2;
    if (wait > 0) c.items.push_back(Step(kSparkleBlank, cx, cy, wait));
    int k = 0;
    for (const SparklePoint& p : points) {
        // Colour 0, 1 or 2 picks frames 1..4, 5..8 or 9..12, and successive points cycle through
        // those four sizes.
        const int frame = colour * 4 + 1 + (k++ % 4);
        c.items.push_back(Step(frame, cx + static_cast<int>(std::lround(p.dx)), cy + static_cast<int>(std::lround(p.dy)), p.ticks));
    }
    // The finished clip holds its last frame, so ending on the blank leaves nothing behind.
    c.items.push_back(Step(kSparkleBlank, cx, cy, 1));
    return c;
}

MotionConfigPlan IdleScene(const std::string& title, std::vector<MotionClipPlan> extras, const std::vector<MotionStepPlan>& fairy) {
    MotionConfigPlan s = Scene("Wander: " + title);
    for (auto& e : extras) s.clips.push_back(std::move(e));
    s.clips.push_back(FairyClip(fairy));
    return s;
}

// Smoothstep, slow at both ends; Ease(0.25) = 0.15625, Ease(0.5) = 0.5.
float Ease(float t) { return t * t * (3 - 2 * t); }

}  // namespace

void AddWanderSaverData(DataSet& data) {
    MakePacks(data);
    char name[16];
    auto sceneName = [&](int n) {
        // The name is formatted into the shared buffer and copied out, so each call stands alone;
        // 7 gives "07.cfg".
        std::snprintf(name, sizeof name, "%02d.cfg", n);
        return std::string(name);
    };

    // 1: hovering in place.
    {
        std::vector<MotionStepPlan> f;
        Hover(f, kFront, 60);
        data.AddScene(sceneName(1), IdleScene("hover", {}, f));
    }
    // 2: looking about, right then left.
    {
        std::vector<MotionStepPlan> f;
        Hover(f, kFront, 10);
        // Ten three-tick steps alternate the two look frames, thirty ticks each way.
        for (int i = 0; i < 10; ++i) f.push_back(At(kLookRight + i % 2, 0, 0, 3));
        Hover(f, kFront, 6);
        for (int i = 0; i < 10; ++i) f.push_back(At(kLookLeft + i % 2, 0, 0, 3));
        Hover(f, kFront, 10);
        data.AddScene(sceneName(2), IdleScene("looking about", {}, f));
    }
    // 3: a blink or two.
    {
        std::vector<MotionStepPlan> f;
        Hover(f, kFront, 24);
        // A few ticks of the eyes-closed frame make a blink.
        f.push_back(At(kDoze, 0, 0, 4));
        Hover(f, kFront, 14);
        f.push_back(At(kDoze, 0, 0, 3));
        Hover(f, kFront, 4);
        f.push_back(At(kDoze, 0, 0, 3));
        Hover(f, kFront, 16);
        data.AddScene(sceneName(3), IdleScene("blinking", {}, f));
    }
    // 4: spinning round, twice.
    {
        std::vector<MotionStepPlan> f;
        Hover(f, kFront, 6);
        MotionLoopBlock spin{2, {}};
        for (int cycle : {kRight, kBack, kLeft, kFront})
            for (int k = 0; k < 2; ++k) spin.steps.push_back(At(cycle + (k * 3) % kFlapFrames, 0, -1, 2));
        // FairyClip({}) supplies the pack and the non-looping setting. Its closing step is cleared
        // so the loop block can go in first, and the closing step is added back after the tail.
        MotionClipPlan c = FairyClip({});
        c.items.clear();
        for (const auto& s : f) c.items.push_back(s);
        c.items.push_back(spin);
        std::vector<MotionStepPlan> tail;
        Hover(tail, kFront, 16);
        Append(c, tail);
        c.items.push_back(At(kFront, 0, 0, 1));
        MotionConfigPlan s = Scene("Wander: spinning");
        s.clips.push_back(c);
        data.AddScene(sceneName(4), s);
    }
    // 5: a loop-the-loop with a trail of sparkles.
    {
        std::vector<MotionStepPlan> f;
        std::vector<SparklePoint> trail;
        Hover(f, kFront, 6);
        for (int k = 0; k < 16; ++k) {
            const float a = k * 2 * kPi / 16;
            const float dx = 14 * std::sin(a), dy = -14 + 14 * std::cos(a);
            f.push_back(At(kLoop + (k / 2) % 8, dx, dy, 2));
            trail.push_back({dx, dy + 10, 2});
        }
        Hover(f, kFront, 14);
        data.AddScene(sceneName(5), IdleScene("loop the loop", {SparkleClip(0, trail, 10)}, f));
    }
    // 6: waving the wand hello.
    {
        std::vector<MotionStepPlan> f;
        Hover(f, kFront, 8);
        f.push_back(At(kWandUp, 0, 0, 3));
        MotionClipPlan c;
        c.pack = kFairyPack;
        for (const auto& s : f) c.items.push_back(s);
        // Frames 28 and 29 alternate four ticks each, four times, swinging the raised arm for 32
        // ticks.
        c.items.push_back(Repeat(4, {At(kWandUp + 1, 0, 0, 4), At(kWandUp + 2, 0, 0, 4)}));
        c.items.push_back(At(kWandUp, 0, 0, 3));
        std::vector<MotionStepPlan> tail;
        Hover(tail, kFront, 12);
        Append(c, tail);
        c.items.push_back(At(kFront, 0, 0, 1));
        MotionConfigPlan s = Scene("Wander: waving");
        s.clips.push_back(c);
        data.AddScene(sceneName(6), s);
    }
    // 7: dozing off; three z's float up; then she wakes.
    {
        std::vector<MotionStepPlan> f;
        Hover(f, kFront, 8);
        // Twenty five-tick steps alternate the two doze frames, dropping a pixel for every other
        // pair.
        for (int i = 0; i < 20; ++i) f.push_back(At(kDoze + i % 2, 0, i % 4 < 2 ? 0 : 1, 5));
        f.push_back(At(kFront, 0, -2, 3));
        Hover(f, kFront, 12);
        std::vector<MotionClipPlan> zs;
        for (int k = 0; k < 3; ++k) {
            MotionClipPlan z;
            z.pack = kZPack;
            const int zx = kFairyRestX + 24, zy = kFairyRestY + 2;
            // The three z's wait 14, 40 and 66 ticks, then rise for 24 two-tick steps. Each shows
            // size 1, 2 and 3 for eight steps apiece, climbing t / 2 pixels and drifting right
            // with a wobble of a pixel either way.
            z.items.push_back(Step(kZBlank, zx, zy, 14 + k * 26));
            for (int t = 0; t < 24; ++t) z.items.push_back(Step(1 + std::min(2, t / 8), zx + t / 3 + static_cast<int>(2 * std::sin(t * 0.5f)), zy - t / 2, 2));
            z.items.push_back(Step(kZBlank, zx, zy, 1));
            zs.push_back(z);
        }
        data.AddScene(sceneName(7), IdleScene("dozing", zs, f));
    }
    // 8: a wand spell: sparkles burst from the star.
    {
        std::vector<MotionStepPlan> f;
        Hover(f, kFront, 8);
        for (int k = 0; k < 3; ++k) f.push_back(At(kWandUp + k, 0, 0, 3));
        // Frames 29 and 30 alternate six times, starting at tick 17 of the fairy's script, after 8
        // ticks of hovering and three 3-tick steps.
        for (int k = 0; k < 6; ++k) f.push_back(At(kWandUp + 2 + k % 2, 0, 0, 3));
        f.push_back(At(kWandUp + 1, 0, 0, 3));
        f.push_back(At(kWandUp, 0, 0, 3));
        Hover(f, kFront, 14);
        std::vector<MotionClipPlan> burst;
        for (int k = 0; k < 5; ++k) {
            const float a = -kPi / 2 + (k - 2) * 0.55f;
            std::vector<SparklePoint> path;
            for (int t = 0; t < 8; ++t) path.push_back({8 + (4 + t * 3.2f) * std::cos(a), -10 + (4 + t * 3.2f) * std::sin(a) + t * t * 0.12f, 2});
            // Five sparkles fan out 0.55 radians apart around straight up, each sagging by 0.12 t²
            // as it goes. Their waits of 17 to 21 ticks match the start of the wand's alternation.
            burst.push_back(SparkleClip(k % 3, path, 17 + k));
        }
        data.AddScene(sceneName(8), IdleScene("a wand spell", burst, f));
    }
    // 9: head over heels, rising and coming down again.
    {
        std::vector<MotionStepPlan> f;
        Hover(f, kFront, 6);
        // Sixteen steps through the eight somersault frames make two turns, rising to 6 pixels up
        // at the middle step.
        for (int k = 0; k < 16; ++k) f.push_back(At(kSomersault + k % 8, 0, -6 * std::sin(k * kPi / 16), 2));
        Hover(f, kFront, 16);
        data.AddScene(sceneName(9), IdleScene("somersault", {}, f));
    }
    // 10: a little dance from side to side.
    {
        std::vector<MotionStepPlan> f;
        Hover(f, kFront, 4);
        for (int k = 0; k < 24; ++k) {
            // dx swings 8 pixels each way every 12 steps. She faces right for the six steps where
            // dx is right of rest and left for the other six, lifting up to 3 pixels at each side.
            const float dx = 8 * std::sin(k * kPi / 6);
            const int cycle = k % 12 < 6 ? kRight : kLeft;
            f.push_back(At(cycle + k % kFlapFrames, dx, -std::abs(std::sin(k * kPi / 6)) * 3, 2));
        }
        Hover(f, kFront, 10);
        data.AddScene(sceneName(10), IdleScene("dancing", {}, f));
    }

    // 20..27: one cell in direction 0 (up) .. 7 (up and left), clockwise.
    static const int kDirX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    static const int kDirY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    for (int d = 0; d < 8; ++d) {
        // A move covers 100 pixels across and 40 up or down, per unit of direction; straight up or
        // down takes 18 ticks, and any other direction 30.
        const float tx = kDirX[d] * 100.0f, ty = kDirY[d] * 40.0f;
        const int cycle = kDirX[d] > 0 ? kRight : kDirX[d] < 0 ? kLeft : kDirY[d] < 0 ? kBack : kFront;
        const int ticks = kDirX[d] == 0 ? 18 : 30;
        std::vector<MotionStepPlan> f;
        std::vector<SparklePoint> trail;
        Hover(f, cycle, 4);
        for (int t = 1; t <= ticks; ++t) {
            // Each tick eases along the way and adds an arc that peaks 6 pixels up at k = 0.5.
            const float k = Ease(t / float(ticks));
            const float lift = -6 * std::sin(k * kPi);  // a small arc over the way
            f.push_back(At(cycle + t % kFlapFrames, tx * k, ty * k + lift, 1));
            // Trail points lie 8 pixels behind across and 6 behind vertically, then 6 pixels
            // lower.
            trail.push_back({tx * k - kDirX[d] * 8.0f, ty * k + lift + 6 - kDirY[d] * 6.0f, 1});
        }
        Hover(f, cycle, 4, tx, ty);
        Hover(f, kFront, 6, tx, ty);
        MotionClipPlan fairy = FairyClip({});
        fairy.items.clear();
        Append(fairy, f);
        // Unlike FairyClip's ending, the closing step stays at the new cell, facing out.
        fairy.items.push_back(At(kFront, tx, ty, 1));
        MotionConfigPlan s = Scene("Wander: flying one cell, direction " + std::to_string(d));
        std::vector<SparklePoint> late(trail.begin(), trail.end());
        // Both sparkle clips replay the same trail. The fairy's flight starts after four ticks of
        // hovering, so the sky-blue sparkle follows 4 ticks behind her and the gold one 8.
        s.clips.push_back(SparkleClip(1, late, 8));
        s.clips.push_back(SparkleClip(0, late, 12));
        s.clips.push_back(fairy);
        data.AddScene(sceneName(kFirstMoveScene + d), s);
    }

    // conf.lst: three in four changes keep the fairy in her cell; the CONFIG keys weight the
    // idle scenes, hovering and looking about most often.
    static const int kConfig[46] = {1, 2, 3, 1, 6, 8, 1, 5, 2, 3, 4, 1, 6, 9, 10, 2, 1, 8, 3, 7, 5, 1, 2,
                                    6, 4, 10, 1, 3, 8, 9, 2, 1, 5, 6, 7, 3, 4, 10, 1, 8, 2, 6, 9, 1, 5, 3};
    std::string ini = "; LUMIDREA demo data: what the wandering fairy does next\r\n[CONFIG]\r\n";
    // Scene 1 holds ten of the 46 keys, scene 2 six and scene 7 two. [MOVE] maps directions 0 to 7
    // to the scenes kFirstMoveScene + d.
    for (int k = 0; k < 46; ++k) ini += std::to_string(k) + "=" + std::to_string(kConfig[k]) + "\r\n";
    ini += "\r\n[MOVE]\r\n";
    for (int d = 0; d < 8; ++d) ini += std::to_string(d) + "=" + std::to_string(kFirstMoveScene + d) + "\r\n";
    data.AddText("conf.lst", ini);
}

}  // namespace lumi::demo
