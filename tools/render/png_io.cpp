/*
 * Reads and writes PNG files through libpng's simplified png_image interface. One Write and one
 * Read helper serve both the RGB and RGBA entry points, which differ only in the pixel format and
 * bytes per pixel they pass. Write hands the whole buffer to a stdio file. Read checks the
 * header's size against kMaxPngPixels before allocating and decoding.
 */
#include "tools/render/png_io.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace lumi::render {

namespace {
bool Write(const std::string& path, int width, int height, const std::uint8_t* pixels, png_uint_32 format, int channels,
           std::string& error) {
    std::FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width);
    png.height = static_cast<png_uint_32>(height);
    png.format = format;
    // The row stride is width times channels, since rows have no padding; for example, 640 RGB
    // pixels make 1920 bytes.
    const int ok = png_image_write_to_stdio(&png, fp, 0, pixels, width * channels, nullptr);
    const bool closed = std::fclose(fp) == 0;
    if (!ok || !closed) {
        // A libpng failure reports libpng's message. If only the close failed, the report uses
        // errno's text, since buffered data may not have reached the file.
        error = "cannot write " + path + ": " + (ok ? std::string(std::strerror(errno)) : std::string(png.message));
        png_image_free(&png);
        return false;
    }
    return true;
}

bool Read(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& pixels, png_uint_32 format,
          std::string& error) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        error = "cannot read " + path + ": " + png.message;
        return false;
    }
    // Multiplied in 64 bits, so large dimensions cannot overflow before the comparison.
    if (std::uint64_t{png.width} * png.height > kMaxPngPixels) {
        error = "cannot read " + path + ": " + std::to_string(png.width) + " x " + std::to_string(png.height) + " pixels is too large";
        png_image_free(&png);
        return false;
    }
    // Setting the format after the header is read asks libpng to convert whatever the file holds
    // into this layout. PNG_IMAGE_SIZE then sizes the buffer for that layout.
    png.format = format;
    width = static_cast<int>(png.width);
    height = static_cast<int>(png.height);
    pixels.assign(PNG_IMAGE_SIZE(png), 0);
    // Used when the target format has no alpha, as for RgbImage: translucent pixels are composed
    // over black.
    png_color black{0, 0, 0};
    if (!png_image_finish_read(&png, &black, pixels.data(), 0, nullptr)) {
        error = "cannot read " + path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

}  // namespace

bool WritePng(const std::string& path, const RgbImage& image, std::string& error) {
    return Write(path, image.width, image.height, image.rgb.data(), PNG_FORMAT_RGB, 3, error);
}

bool ReadPng(const std::string& path, RgbImage& image, std::string& error) {
    return Read(path, image.width, image.height, image.rgb, PNG_FORMAT_RGB, error);
}

bool WritePngRgba(const std::string& path, const RgbaImage& image, std::string& error) {
    return Write(path, image.width, image.height, image.rgba.data(), PNG_FORMAT_RGBA, 4, error);
}

bool ReadPngRgba(const std::string& path, RgbaImage& image, std::string& error) {
    return Read(path, image.width, image.height, image.rgba, PNG_FORMAT_RGBA, error);
}

}  // namespace lumi::render
