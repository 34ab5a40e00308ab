/*
 * Reads an author's frame picture into an RGBA image, choosing a decoder by the file's first two
 * bytes. ReadFramePicture opens the file and looks for "BM". If it finds it, it rewinds and hands
 * the open file to ReadBmp. Anything else is closed and read by path through render::ReadPngRgba.
 * ReadBmp decodes uncompressed 1, 4, 8, 24 and 32-bit DIBs into opaque RGBA with the top row
 * first. Each failure leaves a message naming the path and returns false.
 */
#include "tools/pack/frame_picture.h"

#include <cstring>

#include "pictures/dib.h"
#include "platform/core/dib_types.h"
#include "platform/core/file.h"

namespace lumi::pack {
namespace {

bool ReadBmp(CFile& file, const std::string& path, render::RgbaImage& image, std::string& error) {
    HDIB dib;
    try {
        dib = DibReadBmp(file);
    } catch (const CFileException&) {
        error = path + ": the file could not be read";
        return false;
    }
    // A null DIB, or one too short to hold a BITMAPINFOHEADER, is rejected before the header is
    // copied out of it.
    if (!dib || dib.Size() < sizeof(BITMAPINFOHEADER)) {
        error = path + ": not a BMP picture";
        return false;
    }
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib.Data(), sizeof h);
    const int bits = h.biBitCount;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biCompression != 0 ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)) {
        error = path + ": only uncompressed BMP pictures of 1, 4, 8, 24 or 32 bits are read; save it as PNG";
        return false;
    }
    const std::int64_t width = h.biWidth;
    // A negative biHeight marks rows stored top-down; the magnitude is the height.
    const std::int64_t height = h.biHeight < 0 ? -std::int64_t{h.biHeight} : h.biHeight;
    // Both sides are widened to 64 bits, so the product cannot overflow before it is checked
    // against the PNG pixel limit.
    if (width <= 0 || height <= 0 || static_cast<std::uint64_t>(width * height) > render::kMaxPngPixels) {
        error = path + ": a BMP of " + std::to_string(width) + " x " + std::to_string(height) + " pixels cannot be read";
        return false;
    }
    // Rows are padded to whole 4-byte words: 10 pixels at 4 bits are 40 bits, (40 + 31) / 32 = 2
    // words, 8 bytes.
    const std::size_t rowBytes = static_cast<std::size_t>(((width * bits + 31) / 32) * 4);
    const std::size_t bitsAt = DibGetBitsOffset(dib.Data());
    // Only palette depths have a colour table; for 24 and 32 bits the count stays 0 and no index
    // is looked up.
    const std::size_t colours = bits <= 8 ? DibGetColorCount(dib.Data()) : 0;
    if (bitsAt + rowBytes * static_cast<std::size_t>(height) > dib.Size()) {
        error = path + ": the BMP ends before its last pixel row";
        return false;
    }
    // The colour table starts right after the header, at biSize, as blue, green, red, reserved
    // quads.
    const std::uint8_t* table = dib.Data() + h.biSize;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    // Every pixel starts with alpha 255; a BMP's alpha is never read, not even the fourth byte of
    // 32-bit pixels.
    image.rgba.assign(static_cast<std::size_t>(width * height) * 4, 255);
    for (std::int64_t y = 0; y < height; ++y) {
        // Bottom-up files store the last picture row first, so picture row y comes from file row
        // height - 1 - y.
        const std::int64_t fileRow = h.biHeight < 0 ? y : height - 1 - y;
        const std::uint8_t* row = dib.Data() + bitsAt + rowBytes * static_cast<std::size_t>(fileRow);
        for (std::int64_t x = 0; x < width; ++x) {
            std::uint8_t* out = &image.rgba[static_cast<std::size_t>(y * width + x) * 4];
            if (bits >= 24) {
                const std::uint8_t* p = row + x * (bits / 8);
                // Pixels are stored blue, green, red, so the bytes are swapped into RGB.
                out[0] = p[2], out[1] = p[1], out[2] = p[0];
                continue;
            }
            const std::size_t bit = static_cast<std::size_t>(x * bits);
            // The leftmost pixel sits in the high bits. At 4 bits, x = 2 gives bit 8, byte 1,
            // shift 4 (the high nibble); x = 3 gives shift 0 (the low nibble).
            const unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
            // An index past the table's colour count fails the whole read rather than reading past
            // the table.
            if (index >= colours) {
                error = path + ": a pixel names colour " + std::to_string(index) + " of a table of " + std::to_string(colours);
                return false;
            }
            out[0] = table[index * 4 + 2], out[1] = table[index * 4 + 1], out[2] = table[index * 4];
        }
    }
    return true;
}

}  // namespace

bool ReadFramePicture(const std::string& path, render::RgbaImage& image, std::string& error) {
    CFile file;
    if (!file.Open(path)) {
        error = path + ": cannot be opened";
        return false;
    }
    char magic[2] = {};
    // A file shorter than two bytes, or one not starting with "BM", falls through to the PNG
    // reader.
    const bool bmp = file.Read(magic, 2) == 2 && magic[0] == 'B' && magic[1] == 'M';
    if (bmp) {
        // The two magic bytes were consumed, and the BMP reader needs the file from its start.
        file.Seek(0);
        return ReadBmp(file, path, image, error);
    }
    // The PNG reader opens the file by path itself, so this handle is closed first.
    file.Close();
    if (!render::ReadPngRgba(path, image, error)) {
        // The PNG reader's own message is kept in parentheses after the path.
        error = path + ": not a PNG or BMP picture (" + error + ")";
        return false;
    }
    return true;
}

}  // namespace lumi::pack
