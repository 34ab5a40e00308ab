#include "tools/render/png_io.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace lumi::render {

bool WritePng(const std::string& path, const RgbImage& image, std::string& error) {
    std::FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    const int ok = png_image_write_to_stdio(&png, fp, 0, image.rgb.data(), image.width * 3, nullptr);
    const bool closed = std::fclose(fp) == 0;
    if (!ok || !closed) {
        error = "cannot write " + path + ": " + (ok ? std::string(std::strerror(errno)) : std::string(png.message));
        png_image_free(&png);
        return false;
    }
    return true;
}

bool ReadPng(const std::string& path, RgbImage& image, std::string& error) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        error = "cannot read " + path + ": " + png.message;
        return false;
    }
    png.format = PNG_FORMAT_RGB;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgb.assign(PNG_IMAGE_SIZE(png), 0);
    png_color black{0, 0, 0};
    if (!png_image_finish_read(&png, &black, image.rgb.data(), 0, nullptr)) {
        error = "cannot read " + path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

}  // namespace lumi::render
