// Copying a frame onto the picture a screen already shows, writing only what differs.
#pragma once
#include <vector>

#include "platform/core/pixels.h"
#include "platform/core/types.h"

namespace lumi {

// Copies the `width` x `height` pixels of `from` at (sx, sy) to `to` at (dx, dy); both are of
// the same format and the area lies inside both. Only the pixels that differ are written. Returns
// where they lie in `to`, as bands of rows, top to bottom: each covers the columns its rows
// changed; bands with at most `joinGap` unchanged rows between them are one. Empty: nothing changed.
std::vector<RECT> CopyChangedPixels(PixelBuffer& to, int dx, int dy, const PixelBuffer& from, int sx, int sy,
                                    int width, int height, int joinGap);

}  // namespace lumi
