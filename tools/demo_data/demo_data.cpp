/*
 * Builds the whole data set by having each of the five savers' makers add their files to one
 * DataSet. A name used twice throws.
 */
#include "tools/demo_data/demo_data.h"

#include "tools/demo_data/finger_scenes.h"
#include "tools/demo_data/revue_scenes.h"
#include "tools/demo_data/rose_scenes.h"
#include "tools/demo_data/tile_pictures.h"
#include "tools/demo_data/wander_scenes.h"

namespace lumi::demo {

DataSet BuildDemoData() {
    DataSet data;
    AddTileSaverData(data);
    AddWanderSaverData(data);
    AddRevueSaverData(data);
    AddRoseSaverData(data);
    AddFingerSaverData(data);
    return data;
}

}  // namespace lumi::demo
