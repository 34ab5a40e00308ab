// The desktop the simulated screen shows before a saver starts, when none is given: a fixed
// picture of a calm wallpaper with a few icons and a window, the same at every run.
#pragma once
#include "tools/render/png_io.h"

namespace lumi::render {

RgbImage MakeDesktopPattern(int width, int height);

}  // namespace lumi::render
