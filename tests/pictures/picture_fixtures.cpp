/*
 * Builds the inputs the picture tests feed to the readers and the references they compare against.
 * Little-endian writers feed the header, colour-table and BMP-file builders. Their byte vectors
 * are joined by Concat, then copied by BlockOf into a DIB block or written to disk by TempFolder.
 * EncodeJpeg and DecodeWithLibrary go through libjpeg, in memory and from a file, so a reader's
 * pixels can be checked against the library's own decode. MemoryTarget and ScreenDisplay use the
 * platform's screen, so a backend must be installed before they are called.
 */
#include "picture_fixtures.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <jpeglib.h>
#include <unistd.h>

namespace lumi::test {
namespace fs = std::filesystem;

// Low byte first, and bits above 16 are dropped: 0x1234 becomes 34 12.
void PutU16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Two halves, low half first: 0xFFFFFFFE becomes FE FF FF FF.
void PutU32(Bytes& b, std::uint32_t v) {
    PutU16(b, v & 0xFFFF);
    PutU16(b, v >> 16);
}

// Fields follow the 40-byte info header order: size, width, height, one plane, bit count,
// compression, image size, two resolutions, colours used and colours important.
Bytes InfoHeader(std::uint32_t size, std::int32_t width, std::int32_t height, std::uint16_t bitCount,
                 std::uint32_t compression, std::uint32_t clrUsed, std::array<std::uint32_t, 3> masks) {
    Bytes b;
    PutU32(b, size);
    // A negative width or height keeps its two's complement bits, so -2 is written FE FF FF FF.
    PutU32(b, static_cast<std::uint32_t>(width));
    PutU32(b, static_cast<std::uint32_t>(height));
    PutU16(b, 1);
    PutU16(b, bitCount);
    PutU32(b, compression);
    PutU32(b, 0);  // image size
    PutU32(b, 0);
    PutU32(b, 0);
    PutU32(b, clrUsed);
    PutU32(b, 0);
    // The three masks start at byte 40 only when the header is longer than 40 bytes; resize then
    // pads a 56-, 108- or 124-byte header with zeros up to its size.
    if (size > 40)
        for (std::uint32_t m : masks) PutU32(b, m);
    b.resize(size, 0);
    return b;
}

// Twelve bytes in all: the size 12, then 16-bit width, height, planes and bit count.
Bytes CoreHeader(std::uint16_t width, std::uint16_t height, std::uint16_t bitCount) {
    Bytes b;
    PutU32(b, 12);
    PutU16(b, width);
    PutU16(b, height);
    PutU16(b, 1);
    PutU16(b, bitCount);
    return b;
}

// Blue comes before green and red; a core table leaves out the fourth, zero byte, so three colours
// take 9 bytes instead of 12.
Bytes ColourTable(const std::vector<Rgb>& colours, bool core) {
    Bytes b;
    for (const Rgb& c : colours) {
        b.push_back(c.b);
        b.push_back(c.g);
        b.push_back(c.r);
        if (!core) b.push_back(0);
    }
    return b;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

HDIB BlockOf(const Bytes& content) {
    HDIB dib = HDIB::Allocate(content.size());
    // If the block cannot be had, the empty handle comes back and nothing is copied.
    if (dib) std::copy(content.begin(), content.end(), dib.Data());
    return dib;
}

Bytes BmpFile(const Bytes& dib) {
    Bytes b{'B', 'M'};
    // The total counts the 14 header bytes: 40 header bytes and 4 pixel bytes give 58.
    PutU32(b, static_cast<std::uint32_t>(14 + dib.size()));
    PutU32(b, 0);
    PutU32(b, 14 + 40);  // not used by the reader
    b.insert(b.end(), dib.begin(), dib.end());
    return b;
}

// The standard error manager handles any library error, so a bad argument ends the process rather
// than returning; `pixels` must hold width × height × components bytes.
Bytes EncodeJpeg(int width, int height, int space, const Bytes& pixels, int quality) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.in_color_space = static_cast<J_COLOR_SPACE>(space);
    // The component count follows the colour space: 1 for grey, 4 for CMYK, 3 for anything else.
    cinfo.input_components = space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * cinfo.input_components;
    while (cinfo.next_scanline < cinfo.image_height) {
        // One row per call, found by its top-first index times the row length.
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + cinfo.next_scanline * rowBytes);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The result is copied out before the library's buffer is released with free.
    Bytes result(out, out + outSize);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return result;
}

Decoded DecodeWithLibrary(const std::string& path, int outSpace) {
    Decoded d;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened throws before any libjpeg state exists.
    if (!f) throw std::runtime_error("cannot open " + path);
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    // The output colour space must be set after the header is read and before decompression
    // starts.
    cinfo.out_color_space = static_cast<J_COLOR_SPACE>(outSpace);
    jpeg_start_decompress(&cinfo);
    d.width = static_cast<int>(cinfo.output_width);
    d.height = static_cast<int>(cinfo.output_height);
    d.components = cinfo.output_components;
    // Packed rows with no padding: 37 × 45 in RGB take 4995 bytes.
    d.pixels.resize(static_cast<std::size_t>(d.width) * d.height * d.components);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = d.pixels.data() + static_cast<std::size_t>(cinfo.output_scanline) * d.width * d.components;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    return d;
}

Bytes GradientRgb(int width, int height) {
    Bytes b;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // max(1, …) keeps a width or height of 1 from dividing by zero; GradientRgb(1, 1)
            // gives 0, 0, 40.
            b.push_back(static_cast<std::uint8_t>(x * 255 / std::max(1, width - 1)));
            b.push_back(static_cast<std::uint8_t>(y * 255 / std::max(1, height - 1)));
            // Blue alternates 200 and 40 in 8 × 8 squares, starting with 40 at the origin.
            b.push_back(static_cast<std::uint8_t>(((x / 8 + y / 8) % 2) ? 200 : 40));
        }
    return b;
}

Bytes ReadFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

PictureDisplay ScreenDisplay() { return PictureDisplay{ThePlatform().Screen().Format().bits, kNoWindow}; }

std::string TestDataPath(const std::string& relative) { return std::string(LUMIDREA_TESTDATA) + "/" + relative; }

TempFolder::TempFolder() {
    // The process id and a running count keep folders apart between processes and within one;
    // remove_all clears a folder left by an earlier run.
    static int counter = 0;
    m_dir = fs::temp_directory_path() /
            ("lumidrea-pictures-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(m_dir, ec);
}

std::string TempFolder::Write(const std::string& name, const Bytes& content) const {
    // An existing file of that name is overwritten.
    const fs::path p = m_dir / name;
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    return p.string();
}

MemoryTarget::MemoryTarget(int width, int height, Rgb fill) : m_fill(fill) {
    m_dc.CreateCompatibleDC(nullptr);
    m_bitmap.CreateCompatibleBitmap(&m_dc, width, height);
    m_dc.SelectObject(&m_bitmap);
    PixelBuffer& p = m_bitmap.Pixels();
    // The fill goes through MapRgb, so At returns `fill` as the screen's format stores it.
    p.Fill(0, 0, width, height, p.MapRgb(fill));
}

}  // namespace lumi::test
