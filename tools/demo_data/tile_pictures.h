// The tile saver's pictures: "REVIEW.JPG" (640 x 480) and its sixteen 160 x 120 pieces
// "REVIEW00.JPG" to "REVIEW15.JPG", in reading order.
#pragma once
#include "tools/demo_data/data_set.h"

namespace lumi::demo {

void AddTileSaverData(DataSet& data);

}  // namespace lumi::demo
