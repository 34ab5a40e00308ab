// Checks one motion config file the way a scene loads it, with the engine's own clip loader:
// where and why its clip list ends, and what loads but surely is a mistake.
#pragma once
#include <set>
#include <string>

#include "tools/check/findings.h"

namespace lumi::check {

// The screen a scene is sure to have: frames larger than this never show whole.
constexpr int kStageWidth = 640;
constexpr int kStageHeight = 480;

// `dataDir` ends with a separator; `name` is the file's name in it. False when the file cannot
// be opened (nothing is reported then: whether it must exist is the caller's business). The
// frames of each pack are looked at once: `packsSeen` holds the packs already looked at.
bool CheckScene(const std::string& dataDir, const std::string& name, Findings& out, std::set<std::string>& packsSeen);

}  // namespace lumi::check
