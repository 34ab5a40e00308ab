/*
 * Paints the moonlit picture once and encodes it whole as a 640 x 480 JPEG. It then encodes each
 * of the 4 x 4 grid of 160 x 120 pieces on its own, all at quality 92.
 */
#include "tools/demo_data/tile_pictures.h"

#include <cmath>
#include <cstdio>

#include "tools/demo_data/jpeg_encode.h"
#include "tools/demo_data/moonlit_picture.h"

namespace lumi::demo {
namespace {

constexpr int kQuality = 92;

std::vector<std::uint8_t> ToRgb(const Canvas& c, int left, int top, int width, int height) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(width) * height * 3);
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) {
            const Rgba& p = c.At(x, y);
            // Each float channel is rounded and clamped to 0..255; rows run top down, at three
            // bytes a pixel.
            for (float v : {p.r, p.g, p.b}) rgb.push_back(static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)));
        }
    return rgb;
}

}  // namespace

void AddTileSaverData(DataSet& data) {
    const Canvas picture = PaintMoonlitPicture();
    data.AddBytes("REVIEW.JPG", EncodeJpeg(ToRgb(picture, 0, 0, 640, 480), 640, 480, kQuality));
    for (int i = 0; i < 16; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "REVIEW%02d.JPG", i);
        // Piece i is column i % 4, row i / 4; e.g. piece 6 starts at (320, 120).
        const int left = (i % 4) * 160, top = (i / 4) * 120;
        data.AddBytes(name, EncodeJpeg(ToRgb(picture, left, top, 160, 120), 160, 120, kQuality));
    }
}

}  // namespace lumi::demo
