// lumidrea-tiles: the tile saver's pictures from a photo.
#include <iostream>
#include <string>
#include <vector>

#include "tools/tiles/tiles_tool.h"

int main(int argc, char** argv) {
    return lumi::tiles::RunTiles(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
