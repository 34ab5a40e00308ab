// The stage each saver mode plays on: its logical screen and how that reaches the physical one.
// The savers were drawn for a 640 x 480 screen; big screens magnify them by a whole number, and
// screens smaller than their stage show it reduced.
#pragma once
#include <cstdint>
#include <optional>

#include "platform/core/scaled_screen.h"

namespace lumi {

// The `Scale` setting: absent or 0 is automatic, 1 to 8 fixes the magnification (anything else
// is taken as automatic).
//
// Automatic: the largest whole n whose n-fold stage fits the screen: 640 n <= width and
// 480 n <= height for the tile, revue and rose savers; 640 n <= width and 120 n < height for the
// finger saver's band. A screen too small for n = 1 shows the stage (640 x 480, or the finger
// saver's 640 x 121) reduced to fit. The wandering saver flies over the real desktop, which must
// stay sharp: always 1. The logical screen is the physical one divided by n, whole division.
StagePlan StageForMode(int mode, std::optional<std::int32_t> scale, SIZE physical);

// The automatic magnification of a mode on a physical screen (0: the stage does not fit).
int AutomaticScale(int mode, SIZE physical);

}  // namespace lumi
