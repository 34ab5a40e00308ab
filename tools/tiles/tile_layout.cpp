/*
 * Turns a decoded photo into the 640 x 480 whole picture and cuts that picture into 160 x 120
 * tiles. MakeWhole either crops the photo's centre to 4:3 and scales it to fill, or scales the
 * whole photo into a centred rectangle on black. Both ways go through Resize, which writes a
 * region of the photo into one rectangle of the output with stb_image_resize. CutTile copies rows
 * out of the whole picture, so it expects a picture of the whole's size.
 */
#include "tools/tiles/tile_layout.h"

#include <algorithm>
#include <cmath>

#include <stb_image_resize.h>

namespace lumi::tiles {
namespace {

// The region (s0, t0)-(s1, t1) of `photo`, in fractions of its size, scaled to out.
void Resize(const render::RgbImage& photo, float s0, float t0, float s1, float t1, render::RgbImage& out, int x, int y, int w,
            int h) {
    // target points at (x, y) in out, and the output stride stays out's full row, so only the w x
    // h rectangle is written.
    unsigned char* target = out.rgb.data() + (static_cast<std::size_t>(y) * out.width + x) * 3;
    stbir_resize_region(photo.rgb.data(), photo.width, photo.height, photo.width * 3, target, w, h, out.width * 3,
                        STBIR_TYPE_UINT8, 3, STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
                        STBIR_FILTER_DEFAULT, STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_SRGB, nullptr, s0, t0, s1, t1);
}

}  // namespace

render::RgbImage MakeWhole(const render::RgbImage& photo, Framing framing) {
    render::RgbImage whole{kWholeWidth, kWholeHeight, std::vector<std::uint8_t>(kWholeWidth * kWholeHeight * 3, 0)};
    const double photoAspect = static_cast<double>(photo.width) / photo.height;
    const double wholeAspect = static_cast<double>(kWholeWidth) / kWholeHeight;
    if (framing == Framing::Cover) {
        // The largest 4:3 part of the photo around its centre.
        float s0 = 0, t0 = 0, s1 = 1, t1 = 1;
        // A 1600 x 900 photo is wider than 4:3, so keep = 1.333 / 1.778 = 0.75 and s runs from
        // 0.125 to 0.875.
        if (photoAspect > wholeAspect) {
            const float keep = static_cast<float>(wholeAspect / photoAspect);
            s0 = (1 - keep) / 2, s1 = s0 + keep;
        } else {
            const float keep = static_cast<float>(photoAspect / wholeAspect);
            t0 = (1 - keep) / 2, t1 = t0 + keep;
        }
        Resize(photo, s0, t0, s1, t1, whole, 0, 0, kWholeWidth, kWholeHeight);
    } else {
        int w = kWholeWidth, h = kWholeHeight;
        if (photoAspect > wholeAspect)
            h = std::max(1, static_cast<int>(std::lround(kWholeWidth / photoAspect)));
        else
            w = std::max(1, static_cast<int>(std::lround(kWholeHeight * photoAspect)));
        Resize(photo, 0, 0, 1, 1, whole, (kWholeWidth - w) / 2, (kWholeHeight - h) / 2, w, h);
    }
    return whole;
}

render::RgbImage CutTile(const render::RgbImage& whole, int i) {
    render::RgbImage tile{kTileWidth, kTileHeight, {}};
    tile.rgb.reserve(kTileWidth * kTileHeight * 3);
    // Tile 6 comes from column 2 and row 1, so x0 = 320 and y0 = 120.
    const int x0 = (i % 4) * kTileWidth, y0 = (i / 4) * kTileHeight;
    for (int y = 0; y < kTileHeight; ++y) {
        const auto row = whole.rgb.begin() + ((static_cast<std::ptrdiff_t>(y0 + y) * whole.width) + x0) * 3;
        tile.rgb.insert(tile.rgb.end(), row, row + kTileWidth * 3);
    }
    return tile;
}

}  // namespace lumi::tiles
