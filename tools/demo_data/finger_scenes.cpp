#include "tools/demo_data/finger_scenes.h"

#include <cmath>
#include <functional>

#include "tools/demo_data/hand_art.h"
#include "tools/demo_data/quantize.h"
#include "tools/demo_data/scene_kit.h"

namespace lumi::demo {
namespace {

// Every hand frame is 150 x 150. An upright hand has its wrist at (75, 142), a hand hanging
// down (walking, drumming, tapping) at (75, 8), a hand pointing right at (14, 75).
constexpr int kFrame = 150;
const Vec2 kUpWrist{75, 142};
const Vec2 kDownWrist{75, 8};
const Vec2 kSideWrist{14, 75};
// In the band: where upright wrists stand and hanging wrists hang.
constexpr float kBandFloor = 124;
constexpr float kBandCeiling = -4;
// Hanging hands' fingertips touch this line.
constexpr float kTouchLine = 112;

FrameStyle OnBlack() {
    FrameStyle s;
    s.key = {255, 0, 255};
    s.matte = Rgb8{0, 0, 0};
    return s;
}

Canvas HandFrame(const HandPose& pose, const GloveColours& g, Vec2 wrist) {
    Canvas c(kFrame, kFrame);
    PaintHand(c, wrist, pose, g);
    return c;
}

// Steps place a frame by where its wrist should be.
MotionStepPlan UpAt(int frame, float wx, float wy, int hold) {
    return Step(frame, static_cast<int>(std::lround(wx - kUpWrist.x)), static_cast<int>(std::lround(wy - kUpWrist.y)), hold);
}
MotionStepPlan DownAt(int frame, float wx, float wy, int hold) {
    return Step(frame, static_cast<int>(std::lround(wx - kDownWrist.x)), static_cast<int>(std::lround(wy - kDownWrist.y)), hold);
}
MotionStepPlan SideAt(int frame, float wx, float wy, int hold) {
    return Step(frame, static_cast<int>(std::lround(wx - kSideWrist.x)), static_cast<int>(std::lround(wy - kSideWrist.y)), hold);
}

using Placer = std::function<MotionStepPlan(int, float, float, int)>;

// A glide from x0 to x1 over `ticks`, easing in and out, showing `frame`.
void Glide(std::vector<MotionStepPlan>& out, const Placer& at, int frame, float x0, float x1, float y, int ticks) {
    for (int t = 1; t <= ticks; t += 2) {
        const float k = Smooth(0, 1, t / float(ticks));
        out.push_back(at(frame, Mix(x0, x1, k), y, std::min(2, ticks - t + 1)));
    }
}

// --- Packs

constexpr int kWaveFrames = 9;  // rotations from leaning left to leaning right; 5 is upright
HandPose WavePose(int k, bool mirror) {
    HandPose h = OpenHand();
    h.rotation = -0.34f + k * 0.085f;
    h.mirror = mirror;
    // Fingers spread a little more at the ends of the swing.
    const float spread = 0.06f * std::abs(k - 4) / 4.0f;
    h.index.angle -= spread, h.pinky.angle += spread;
    return h;
}
void MakeWavePack(DataSet& data, const std::string& name, const GloveColours& g, bool mirror) {
    std::vector<Canvas> f;
    for (int k = 0; k < kWaveFrames; ++k) f.push_back(HandFrame(WavePose(k, mirror), g, kUpWrist));
    data.AddPack(name, ToPackFrames(f, OnBlack()));
}

// Walking on two fingers: eight frames a stride; `left` walks to the left.
constexpr int kWalkFrames = 8;
HandPose WalkPose(int k, bool left) {
    const float phase = k * 2 * kPi / kWalkFrames;
    const float swing = 0.5f * std::sin(phase);
    HandPose h = PointingHand();
    h.rotation = kPi;
    h.mirror = left;
    // Hanging down, a negative angle swings a finger toward the walking direction.
    h.index = {-swing, 0, std::max(0.0f, std::cos(phase)) * 0.5f};
    h.middle = {swing, 0, std::max(0.0f, -std::cos(phase)) * 0.5f};
    h.index.curl = 0.15f * std::max(0.0f, std::cos(phase));
    h.middle.curl = 0.15f * std::max(0.0f, -std::cos(phase));
    h.ring = {0.1f, 1, 0};
    h.pinky = {0.18f, 1, 0};
    return h;
}
void MakeWalkPack(DataSet& data, const std::string& name, const GloveColours& g, bool left) {
    std::vector<Canvas> f;
    for (int k = 0; k < kWalkFrames; ++k) f.push_back(HandFrame(WalkPose(k, left), g, kDownWrist));
    data.AddPack(name, ToPackFrames(f, OnBlack()));
}
// How high the wrist rides at each frame of the stride (both feet down: lowest).
float WalkBob(int k) { return -3.0f * std::abs(std::sin(k * 2 * kPi / kWalkFrames)); }

// Drumming: 1 all four fingers down; 2..5 index, middle, ring, pinky lifted.
HandPose DrumPose(int lifted) {
    HandPose h = OpenHand();
    h.rotation = kPi;
    h.index = {-0.12f, 0, 0}, h.middle = {-0.04f, 0, 0}, h.ring = {0.04f, 0, 0}, h.pinky = {0.12f, 0, 0};
    h.thumb = {-0.8f, 0.4f, 0.3f};
    FingerPose* fingers[] = {&h.index, &h.middle, &h.ring, &h.pinky};
    if (lifted >= 0) fingers[lifted]->curl = 0.55f, fingers[lifted]->bend = -0.4f;
    return h;
}

// Pointing down: 1 straight, 2 pressing (the finger bends as it taps), 3 leaning into a hop.
HandPose TapPose(int k) {
    HandPose h = PointingHand();
    h.rotation = kPi + (k == 2 ? -0.25f : 0.0f);
    if (k == 1) h.index.bend = 0.25f, h.index.curl = 0.12f;
    return h;
}

// Counting: fist, then one to five fingers.
HandPose CountPose(int n) {
    HandPose h = Fist();
    h.thumb = {-0.55f, 0.6f, 0.5f};
    if (n >= 1) h.index = {-0.18f, 0, 0};
    if (n >= 2) h.middle = {-0.05f, 0, 0};
    if (n >= 3) h.ring = {0.08f, 0, 0};
    if (n >= 4) h.pinky = {0.22f, 0, 0};
    if (n >= 5) h.thumb = {-1.05f, 0, 0};
    return h;
}

// The V: four frames of the two fingers scissoring, leaning a little.
HandPose PeacePose(int k) {
    HandPose h = PointingHand();
    const float open = 0.18f + 0.1f * std::sin(k * kPi / 2);
    h.index = {-open, 0, 0};
    h.middle = {open - 0.04f, 0, 0};
    h.rotation = 0.12f * std::sin(k * kPi / 2 + 0.8f);
    return h;
}

// Thumbs up: 1 a fist on its side, 2 the thumb up, 3 the thumb up with a little lean.
HandPose ThumbPose(int k) {
    HandPose h = Fist();
    h.rotation = kPi / 2;
    h.thumb = k == 0 ? FingerPose{-1.2f, 0.8f, 0.5f} : FingerPose{-1.55f, 0, 0};
    if (k == 2) h.rotation -= 0.18f;
    return h;
}

// Wiggling: a wave running over the fingers, six frames.
HandPose WigglePose(int k) {
    HandPose h = OpenHand();
    FingerPose* fingers[] = {&h.index, &h.middle, &h.ring, &h.pinky};
    for (int i = 0; i < 4; ++i) {
        const float s = std::sin(k * 2 * kPi / 6 - i * 1.1f);
        fingers[i]->curl = 0.3f + 0.3f * s;
        fingers[i]->bend = 0.3f * s;
    }
    h.thumb.curl = 0.2f;
    return h;
}

// Pointing to the right, two frames (the finger straight, then flicking up a touch).
HandPose PointerPose(int k) {
    HandPose h = PointingHand();
    h.rotation = kPi / 2 + (k ? -0.08f : 0.0f);
    return h;
}

// Small effects: a tap's burst of lines, an expanding ripple, and a star.
constexpr int kFx = 40;
Canvas TapBurst(float t) {
    Canvas c(kFx, kFx);
    const Vec2 m{kFx / 2.0f, kFx / 2.0f};
    for (int k = 0; k < 5; ++k) {
        const Vec2 dir = Rotate(Vec2{0, -1}, (k - 2) * 0.55f);
        const Vec2 a = m + dir * (5 + 9 * t), b = m + dir * (10 + 9 * t);
        FillSolid(c, BoxOf({a, b}, 2), [&](Vec2 p) { return SdCapsule(p, a, b, 1.3f, 1.0f); },
                  MixColour(Opaque(255, 250, 200), Opaque(255, 190, 80), t));
    }
    return c;
}
Canvas Ripple(float t) {
    Canvas c(kFx * 2, kFx / 2);
    const Vec2 m{static_cast<float>(kFx), kFx / 4.0f};
    const float rx = 6 + 30 * t, ry = 2 + 6 * t;
    Fill(c, BoxAround(m, rx + 2, ry + 2), [&](Vec2 p) { return std::abs(SdEllipse(p, m, rx, ry)) - 1.0f; },
         [&](Vec2, float) { return MixColour(Opaque(160, 220, 255), Opaque(60, 100, 200), t); });
    return c;
}
Canvas StarFx(float size, Rgba colour) {
    Canvas c(kFx, kFx);
    const Vec2 m{kFx / 2.0f, kFx / 2.0f};
    const float r = 4 + 14 * size;
    std::vector<Vec2> pts;
    for (int k = 0; k < 10; ++k) pts.push_back(m + Rotate(Vec2{0, -(k % 2 ? r * 0.42f : r)}, k * kPi / 5 + size));
    Fill(c, BoxOf(pts, 2), [&](Vec2 p) { return SdPolygon(p, pts); },
         [&](Vec2 p, float d) { return d > -1.2f ? Scale(colour, 0.7f) : MixColour(Opaque(255, 255, 230), colour, Clamp01(Length(p - m) / r * 1.5f)); });
    return c;
}

// Effects pack frames: 1..3 tap bursts, 4..7 ripples, 8..11 gold stars growing and shrinking,
// 12..15 pink stars, 16 nothing.
constexpr int kFxTap = 1, kFxRipple = 4, kFxGold = 8, kFxPink = 12, kFxBlank = 16;

MotionClipPlan FxClip(std::vector<MotionStepPlan> steps) {
    MotionClipPlan c;
    c.pack = "glove_fx.dat";
    c.loop = false;
    Append(c, steps);
    return c;
}
// An effect frame centred at (x, y).
MotionStepPlan FxAt(int frame, float x, float y, int hold) {
    const bool ripple = frame >= kFxRipple && frame < kFxRipple + 4;
    const int w = ripple ? kFx * 2 : kFx, h = ripple ? kFx / 2 : kFx;
    return Step(frame, static_cast<int>(std::lround(x - w / 2.0f)), static_cast<int>(std::lround(y - h / 2.0f)), hold);
}

MotionClipPlan HandClip(const std::string& pack, const std::vector<MotionStepPlan>& steps) {
    MotionClipPlan c;
    c.pack = pack;
    c.loop = false;
    Append(c, steps);
    return c;
}

// Waving: the hand swings from upright to one side and back, `times` over.
void Wave(std::vector<MotionStepPlan>& out, float x, int times, int hold = 1) {
    static const int kSwing[] = {5, 6, 7, 8, 9, 8, 7, 6, 5, 4, 3, 2, 1, 2, 3, 4};
    for (int n = 0; n < times; ++n)
        for (int k : kSwing) out.push_back(UpAt(k, x, kBandFloor, hold));
    out.push_back(UpAt(5, x, kBandFloor, 1));
}

void Walk(std::vector<MotionStepPlan>& out, float x0, float x1, float stridePx, float hop = 0) {
    const int steps = static_cast<int>(std::abs(x1 - x0) / (stridePx / kWalkFrames));
    for (int t = 0; t <= steps; ++t) {
        const float k = t / float(steps);
        const float lift = hop * std::max(0.0f, std::sin((k - 0.4f) / 0.2f * kPi)) * (k > 0.4f && k < 0.6f ? 1.0f : 0.0f);
        out.push_back(DownAt(t % kWalkFrames + 1, Mix(x0, x1, k), kBandCeiling + WalkBob(t % kWalkFrames) - lift, 1));
    }
}

}  // namespace

void AddFingerSaverData(DataSet& data) {
    MakeWavePack(data, "glove_wave_w.dat", WhiteGlove(), false);
    MakeWavePack(data, "glove_wave_p.dat", PinkGlove(), true);
    MakeWavePack(data, "glove_wave_y.dat", YellowGlove(), false);
    MakeWavePack(data, "glove_wave_m.dat", MintGlove(), false);
    MakeWavePack(data, "glove_wave_l.dat", LilacGlove(), false);
    MakeWalkPack(data, "glove_walk_l.dat", LilacGlove(), false);
    MakeWalkPack(data, "glove_walk_y.dat", YellowGlove(), true);
    MakeWalkPack(data, "glove_walk_m.dat", MintGlove(), false);
    {
        std::vector<Canvas> f;
        for (int lifted = -1; lifted < 4; ++lifted) f.push_back(HandFrame(DrumPose(lifted), WhiteGlove(), kDownWrist));
        data.AddPack("glove_drum.dat", ToPackFrames(f, OnBlack()));
    }
    {
        std::vector<Canvas> f;
        for (int k = 0; k < 3; ++k) f.push_back(HandFrame(TapPose(k), YellowGlove(), kDownWrist));
        data.AddPack("glove_tap.dat", ToPackFrames(f, OnBlack()));
    }
    {
        std::vector<Canvas> f;
        for (int n = 0; n <= 5; ++n) f.push_back(HandFrame(CountPose(n), WhiteGlove(), kUpWrist));
        data.AddPack("glove_count.dat", ToPackFrames(f, OnBlack()));
    }
    {
        std::vector<Canvas> f;
        for (int k = 0; k < 4; ++k) f.push_back(HandFrame(PeacePose(k), PinkGlove(), kUpWrist));
        data.AddPack("glove_peace.dat", ToPackFrames(f, OnBlack()));
    }
    {
        std::vector<Canvas> f;
        for (int k = 0; k < 3; ++k) f.push_back(HandFrame(ThumbPose(k), MintGlove(), kUpWrist + Vec2{-30, -40}));
        data.AddPack("glove_thumb.dat", ToPackFrames(f, OnBlack()));
    }
    {
        std::vector<Canvas> f;
        for (int k = 0; k < 6; ++k) f.push_back(HandFrame(WigglePose(k), LilacGlove(), kUpWrist));
        data.AddPack("glove_wiggle.dat", ToPackFrames(f, OnBlack()));
    }
    {
        std::vector<Canvas> f;
        for (int k = 0; k < 2; ++k) f.push_back(HandFrame(PointerPose(k), WhiteGlove(), kSideWrist));
        data.AddPack("glove_pointer.dat", ToPackFrames(f, OnBlack()));
    }
    {
        std::vector<Canvas> f;
        for (float t : {0.0f, 0.5f, 1.0f}) f.push_back(TapBurst(t));
        for (float t : {0.0f, 0.33f, 0.66f, 1.0f}) {
            // Ripples are wider than high; they share the pack's frame list with the rest.
            f.push_back(Ripple(t));
        }
        for (Rgba colour : {Opaque(255, 214, 70), Opaque(255, 140, 200)})
            for (float size : {0.3f, 0.7f, 1.0f, 0.5f}) f.push_back(StarFx(size, colour));
        f.emplace_back(kFx, kFx);
        data.AddPack("glove_fx.dat", ToPackFrames(f, OnBlack()));
    }

    auto scene = [&](int n, const std::string& title, std::vector<MotionClipPlan> clips) {
        MotionConfigPlan s = Scene("Finger " + std::to_string(n) + ": " + title);
        s.clips = std::move(clips);
        data.AddScene("yubi" + std::to_string(n) + ".cfg", s);
    };
    const Placer up = UpAt, down = DownAt, side = SideAt;

    // 1: a chorus line of five gloves glides in, waves hello in a ripple, and glides off.
    {
        const char* packs[] = {"glove_wave_l.dat", "glove_wave_m.dat", "glove_wave_y.dat", "glove_wave_p.dat", "glove_wave_w.dat"};
        std::vector<MotionClipPlan> clips;
        for (int i = 0; i < 5; ++i) {
            const float x = 120 + i * 100.0f;
            std::vector<MotionStepPlan> h;
            Glide(h, up, 5, x - 620, x, kBandFloor, 40);
            h.push_back(UpAt(5, x, kBandFloor, 1 + i * 4));
            Wave(h, x, 3);
            h.push_back(UpAt(5, x, kBandFloor, 1 + (4 - i) * 4));
            Glide(h, up, 5, x, x + 620, kBandFloor, 40);
            clips.push_back(HandClip(packs[i], h));
        }
        scene(1, "hello from the chorus", clips);
    }
    // 2: a parade: lilac fingers walk across from left to right, mint ones behind them.
    {
        std::vector<MotionStepPlan> a, b;
        Walk(a, -90, 740, 64);
        Walk(b, -260, 740, 64);
        scene(2, "a parade to the right", {HandClip("glove_walk_l.dat", a), HandClip("glove_walk_m.dat", b)});
    }
    // 3: yellow fingers walk back from right to left.
    {
        std::vector<MotionStepPlan> h;
        Walk(h, 740, -90, 60);
        scene(3, "a walk to the left", {HandClip("glove_walk_y.dat", h)});
    }
    // 4: a hand drums its fingers, pinky to index, each tap a little burst.
    {
        std::vector<MotionStepPlan> h, fx;
        const float x = 420;
        Glide(h, down, 1, 760, x, kBandCeiling, 24);
        fx.push_back(FxAt(kFxBlank, x, kTouchLine, 24));
        const Digit digits[] = {Digit::Index, Digit::Middle, Digit::Ring, Digit::Pinky};
        for (int round = 0; round < 4; ++round)
            for (int i = 3; i >= 0; --i) {
                h.push_back(DownAt(2 + i, x, kBandCeiling, 3));
                h.push_back(DownAt(1, x, kBandCeiling, 3));
                const Vec2 tip = FingerTip({x, kBandCeiling}, DrumPose(-1), digits[i]);
                fx.push_back(FxAt(kFxBlank, tip.x, tip.y - 10, 3));
                fx.push_back(FxAt(kFxTap, tip.x, tip.y - 10, 1));
                fx.push_back(FxAt(kFxTap + 1, tip.x, tip.y - 10, 1));
                fx.push_back(FxAt(kFxTap + 2, tip.x, tip.y - 10, 1));
            }
        h.push_back(DownAt(1, x, kBandCeiling, 8));
        Glide(h, down, 1, x, 760, kBandCeiling, 30);
        fx.push_back(FxAt(kFxBlank, x, kTouchLine, 1));
        scene(4, "drumming", {FxClip(fx), HandClip("glove_drum.dat", h)});
    }
    // 5: a pointing finger hops across, tapping ripples into the floor of the band.
    {
        std::vector<MotionStepPlan> h, fx;
        float x = -60;
        for (int hop = 0; hop < 11; ++hop) {
            for (int t = 1; t <= 8; ++t) {
                const float k = t / 8.0f;
                h.push_back(DownAt(3, x + 70 * k, kBandCeiling - 26 * std::sin(k * kPi), 1));
            }
            x += 70;
            h.push_back(DownAt(2, x, kBandCeiling + 2, 3));
            h.push_back(DownAt(1, x, kBandCeiling, 2));
            const Vec2 tip = FingerTip({x, kBandCeiling}, TapPose(0), Digit::Index);
            fx.push_back(FxAt(kFxBlank, tip.x, tip.y, hop == 0 ? 8 : 5));
            for (int r = 0; r < 4; ++r) fx.push_back(FxAt(kFxRipple + r, tip.x, tip.y, r == 3 ? 1 : 2));
        }
        fx.push_back(FxAt(kFxBlank, x, kTouchLine, 1));
        scene(5, "tip tap", {FxClip(fx), HandClip("glove_tap.dat", h)});
    }
    // 6: a glove counts to five, then waves and leaves.
    {
        std::vector<MotionStepPlan> h;
        Glide(h, up, 1, -90, 300, kBandFloor, 30);
        for (int n = 1; n <= 6; ++n) h.push_back(UpAt(n, 300, kBandFloor - (n == 6 ? 6 : 0), n == 6 ? 16 : 12));
        h.push_back(UpAt(6, 300, kBandFloor, 6));
        for (int k = 5; k >= 1; --k) h.push_back(UpAt(k, 300, kBandFloor, 3));
        Glide(h, up, 1, 300, -90, kBandFloor, 30);
        scene(6, "counting to five", {HandClip("glove_count.dat", h)});
    }
    // 7: two gloves come in from both sides, wave at each other, and give a high five.
    {
        std::vector<MotionStepPlan> pink, white, fx;
        Glide(pink, up, 5, -90, 230, kBandFloor, 30);
        Glide(white, up, 5, 730, 410, kBandFloor, 30);
        Wave(pink, 230, 2);
        Wave(white, 410, 2);
        Glide(pink, up, 8, 230, 284, kBandFloor, 10);
        Glide(white, up, 2, 410, 356, kBandFloor, 10);
        pink.push_back(UpAt(9, 290, kBandFloor, 14));
        white.push_back(UpAt(1, 350, kBandFloor, 14));
        Glide(pink, up, 5, 290, -90, kBandFloor, 34);
        Glide(white, up, 5, 350, 730, kBandFloor, 34);
        fx.push_back(FxAt(kFxBlank, 320, 40, 71));
        for (int k = 0; k < 4; ++k) fx.push_back(FxAt(kFxGold + k, 320, 34, 3));
        fx.push_back(FxAt(kFxBlank, 320, 40, 1));
        scene(7, "high five", {HandClip("glove_wave_p.dat", pink), FxClip(fx), HandClip("glove_wave_w.dat", white)});
    }
    // 8: a pink glove shows the V and scissors it about.
    {
        std::vector<MotionStepPlan> h;
        Glide(h, up, 1, 730, 380, kBandFloor, 28);
        MotionClipPlan c = HandClip("glove_peace.dat", h);
        c.items.push_back(Repeat(5, {UpAt(1, 380, kBandFloor, 3), UpAt(2, 380, kBandFloor - 2, 3), UpAt(3, 380, kBandFloor, 3),
                                     UpAt(4, 380, kBandFloor + 1, 3)}));
        std::vector<MotionStepPlan> out;
        Glide(out, up, 1, 380, 730, kBandFloor, 30);
        Append(c, out);
        scene(8, "peace", {c});
    }
    // 9: a pointing glove sweeps across on a wave, leaving stars behind it.
    {
        std::vector<MotionStepPlan> h;
        std::vector<Vec2> path;
        for (int t = 0; t <= 100; ++t) {
            const float x = Mix(-160, 700, t / 100.0f), y = 58 + 26 * std::sin(t * 0.11f);
            path.push_back({x, y});
            h.push_back(SideAt(t % 12 < 6 ? 1 : 2, x, y, 1));
        }
        std::vector<MotionClipPlan> clips;
        for (int s = 0; s < 3; ++s) {
            std::vector<MotionStepPlan> fx;
            const int delay = 5 + s * 5;
            fx.push_back(FxAt(kFxBlank, path[0].x, path[0].y, delay));
            for (int t = 0; t + delay <= 100; t += 2) {
                const Vec2 tip = path[t] + Vec2{-6, 6.0f * (s - 1)};
                fx.push_back(FxAt((s % 2 ? kFxPink : kFxGold) + (t / 2) % 4, tip.x, tip.y, 2));
            }
            fx.push_back(FxAt(kFxBlank, 0, 0, 1));
            clips.push_back(FxClip(fx));
        }
        clips.push_back(HandClip("glove_pointer.dat", h));
        scene(9, "the star trail", clips);
    }
    // 10: a mint fist comes in, pops a thumb up with a star, bounces, and goes.
    {
        std::vector<MotionStepPlan> h, fx;
        const float x = 260;
        Glide(h, up, 1, -60, x, kBandFloor, 26);
        h.push_back(UpAt(1, x, kBandFloor, 6));
        for (int b = 0; b < 4; ++b)
            for (int t = 0; t < 8; ++t) h.push_back(UpAt(b % 2 ? 3 : 2, x, kBandFloor - 10 * std::sin(t * kPi / 8), 1));
        h.push_back(UpAt(2, x, kBandFloor, 10));
        Glide(h, up, 1, x, -60, kBandFloor, 26);
        fx.push_back(FxAt(kFxBlank, x, 20, 32));
        for (int k = 0; k < 8; ++k) fx.push_back(FxAt(kFxGold + k % 4, x - 14, 14, 3));
        fx.push_back(FxAt(kFxBlank, x, 20, 1));
        scene(10, "thumbs up", {FxClip(fx), HandClip("glove_thumb.dat", h)});
    }
    // 11: mint fingers walk across and take a jump halfway.
    {
        std::vector<MotionStepPlan> h;
        Walk(h, -90, 740, 56, 28);
        scene(11, "a jump on the way", {HandClip("glove_walk_m.dat", h)});
    }
    // 12: a lilac glove drifts from right to left, wiggling its fingers.
    {
        std::vector<MotionStepPlan> h;
        for (int t = 0; t <= 120; ++t)
            h.push_back(UpAt(t / 2 % 6 + 1, Mix(740, -90, t / 120.0f), kBandFloor - 4 * std::sin(t * 0.2f), 1));
        scene(12, "wiggle", {HandClip("glove_wiggle.dat", h)});
    }
}

}  // namespace lumi::demo
