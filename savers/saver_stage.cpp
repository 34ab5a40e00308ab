/*
 * Chooses each mode's logical stage size and magnification from the physical screen and the Scale
 * setting, falling back to the unmagnified stage when nothing fits.
 */
#include "savers/saver_stage.h"

#include <algorithm>

#include "savers/saver_modes.h"

namespace lumi {
namespace {
constexpr int kStageWidth = 640;
constexpr int kStageHeight = 480;
constexpr int kFingerBand = 120;  // the finger saver needs more than n bands of this height

StagePlan Magnified(SIZE physical, int n) {
    return StagePlan{SIZE{std::max(physical.cx / n, 1), std::max(physical.cy / n, 1)}, n};
}
}  // namespace

int AutomaticScale(int mode, SIZE physical) {
    if (mode == kWanderSaver) return 1;
    const int byWidth = physical.cx / kStageWidth;
    // The finger band needs strictly more than n bands: height 240 gives 239 / 120 = 1, not 2.
    const int byHeight = mode == kFingerSaver ? (physical.cy - 1) / kFingerBand : physical.cy / kStageHeight;
    return std::clamp(std::min(byWidth, byHeight), 0, kMaxMagnification);
}

StagePlan StageForMode(int mode, std::optional<std::int32_t> scale, SIZE physical) {
    if (mode == kWanderSaver) return Magnified(physical, 1);
    if (scale && *scale >= 1 && *scale <= kMaxMagnification) return Magnified(physical, *scale);
    const int n = AutomaticScale(mode, physical);
    if (n >= 1) return Magnified(physical, n);
    // Magnification 0 marks a stage shown reduced; the finger saver's stage needs 121 rows.
    const SIZE stage{kStageWidth, mode == kFingerSaver ? kFingerBand + 1 : kStageHeight};
    return StagePlan{stage, 0};
}

}  // namespace lumi
