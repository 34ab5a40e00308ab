// lumidrea-check: everything the savers read from a data folder, read with the savers' own
// readers, and every problem found at its file and line.
#pragma once
#include <string>
#include <vector>

#include "tools/check/findings.h"

namespace lumi::check {

// The scene files a saver plays, by name, and the saver that plays them.
struct NeededScene {
    std::string name;
    std::string saver;
};
std::vector<NeededScene> SaverScenes();

// Checks the folder. Needs a backend installed: the loaders show their messages through it.
std::vector<Finding> CheckDataFolder(const std::string& dataDir);

// The whole tool: options, the check and the report. Returns the exit status: 0 clean, 1 when
// there are errors, 2 for bad options.
int RunCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace lumi::check
