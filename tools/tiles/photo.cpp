/*
 * Reads a photo file into 8-bit RGB, choosing the decoder by the file's first bytes: FF D8 for
 * JPEG, or the start of the PNG signature for PNG. A JPEG is read whole into memory, its header
 * size is checked against kMaxPhotoPixels, and it is decoded with TurboJPEG. A PNG goes to the
 * shared PNG reader. Every failure leaves a message beginning with the path.
 */
#include "tools/tiles/photo.h"

#include <turbojpeg.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace lumi::tiles {
namespace {

bool ReadJpeg(const std::vector<unsigned char>& bytes, const std::string& path, render::RgbImage& image, std::string& error) {
    tjhandle tj = tjInitDecompress();
    if (!tj) {
        error = path + ": the JPEG decoder could not start";
        return false;
    }
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    bool ok = tjDecompressHeader3(tj, bytes.data(), static_cast<unsigned long>(bytes.size()), &width, &height, &subsampling,
                                  &colourspace) == 0;
    // The product is taken in 64 bits, so 20000 x 20000 = 400 million is compared without
    // overflowing int, and it is refused for being over 2^28.
    if (ok && (width <= 0 || height <= 0 || std::uint64_t(width) * std::uint64_t(height) > kMaxPhotoPixels)) {
        error = path + ": a photo of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is too large";
        tjDestroy(tj);
        return false;
    }
    if (ok) {
        image.width = width;
        image.height = height;
        // Rows are tightly packed at width times 3 bytes, which matches the pitch of 0 passed to
        // the decoder.
        image.rgb.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
        // A damaged file that still gives a picture (a warning) is used as it is.
        ok = tjDecompress2(tj, bytes.data(), static_cast<unsigned long>(bytes.size()), image.rgb.data(), width, 0, height,
                           TJPF_RGB, TJFLAG_ACCURATEDCT) == 0 ||
             tjGetErrorCode(tj) == TJERR_WARNING;
    }
    // If the header could not be read, the size is not checked and the decoder's own error text is
    // appended.
    if (!ok) error = path + ": not a JPEG the decoder can read (" + tjGetErrorStr2(tj) + ")";
    tjDestroy(tj);
    return ok;
}

}  // namespace

bool ReadPhoto(const std::string& path, render::RgbImage& image, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be opened";
        return false;
    }
    unsigned char head[8] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    // Only two bytes identify a JPEG, so a file shorter than eight bytes can still be one.
    if (in.gcount() >= 2 && head[0] == 0xFF && head[1] == 0xD8) {
        in.seekg(0);
        const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        return ReadJpeg(bytes, path, image, error);
    }
    if (in.gcount() == 8 && head[0] == 0x89 && head[1] == 'P' && head[2] == 'N' && head[3] == 'G') {
        if (render::ReadPng(path, image, error)) return true;
        error = path + ": " + error;
        return false;
    }
    error = path + ": not a JPEG or PNG photo";
    return false;
}

}  // namespace lumi::tiles
