// The revue saver's little theatre (320 x 480): the backdrop with its stage floor, the red
// curtains and valance in front, a row of footlights, a round spotlight stencil, and a
// ballerina doll posed in three dimensions so she can turn.
#pragma once
#include <vector>

#include "tools/demo_data/canvas.h"

namespace lumi::demo {

constexpr int kStageW = 320;
constexpr int kStageH = 480;
constexpr float kStageFloorY = 420;  // where the dancer's feet rest

Canvas PaintBackdrop();
Canvas PaintCurtains();
// Footlights along the front edge; `phase` picks which bulbs glow brightest.
Canvas PaintFootlights(int phase);

// Dancer poses: points of her joints; `Blend` mixes two poses.
struct DancerPose {
    struct P3 {
        float x, y, z;  // y up is negative (screen-like), z toward the viewer
    };
    P3 shoulderL, elbowL, handL, shoulderR, elbowR, handR;
    P3 hipL, kneeL, toeL, hipR, kneeR, toeR;
    float crouch = 0;  // the whole body lowered (plié)
};
DancerPose PoseArmsHigh();
DancerPose PosePasse();
DancerPose PoseArabesque();
DancerPose PoseSecond();
DancerPose PosePlie();
DancerPose Blend(const DancerPose& a, const DancerPose& b, float t);

constexpr int kDancerW = 110;
constexpr int kDancerH = 156;
constexpr int kDancerFootX = 55;  // her feet's point in the frame
constexpr int kDancerFootY = 148;
// The dancer turned by `turn` radians about her vertical axis (0: facing out).
Canvas PaintDancer(const DancerPose& pose, float turn);

}  // namespace lumi::demo
