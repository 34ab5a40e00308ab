#include "tools/demo_data/demo_data.h"

#include "tools/demo_data/rose_scenes.h"
#include "tools/demo_data/tile_pictures.h"

namespace lumi::demo {

DataSet BuildDemoData() {
    DataSet data;
    AddTileSaverData(data);
    AddRoseSaverData(data);
    return data;
}

}  // namespace lumi::demo
