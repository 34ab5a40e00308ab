// The wandering saver's little flying figure: a fairy with four wings and a star wand, drawn
// small and crisp with a dark outline so it reads over any desktop.
#pragma once
#include "tools/demo_data/canvas.h"

namespace lumi::demo {

enum class Facing { Front, Right, Back, Left };

struct FairyPose {
    Facing facing = Facing::Front;
    float flap = 0.5f;      // wings: 0 down .. 1 up
    bool eyesClosed = false;
    float armRaise = 0;     // the wand arm: 0 down .. 1 raised high
    float tilt = 0;         // whole figure, radians clockwise (somersaults, leaning into flight)
    bool wandGlow = false;  // the wand's star shines
};

constexpr int kFairyFrame = 40;  // frames are 40 x 40; the figure stands at their centre

// Paints the fairy centred in a kFairyFrame canvas and outlines it.
Canvas PaintFairy(const FairyPose& pose);

// A four-pointed twinkle, `size` 0..1, in a small square canvas of side `side`.
Canvas PaintSparkle(int side, float size, Rgba colour);

// A sleepy "z" of the given height in pixels, in a canvas of side `side`.
Canvas PaintZ(int side, float height);

// Draws a one-pixel dark rim around everything opaque (alpha >= 0.5), and makes every pixel
// either opaque or empty.
void OutlineCrisp(Canvas& c, Rgba outline);

}  // namespace lumi::demo
