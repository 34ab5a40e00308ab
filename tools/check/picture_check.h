// Checks the tile saver's seventeen pictures: each readable, at its size, and JPEG files free of
// the decoder's warnings.
#pragma once
#include <string>

#include "tools/check/findings.h"

namespace lumi::check {

// `dataDir` ends with a separator.
void CheckTilePictures(const std::string& dataDir, Findings& out);

}  // namespace lumi::check
