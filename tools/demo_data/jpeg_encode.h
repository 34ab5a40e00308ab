// JPEG files for the tile saver's pictures, encoded with libjpeg(-turbo).
#pragma once
#include <cstdint>
#include <vector>

namespace lumi::demo {

// `rgb`: width * height pixels, red, green, blue bytes, rows top first. Baseline, 4:2:0.
std::vector<std::uint8_t> EncodeJpeg(const std::vector<std::uint8_t>& rgb, int width, int height, int quality);

}  // namespace lumi::demo
