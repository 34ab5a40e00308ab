// The pictures an author draws frames in: PNG (any kind libpng reads, alpha kept) or an
// uncompressed BMP of 1, 4, 8, 24 or 32 bits, told apart by their first bytes.
#pragma once
#include <string>

#include "tools/render/png_io.h"

namespace lumi::pack {

// False with a reason naming the file when it cannot be read.
bool ReadFramePicture(const std::string& path, render::RgbaImage& image, std::string& error);

}  // namespace lumi::pack
