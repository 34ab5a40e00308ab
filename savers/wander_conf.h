// What conf.lst tells the wandering saver: the scene to play next, by section ("CONFIG" for
// the scenes of a cell, "MOVE" for a step in a direction) and key, and that scene's file name.
#pragma once
#include <string>

#include "platform/core/ini_file.h"

namespace lumi {

// The scene number of a key: the leading number of its value as atoi reads it (saturating at
// the ends of int), 0 when the section or key is missing.
int WanderSceneNumber(const IniFile& conf, const std::string& section, int key);

// "NN.cfg": the number in at least two digits.
std::string WanderSceneFileName(int number);

}  // namespace lumi
