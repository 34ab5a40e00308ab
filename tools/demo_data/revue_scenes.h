// The revue saver's data: "review.cfg" on its 320 x 480 stage over black, with two drifting
// spotlight stencils (whose turns at the drift box's edges change the pace), and its packs.
#pragma once
#include "tools/demo_data/data_set.h"

namespace lumi::demo {

// The spotlight frames: the light's centre in the frame, so that the drift box (frame
// positions from -360 to -121 across and -480 to -121 down, stage relative) keeps the light
// on the stage.
constexpr int kSpotW = 480;
constexpr int kSpotH = 612;
constexpr int kSpotCentreX = 400;
constexpr int kSpotCentreY = 540;

void AddRevueSaverData(DataSet& data);

}  // namespace lumi::demo
