// Full paths of the savers' data files: the data folder followed directly by the file name.
#pragma once
#include <string>

namespace lumi {

std::string DataFilePath(const std::string& fileName);

}  // namespace lumi
