// lumidrea-tiles: the tile saver's seventeen pictures made from one photo.
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace lumi::tiles {

// Returns the exit status: 0 done, 1 the photo could not be read or a picture not written,
// 2 a bad command line.
int RunTiles(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace lumi::tiles
