// The photo lumidrea-tiles starts from: a JPEG (decoded with libjpeg-turbo) or a PNG, as 8-bit
// RGB, told apart by its first bytes.
#pragma once
#include <string>

#include "tools/render/png_io.h"

namespace lumi::tiles {

// Photos of more pixels than this are refused before decoding.
constexpr std::uint64_t kMaxPhotoPixels = std::uint64_t{1} << 28;

// False with a reason naming the file when it cannot be read.
bool ReadPhoto(const std::string& path, render::RgbImage& image, std::string& error);

}  // namespace lumi::tiles
