// PNG files of 8-bit RGB pictures through libpng.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace lumi::render {

// Pixels as red, green, blue bytes, rows top first, no padding.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// Pixels as red, green, blue, alpha bytes (alpha not premultiplied), rows top first.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// False (with a reason in `error`) when the file cannot be written.
bool WritePng(const std::string& path, const RgbImage& image, std::string& error);
// Any PNG libpng reads, as 8-bit RGB (alpha composed over black). False with a reason when it cannot.
bool ReadPng(const std::string& path, RgbImage& image, std::string& error);

// The same with alpha kept. Pictures of more than kMaxPngPixels are refused before decoding.
constexpr std::uint64_t kMaxPngPixels = std::uint64_t{1} << 28;
bool WritePngRgba(const std::string& path, const RgbaImage& image, std::string& error);
bool ReadPngRgba(const std::string& path, RgbaImage& image, std::string& error);

}  // namespace lumi::render
