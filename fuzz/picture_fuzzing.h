// Shared by the BMP and JPEG targets: a picture loaded through SDib on a screen of one depth,
// its palette realized and the whole picture painted partly off the window.
#pragma once
#include <string>

#include "fuzz_support.h"

namespace lumi::fuzz {

// The window of the screens the pictures are painted in.
inline constexpr int kPictureWidth = 96;
inline constexpr int kPictureHeight = 64;

void LoadAndPaint(const std::string& path, Stage& stage);
// The same on an 8-bit and a 32-bit screen: both roads of the loader.
void LoadAndPaintOnBothScreens(const std::string& path);

}  // namespace lumi::fuzz
