// The text `lumidrea --help` prints: the switches, the xscreensaver options and the settings,
// with the settings file and the data folder this run would use.
#pragma once
#include <string>

namespace lumi {

std::string ProgramUsage(const std::string& settingsFile, const std::string& dataLocation);

}  // namespace lumi
