#include "tools/demo_data/rose_scenes.h"

#include <algorithm>
#include <cmath>

#include "tools/demo_data/quantize.h"
#include "tools/demo_data/rose_art.h"
#include "tools/demo_data/scene_kit.h"

namespace lumi::demo {
namespace {

// The rose saver's background, which the frames' soft edges blend into.
constexpr Rgb8 kGrey{192, 192, 192};

// Frames 1..24 open the bud while it turns; 25..48 turn the open rose through a fifth of a
// turn, which brings it back to how frame 25 looks.
constexpr int kBloomFrames = 24;
constexpr int kTurnFrames = 24;
constexpr float kTurnStep = 2 * kPi / 5 / kTurnFrames;

struct RosePack {
    std::string name;
    float radius;
    int size;  // frames are square
    float cx() const { return size / 2.0f - radius * 0.04f; }
};

RosePack MakeRosePack(DataSet& data, const std::string& name, float radius, const RoseColours& colours) {
    RosePack p{name, radius, static_cast<int>(std::ceil(radius * 2.3f)) + 8};
    if (data.Has(name)) return p;
    std::vector<Canvas> frames;
    for (int j = 0; j < kBloomFrames + kTurnFrames; ++j) {
        Canvas c(p.size, p.size);
        const float open = j < kBloomFrames ? Smooth(0.0f, 1.0f, j / float(kBloomFrames)) : 1.0f;
        const float angle = (j % kTurnFrames) * kTurnStep;
        PaintRose(c, {p.cx(), p.cx()}, radius, open, angle, colours);
        frames.push_back(std::move(c));
    }
    FrameStyle style;
    style.matte = kGrey;
    data.AddPack(name, ToPackFrames(frames, style));
    return p;
}

// Leaves at sixteen angles, each with its stalk at the frame's centre.
constexpr int kLeafAngles = 16;
struct LeafPack {
    std::string name;
    int size;
};
LeafPack MakeLeafPack(DataSet& data, const std::string& name, float length) {
    LeafPack p{name, static_cast<int>(std::ceil(length * 2)) + 16};
    if (data.Has(name)) return p;
    std::vector<Canvas> frames;
    for (int k = 0; k < kLeafAngles; ++k) {
        Canvas c(p.size, p.size);
        PaintLeaf(c, {p.size / 2.0f, p.size / 2.0f}, length, k * 2 * kPi / kLeafAngles);
        frames.push_back(std::move(c));
    }
    FrameStyle style;
    style.matte = kGrey;
    data.AddPack(name, ToPackFrames(frames, style));
    return p;
}

// A loose petal turning over as it falls: twelve frames.
constexpr int kPetalFrames = 12;
constexpr int kPetalSize = 32;
void MakePetalPack(DataSet& data, const std::string& name, const RoseColours& colours) {
    if (data.Has(name)) return;
    std::vector<Canvas> frames;
    for (int k = 0; k < kPetalFrames; ++k) {
        Canvas c(kPetalSize, kPetalSize);
        const float a = k * 2 * kPi / kPetalFrames;
        PaintLoosePetal(c, {kPetalSize / 2.0f, kPetalSize / 2.0f}, 10, a * 0.5f, 0.5f - 0.5f * std::cos(a), colours);
        frames.push_back(std::move(c));
    }
    FrameStyle style;
    style.matte = kGrey;
    data.AddPack(name, ToPackFrames(frames, style));
}

// A rose that waits as a bud for `wait` ticks, opens, then turns for good (a finished clip
// holds its last frame). `reverse` turns it the other way.
MotionClipPlan RoseClip(const RosePack& p, int x, int y, int wait, bool reverse, bool bloom = true) {
    MotionClipPlan c;
    c.pack = p.name;
    c.loop = false;
    const int left = x - static_cast<int>(std::lround(p.cx())), top = y - static_cast<int>(std::lround(p.cx()));
    if (bloom) {
        c.items.push_back(Step(1, left, top, std::max(1, wait)));
        for (int j = 2; j <= kBloomFrames; ++j) c.items.push_back(Step(j, left, top, j < 8 ? 4 : 3));
    }
    std::vector<MotionStepPlan> turn;
    for (int j = 0; j < kTurnFrames; ++j)
        turn.push_back(Step(kBloomFrames + 1 + (reverse ? kTurnFrames - 1 - j : j), left, top, 2));
    c.items.push_back(Repeat(60, turn));
    return c;
}

MotionClipPlan LeafClip(const LeafPack& p, int x, int y, float degrees) {
    int k = static_cast<int>(std::lround(degrees / (360.0f / kLeafAngles))) % kLeafAngles;
    if (k < 0) k += kLeafAngles;
    return StillClip(p.name, k + 1, x - p.size / 2, y - p.size / 2);
}

// A petal that slips out from under a rose at (x, y) after `wait` ticks and falls off the
// bottom of the stage, swaying; then it starts again from under the rose.
MotionClipPlan FallingPetal(const std::string& pack, int x, int y, int wait, float drift, float sway, int phase) {
    MotionClipPlan c;
    c.pack = pack;
    c.loop = true;
    const int half = kPetalSize / 2;
    c.items.push_back(Step(1, x - half, y - half, wait));
    float px = x, py = y;
    for (int t = 0; py < 480 + kPetalSize; ++t) {
        px += drift + sway * std::cos((t + phase) * 0.09f);
        py += 1.0f + std::min(t, 60) * 0.02f;
        c.items.push_back(Step((t / 2 + phase) % kPetalFrames + 1, static_cast<int>(std::lround(px)) - half,
                               static_cast<int>(std::lround(py)) - half, 2));
    }
    return c;
}

// A petal drifting down through the stage for good, for the petal rain. `start` (0..1) is how
// far down its fall it is when the scene begins, so that the petals are spread from the first.
MotionClipPlan RainPetal(const std::string& pack, int x, float start, float speed, float sway, int phase) {
    MotionClipPlan c;
    c.pack = pack;
    c.loop = true;
    const int half = kPetalSize / 2;
    std::vector<MotionStepPlan> fall;
    float px = x, py = -half;
    for (int t = 0; py < 480 + half; ++t) {
        px += sway * std::cos((t + phase) * 0.07f) + 0.35f;
        py += speed;
        fall.push_back(Step((t / 2 + phase) % kPetalFrames + 1, static_cast<int>(std::lround(px)) - half,
                            static_cast<int>(std::lround(py)) - half, 2));
    }
    const auto first = fall.begin() + static_cast<std::ptrdiff_t>(start * (fall.size() - 1));
    std::rotate(fall.begin(), first, fall.end());
    Append(c, fall);
    return c;
}

}  // namespace

void AddRoseSaverData(DataSet& data) {
    const RosePack bigCrimson = MakeRosePack(data, "rose_crimson_l.dat", 112, CrimsonRose());
    const RosePack bigPink = MakeRosePack(data, "rose_pink_l.dat", 104, PinkRose());
    const RosePack midPink = MakeRosePack(data, "rose_pink_m.dat", 72, PinkRose());
    const RosePack midCrimson = MakeRosePack(data, "rose_crimson_m.dat", 78, CrimsonRose());
    const RosePack midApricot = MakeRosePack(data, "rose_apricot_m.dat", 70, ApricotRose());
    const RosePack smallPink = MakeRosePack(data, "rose_pink_s.dat", 40, PinkRose());
    const RosePack smallIvory = MakeRosePack(data, "rose_ivory_s.dat", 40, IvoryRose());
    const RosePack smallLavender = MakeRosePack(data, "rose_lavender_s.dat", 40, LavenderRose());
    const RosePack midIvory = MakeRosePack(data, "rose_ivory_m.dat", 58, IvoryRose());
    const LeafPack longLeaf = MakeLeafPack(data, "leaf_xl.dat", 168);
    const LeafPack bigLeaf = MakeLeafPack(data, "leaf_l.dat", 120);
    const LeafPack smallLeaf = MakeLeafPack(data, "leaf_s.dat", 70);
    MakePetalPack(data, "petal_crimson.dat", CrimsonRose());
    MakePetalPack(data, "petal_pink.dat", PinkRose());
    MakePetalPack(data, "petal_ivory.dat", IvoryRose());

    // 1: one crimson rose opens in the middle of the stage and turns; petals let go of it.
    {
        MotionConfigPlan s = Scene("Rose 1: a crimson rose");
        for (float a : {20.0f, 150.0f, 265.0f}) s.clips.push_back(LeafClip(longLeaf, 320, 240, a));
        // Two small roses keep it company, opening later.
        s.clips.push_back(LeafClip(smallLeaf, 118, 372, 200));
        s.clips.push_back(LeafClip(smallLeaf, 118, 372, 300));
        s.clips.push_back(LeafClip(smallLeaf, 528, 104, 20));
        s.clips.push_back(LeafClip(smallLeaf, 528, 104, 120));
        s.clips.push_back(RoseClip(smallIvory, 118, 372, 110, true));
        s.clips.push_back(RoseClip(smallPink, 528, 104, 170, false));
        s.clips.push_back(FallingPetal("petal_crimson.dat", 300, 250, 150, 0.25f, 0.9f, 0));
        s.clips.push_back(FallingPetal("petal_crimson.dat", 350, 230, 260, -0.3f, 1.1f, 5));
        s.clips.push_back(FallingPetal("petal_crimson.dat", 320, 260, 390, 0.1f, 1.3f, 9));
        s.clips.push_back(RoseClip(bigCrimson, 320, 240, 24, false));
        data.AddScene("bara1.cfg", s);
    }
    // 2: three roses, pink, crimson and apricot, open one after another and turn.
    {
        MotionConfigPlan s = Scene("Rose 2: three roses");
        s.clips.push_back(LeafClip(bigLeaf, 150, 290, 200));
        s.clips.push_back(LeafClip(smallLeaf, 150, 290, 100));
        s.clips.push_back(LeafClip(bigLeaf, 320, 200, 290));
        s.clips.push_back(LeafClip(smallLeaf, 320, 200, 60));
        s.clips.push_back(LeafClip(bigLeaf, 495, 285, 340));
        s.clips.push_back(LeafClip(smallLeaf, 495, 285, 110));
        s.clips.push_back(RoseClip(midPink, 150, 290, 10, false));
        s.clips.push_back(RoseClip(midApricot, 495, 285, 70, false));
        s.clips.push_back(RoseClip(midCrimson, 320, 200, 130, true));
        data.AddScene("bara2.cfg", s);
    }
    // 3: a wreath of small roses opening in a wave around an ivory rose.
    {
        MotionConfigPlan s = Scene("Rose 3: a wreath");
        const RosePack* ring[] = {&smallPink, &smallIvory, &smallLavender};
        for (int i = 0; i < 8; ++i) {
            const float a = i * 45.0f + 22.5f;
            const int x = 320 + static_cast<int>(std::lround(165 * std::cos(a * kPi / 180)));
            const int y = 240 + static_cast<int>(std::lround(165 * std::sin(a * kPi / 180)));
            s.clips.push_back(LeafClip(smallLeaf, x, y, a + 90));
        }
        for (int i = 0; i < 8; ++i) {
            const float a = i * 45.0f;
            const int x = 320 + static_cast<int>(std::lround(165 * std::cos(a * kPi / 180)));
            const int y = 240 + static_cast<int>(std::lround(165 * std::sin(a * kPi / 180)));
            s.clips.push_back(RoseClip(*ring[i % 3], x, y, 6 + 14 * i, i % 2 == 1));
        }
        for (float a : {45.0f, 165.0f, 285.0f}) s.clips.push_back(LeafClip(smallLeaf, 320, 240, a));
        s.clips.push_back(RoseClip(midIvory, 320, 240, 120, false));
        data.AddScene("bara3.cfg", s);
    }
    // 4: a pink rose in full bloom turns under a gentle rain of petals.
    {
        MotionConfigPlan s = Scene("Rose 4: petal rain");
        for (float a : {60.0f, 190.0f, 310.0f}) s.clips.push_back(LeafClip(longLeaf, 320, 250, a));
        s.clips.push_back(RoseClip(bigPink, 320, 250, 1, false, false));
        const char* packs[] = {"petal_pink.dat", "petal_crimson.dat", "petal_ivory.dat"};
        for (int i = 0; i < 12; ++i) {
            const int x = 30 + (i * 53) % 580;
            s.clips.push_back(RainPetal(packs[i % 3], x, ((i * 5) % 12) / 12.0f, 1.3f + 0.25f * (i % 4), 0.8f + 0.1f * (i % 5), i * 7));
        }
        data.AddScene("bara4.cfg", s);
    }
}

}  // namespace lumi::demo
