// The finger saver's data: "yubi1.cfg" to "yubi12.cfg", each a short one-shot scene of gloved
// hands in a band 120 pixels high over black, and the packs they play.
#pragma once
#include "tools/demo_data/data_set.h"

namespace lumi::demo {

void AddFingerSaverData(DataSet& data);

}  // namespace lumi::demo
