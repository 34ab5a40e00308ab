// Checks conf.lst, the wandering saver's INI file, as the saver reads it, and names the scene
// files its keys lead to.
#pragma once
#include <set>
#include <string>

#include "tools/check/findings.h"

namespace lumi::check {

// `dataDir` ends with a separator. Adds to `scenes` the scene files the saver may play.
void CheckConfList(const std::string& dataDir, Findings& out, std::set<std::string>& scenes);

}  // namespace lumi::check
