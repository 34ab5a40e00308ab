// The tile saver's picture: a doll on a swing that hangs from the crescent moon, over a
// sleeping village by a lake. 640 x 480, opaque.
#pragma once
#include "tools/demo_data/canvas.h"

namespace lumi::demo {

Canvas PaintMoonlitPicture();

}  // namespace lumi::demo
