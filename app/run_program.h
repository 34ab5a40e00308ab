// Chooses the backend for this run and runs the application on it.
#pragma once
#include <string>
#include <vector>

namespace lumi {

int RunLumidrea(const std::vector<std::string>& args);

}  // namespace lumi
