// Chooses the backend for this run and runs the application on it.
#pragma once
#include <span>
#include <string>
#include <vector>

#include "savers/saver_modes.h"

namespace lumi {

int RunLumidrea(const std::vector<std::string>& args, std::span<const OpenSaverFn> savers);

}  // namespace lumi
