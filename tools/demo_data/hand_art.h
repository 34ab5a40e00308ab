// Cartoon gloved hands for the finger saver, posed finger by finger: each finger has a spread
// angle, a curl (folded toward the palm) and a bend at its middle joint.
#pragma once
#include "tools/demo_data/canvas.h"

namespace lumi::demo {

struct GloveColours {
    Rgba face;   // the glove's lit colour
    Rgba shade;  // toward its edges
    Rgba cuff;   // the cuff's band
};
GloveColours WhiteGlove();
GloveColours YellowGlove();
GloveColours PinkGlove();
GloveColours MintGlove();
GloveColours LilacGlove();

struct FingerPose {
    float angle = 0;  // spread, radians clockwise from the hand's axis
    float curl = 0;   // 0 straight .. 1 folded into the palm
    float bend = 0;   // extra turn of the outer half, radians clockwise
};

struct HandPose {
    FingerPose index{-0.2f}, middle{-0.06f}, ring{0.08f}, pinky{0.22f};
    FingerPose thumb{-1.05f};
    float rotation = 0;   // the whole hand, radians clockwise; 0 points the fingers up
    bool mirror = false;  // a left hand
    float scale = 1;
};

HandPose OpenHand();
HandPose PointingHand();  // index out, the rest folded
HandPose Fist();

// Paints the hand with its wrist (the bottom of the cuff's middle) at `wrist`.
void PaintHand(Canvas& c, Vec2 wrist, const HandPose& pose, const GloveColours& glove);

enum class Digit { Thumb, Index, Middle, Ring, Pinky };
// Where a finger's tip is when the hand's wrist is at `wrist`.
Vec2 FingerTip(Vec2 wrist, const HandPose& pose, Digit digit);

}  // namespace lumi::demo
