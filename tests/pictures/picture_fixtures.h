// Fixtures of the picture tests: packed DIBs and BMP files built byte by byte, JPEGs encoded
// with libjpeg, a temporary folder, and drawing targets on a headless screen.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pictures/dib.h"
#include "pictures/jpeg_reader.h"
#include "platform/core/gdi.h"
#include "platform/core/pixels.h"
#include "platform/headless/headless_backend.h"

namespace lumi::test {

using Bytes = std::vector<std::uint8_t>;

void PutU16(Bytes& b, std::uint32_t v);
void PutU32(Bytes& b, std::uint32_t v);

// A bitmap header of 40, 52, 56, 108 or 124 bytes (the extra fields zero except the masks, which
// every header from 52 bytes on carries at byte 40).
Bytes InfoHeader(std::uint32_t size, std::int32_t width, std::int32_t height, std::uint16_t bitCount,
                 std::uint32_t compression = 0, std::uint32_t clrUsed = 0, std::array<std::uint32_t, 3> masks = {});
Bytes CoreHeader(std::uint16_t width, std::uint16_t height, std::uint16_t bitCount);
// Colour table entries: 4 bytes (blue, green, red, 0) or 3 for a core header.
Bytes ColourTable(const std::vector<Rgb>& colours, bool core = false);
Bytes Concat(std::initializer_list<Bytes> parts);
// A packed DIB block holding exactly these bytes.
HDIB BlockOf(const Bytes& content);
// A BMP file: the 14-byte file header in front of the DIB content.
Bytes BmpFile(const Bytes& dib);

// The display of the installed screen, with no window to own messages.
PictureDisplay ScreenDisplay();

// A baseline JPEG, written by libjpeg from `pixels` (rows top first; 1, 3 or 4 bytes a pixel as
// `space` says: JCS_GRAYSCALE, JCS_RGB or JCS_CMYK, stored with an Adobe marker).
Bytes EncodeJpeg(int width, int height, int space, const Bytes& pixels, int quality = 95);
// A picture whose colours change across it, for JPEG tests (red, green, blue per pixel).
Bytes GradientRgb(int width, int height);

// The library's own decode of a JPEG file in an output colour space, rows top first, no padding.
struct Decoded {
    int width = 0, height = 0, components = 0;
    Bytes pixels;
};
Decoded DecodeWithLibrary(const std::string& path, int outSpace);

Bytes ReadFileBytes(const std::filesystem::path& path);
std::string TestDataPath(const std::string& relative);

// A folder of its own for one test, removed afterwards.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string Write(const std::string& name, const Bytes& content) const;
    std::string Path(const std::string& name) const { return (m_dir / name).string(); }

private:
    std::filesystem::path m_dir;
};

// A memory device context drawing into a bitmap of the screen's format, filled with `fill`.
class MemoryTarget {
public:
    MemoryTarget(int width, int height, Rgb fill = Rgb{1, 2, 3});
    CDC& Dc() { return m_dc; }
    Rgb At(int x, int y) { return m_bitmap.Pixels().GetRgb(x, y); }
    PixelBuffer& Pixels() { return m_bitmap.Pixels(); }
    Rgb Fill() const { return m_fill; }

private:
    CBitmap m_bitmap;
    CDC m_dc;
    Rgb m_fill;
};

}  // namespace lumi::test
