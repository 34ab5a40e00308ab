// The wandering saver's data: "conf.lst", the scenes it names (a fairy idling in her cell, and
// flying one cell, 100 x 40 pixels, in each of the eight directions), and their packs.
#pragma once
#include "tools/demo_data/data_set.h"

namespace lumi::demo {

// Where the fairy's frame stands in her cell at the start and end of every scene.
constexpr int kFairyRestX = 30;
constexpr int kFairyRestY = 0;
// Scene numbers of the flights, direction 0 (up) to 7 (up and left), clockwise.
constexpr int kFirstMoveScene = 20;

void AddWanderSaverData(DataSet& data);

}  // namespace lumi::demo
