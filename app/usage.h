// The text `lumidrea --help` prints: the switches, the xscreensaver options and the settings.
#pragma once
#include <string>

namespace lumi {

std::string ProgramUsage();

}  // namespace lumi
