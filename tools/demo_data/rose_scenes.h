// The rose saver's data: "bara1.cfg" to "bara4.cfg" on its 640 x 480 stage over light grey,
// and the rose, leaf and petal packs they play.
#pragma once
#include "tools/demo_data/data_set.h"

namespace lumi::demo {

void AddRoseSaverData(DataSet& data);

}  // namespace lumi::demo
