// Helpers for writing motion scripts: steps, static clips, and paths sampled tick by tick.
#pragma once
#include <string>
#include <vector>

#include "engine/pack_writer.h"

namespace lumi::demo {

inline MotionStepPlan Step(int frame, int x, int y, int hold) { return MotionStepPlan{frame, x, y, 0, hold}; }

// A clip that shows one frame for good.
inline MotionClipPlan StillClip(const std::string& pack, int frame, int x, int y) {
    MotionClipPlan c;
    c.pack = pack;
    c.loop = true;
    c.items.push_back(Step(frame, x, y, 600));
    return c;
}

inline MotionLoopBlock Repeat(int count, std::vector<MotionStepPlan> steps) { return MotionLoopBlock{count, std::move(steps)}; }

// Appends steps.
inline void Append(MotionClipPlan& clip, const std::vector<MotionStepPlan>& steps) {
    for (const auto& s : steps) clip.items.push_back(s);
}

// Total ticks of a clip's script as written (LOOP blocks counted out).
int ScriptTicks(const MotionClipPlan& clip);

// A scene's text header line after the fixed first line.
MotionConfigPlan Scene(const std::string& preamble);

}  // namespace lumi::demo
