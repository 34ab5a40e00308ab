#include "tools/demo_data/revue_scenes.h"

#include "tools/demo_data/quantize.h"
#include "tools/demo_data/revue_art.h"
#include "tools/demo_data/scene_kit.h"

namespace lumi::demo {
namespace {

// A round pool of light, drawn as a stencil: only pixels of the frame's top-left colour are
// painted, so the light is a pattern of that colour, dense in the middle and thinning out, and
// the stage shows through between its dots.
PackFrame SpotlightFrame(Rgb8 light) {
    static const int kBayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                     {12, 44, 4, 36, 14, 46, 6, 38},  {60, 28, 52, 20, 62, 30, 54, 22},
                                     {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
                                     {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};
    PackFrame f;
    f.width = kSpotW;
    f.height = kSpotH;
    // Index 0 is the light; index 1 never shows. They differ on every display depth.
    f.colors = {RGBQUAD{light.b, light.g, light.r, 0}, RGBQUAD{0, 0, 0, 0}};
    f.pixels.assign(static_cast<std::size_t>(kSpotW) * kSpotH, 1);
    f.pixels[0] = 0;  // the key colour's pixel
    for (int y = 0; y < kSpotH; ++y)
        for (int x = 0; x < kSpotW; ++x) {
            const float r = Length(Vec2{x - static_cast<float>(kSpotCentreX), (y - static_cast<float>(kSpotCentreY)) * 1.1f});
            const float density = 0.66f * (1 - Smooth(14, 48, r));
            if (density * 64 > kBayer[y % 8][x % 8]) f.pixels[static_cast<std::size_t>(y) * kSpotW + x] = 0;
        }
    return f;
}

// Ballerina frames.
constexpr int kPirouette = 1;   // 1..8: passé, turning
constexpr int kPromenade = 9;   // 9..16: arabesque, turning
constexpr int kArmsHigh = 17;
constexpr int kOpening = 18;    // arms halfway from high to the side
constexpr int kSecond = 19;
constexpr int kPlie = 20;
constexpr int kRising = 21;     // halfway out of the plié

MotionStepPlan DancerAt(int frame, float dx, int hold) {
    return Step(frame, 160 + static_cast<int>(dx) - kDancerFootX, static_cast<int>(kStageFloorY) - kDancerFootY, hold);
}

}  // namespace

void AddRevueSaverData(DataSet& data) {
    FrameStyle onBlack;
    onBlack.key = {0, 0, 0};
    onBlack.matte = Rgb8{0, 0, 0};
    onBlack.dither = true;
    data.AddPack("stage.dat", ToPackFrames({PaintBackdrop()}, onBlack));

    FrameStyle hard;
    hard.key = {255, 0, 255};
    data.AddPack("curtain.dat", ToPackFrames({PaintCurtains()}, hard));
    data.AddPack("footlight.dat", ToPackFrames({PaintFootlights(0), PaintFootlights(1), PaintFootlights(2)}, hard));

    data.AddPack("spot_gold.dat", {SpotlightFrame({255, 232, 160})});
    data.AddPack("spot_rose.dat", {SpotlightFrame({255, 160, 214})});

    std::vector<Canvas> dancer;
    for (int k = 0; k < 8; ++k) dancer.push_back(PaintDancer(PosePasse(), k * kPi / 4));
    for (int k = 0; k < 8; ++k) dancer.push_back(PaintDancer(PoseArabesque(), k * kPi / 4));
    dancer.push_back(PaintDancer(PoseArmsHigh(), 0));
    dancer.push_back(PaintDancer(Blend(PoseArmsHigh(), PoseSecond(), 0.5f), 0));
    dancer.push_back(PaintDancer(PoseSecond(), 0));
    dancer.push_back(PaintDancer(PosePlie(), 0));
    dancer.push_back(PaintDancer(Blend(PosePlie(), PoseSecond(), 0.5f), 0));
    FrameStyle onStage;
    onStage.matte = Rgb8{36, 28, 80};
    data.AddPack("ballerina.dat", ToPackFrames(dancer, onStage));

    MotionConfigPlan s = Scene("Revue: the little theatre");
    s.clips.push_back(StillClip("stage.dat", 1, 0, 0));
    // Two spotlights sweeping the two halves of the stage. They drift together, and either one
    // reaching an edge of the drift box turns both: set 150 pixels apart across (and 100 down),
    // they turn often, so the pace changes every few seconds.
    for (const auto& [pack, x, y] : {std::tuple{"spot_gold.dat", -318, -352}, std::tuple{"spot_rose.dat", -168, -252}}) {
        MotionClipPlan spot;
        spot.pack = pack;
        spot.drift = true;
        spot.loop = true;
        spot.items.push_back(Step(1, x, y, 1));
        s.clips.push_back(spot);
    }

    MotionClipPlan d;
    d.pack = "ballerina.dat";
    d.loop = true;
    auto add = [&d](std::vector<MotionStepPlan> steps) { Append(d, steps); };
    auto pirouettes = [&](float dx, int turns) {
        std::vector<MotionStepPlan> turn;
        for (int k = 0; k < 8; ++k) turn.push_back(DancerAt(kPirouette + k, dx, 1));
        d.items.push_back(Repeat(turns, turn));
    };
    // A curtsy, then a double pirouette in the middle.
    add({DancerAt(kArmsHigh, 0, 3), DancerAt(kOpening, 0, 1), DancerAt(kSecond, 0, 1), DancerAt(kRising, 0, 1),
         DancerAt(kPlie, 0, 2), DancerAt(kRising, 0, 1), DancerAt(kArmsHigh, 0, 1)});
    pirouettes(0, 2);
    // Glide to the right and turn slowly in arabesque.
    add({DancerAt(kArmsHigh, 0, 1), DancerAt(kOpening, 10, 1), DancerAt(kSecond, 22, 1), DancerAt(kRising, 34, 1),
         DancerAt(kSecond, 46, 1)});
    for (int k = 0; k < 8; ++k) d.items.push_back(DancerAt(kPromenade + k, 46, 2));
    d.items.push_back(DancerAt(kPromenade, 46, 2));
    // Across to the left with a plié on the way, then pirouettes there.
    add({DancerAt(kSecond, 40, 1), DancerAt(kRising, 20, 1), DancerAt(kPlie, 0, 1), DancerAt(kRising, -20, 1),
         DancerAt(kSecond, -40, 1), DancerAt(kArmsHigh, -48, 1)});
    pirouettes(-48, 3);
    // Back to the middle, arms flowing.
    add({DancerAt(kOpening, -36, 1), DancerAt(kSecond, -24, 1), DancerAt(kOpening, -12, 1), DancerAt(kArmsHigh, 0, 2)});
    d.items.push_back(Repeat(2, {DancerAt(kOpening, 0, 1), DancerAt(kSecond, 0, 2), DancerAt(kOpening, 0, 1), DancerAt(kArmsHigh, 0, 2)}));
    s.clips.push_back(d);

    s.clips.push_back(StillClip("curtain.dat", 1, 0, 0));
    MotionClipPlan lights;
    lights.pack = "footlight.dat";
    lights.loop = true;
    for (int k = 1; k <= 3; ++k) lights.items.push_back(Step(k, 0, kStageH - 24, 2));
    s.clips.push_back(lights);
    data.AddScene("review.cfg", s);
}

}  // namespace lumi::demo
