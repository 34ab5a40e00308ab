// Roses seen from above: five rings of five petals around a curled heart, opening from a bud.
// Each ring is five-fold, so a rose turned by 72 degrees looks as it did: a turning loop needs
// only the frames of one fifth of a turn.
#pragma once
#include "tools/demo_data/canvas.h"

namespace lumi::demo {

struct RoseColours {
    Rgba deep;   // the heart and the shadowed petal bases
    Rgba light;  // the petal faces
    Rgba rim;    // the rolled petal edges
};

RoseColours CrimsonRose();
RoseColours PinkRose();
RoseColours ApricotRose();
RoseColours LavenderRose();
RoseColours IvoryRose();

// `radius`: the open rose's radius in pixels; `openness` 0 (a bud) to 1 (open); `angle` in
// radians, clockwise. `shadow` paints the soft shadow the rose casts on a light ground.
void PaintRose(Canvas& c, Vec2 centre, float radius, float openness, float angle, const RoseColours& colours,
               bool shadow = true);

// A rose leaf from its stalk at `base` toward `angle` (radians, 0 = right, clockwise).
void PaintLeaf(Canvas& c, Vec2 base, float length, float angle, bool shadow = true);

// A single loose petal, tumbling: `tumble` 0..1 squeezes it as it turns in the air.
void PaintLoosePetal(Canvas& c, Vec2 centre, float size, float angle, float tumble, const RoseColours& colours);

}  // namespace lumi::demo
