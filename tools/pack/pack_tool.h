// lumidrea-pack: builds a frame pack from PNG or BMP frames, lists one, or writes its frames
// back as PNG pictures.
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace lumi::pack {

// Returns the exit status: 0 done, 1 a file could not be read or written, 2 a bad command line.
// Needs a backend installed: the engine's pack reader shows its messages through it.
int RunPack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace lumi::pack
