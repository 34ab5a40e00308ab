// The whole demo data set: every file the five savers ask for, made from code.
#pragma once
#include "tools/demo_data/data_set.h"

namespace lumi::demo {

DataSet BuildDemoData();

}  // namespace lumi::demo
