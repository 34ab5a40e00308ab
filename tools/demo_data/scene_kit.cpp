/*
 * Counts how many ticks a clip's script lasts, and starts a scene with its preamble and CRLF line
 * ends.
 */
#include "tools/demo_data/scene_kit.h"

#include <algorithm>

namespace lumi::demo {

int ScriptTicks(const MotionClipPlan& clip) {
    int ticks = 0;
    for (const auto& item : clip.items) {
        if (const auto* s = std::get_if<MotionStepPlan>(&item)) {
            // Holds below 1 count as one tick and negative loop counts as none; e.g. holds 2 and 0
            // repeated 3 times add 9.
            ticks += std::max(1, s->hold);
        } else {
            const auto& block = std::get<MotionLoopBlock>(item);
            int once = 0;
            for (const auto& s2 : block.steps) once += std::max(1, s2.hold);
            ticks += std::max(0, block.count) * once;
        }
    }
    return ticks;
}

MotionConfigPlan Scene(const std::string& preamble) {
    MotionConfigPlan s;
    s.preamble = preamble;
    s.crlf = true;
    return s;
}

}  // namespace lumi::demo
