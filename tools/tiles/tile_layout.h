// The tile saver's pictures from one photo: the whole 640 x 480 picture and its sixteen
// 160 x 120 pieces, piece i from column i % 4 and row i / 4, so that laid in reading order the
// tiles make up the whole.
#pragma once
#include <vector>

#include "tools/render/png_io.h"

namespace lumi::tiles {

constexpr int kWholeWidth = 640;
constexpr int kWholeHeight = 480;
constexpr int kTileWidth = 160;
constexpr int kTileHeight = 120;
constexpr int kTiles = 16;

enum class Framing {
    Cover,  // scaled to fill 640 x 480, the rest cropped around the centre
    Fit,    // scaled to fit inside, the bars left black
};

// The photo scaled (a Mitchell filter in linear light down, Catmull-Rom up) to the whole picture.
render::RgbImage MakeWhole(const render::RgbImage& photo, Framing framing);
// Tile i of the whole picture.
render::RgbImage CutTile(const render::RgbImage& whole, int i);

}  // namespace lumi::tiles
