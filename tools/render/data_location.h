// Where lumidrea-render finds the demo data when no --data is given: next to an installed
// program (<prefix>/bin/../share/lumidrea/dat/), else the data the build made, else the
// install prefix the build was configured with.
#pragma once
#include <string>

namespace lumi::render {

std::string DefaultDataDir();

}  // namespace lumi::render
