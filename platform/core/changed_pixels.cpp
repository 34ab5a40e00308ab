#include "platform/core/changed_pixels.h"

#include <algorithm>
#include <cstring>

namespace lumi {

std::vector<RECT> CopyChangedPixels(PixelBuffer& to, int dx, int dy, const PixelBuffer& from, int sx, int sy,
                                    int width, int height, int joinGap) {
    std::vector<RECT> bands;
    if (width <= 0 || height <= 0) return bands;
    const std::size_t bpp = static_cast<std::size_t>(to.Format().BytesPerPixel());
    const std::size_t rowBytes = static_cast<std::size_t>(width) * bpp;
    for (int k = 0; k < height; ++k) {
        std::uint8_t* dst = to.Row(dy + k) + static_cast<std::ptrdiff_t>(dx) * static_cast<std::ptrdiff_t>(bpp);
        const std::uint8_t* src = from.Row(sy + k) + static_cast<std::ptrdiff_t>(sx) * static_cast<std::ptrdiff_t>(bpp);
        const ByteSpan d = DifferingBytes(dst, src, rowBytes);
        if (d.Empty()) continue;
        const std::size_t first = d.first / bpp, end = (d.end + bpp - 1) / bpp;  // whole pixels
        std::memcpy(dst + first * bpp, src + first * bpp, (end - first) * bpp);
        const int left = dx + static_cast<int>(first), right = dx + static_cast<int>(end), y = dy + k;
        if (!bands.empty() && y - bands.back().bottom <= joinGap) {
            RECT& band = bands.back();
            band.left = std::min(band.left, left);
            band.right = std::max(band.right, right);
            band.bottom = y + 1;
        } else {
            bands.push_back(RECT{left, y, right, y + 1});
        }
    }
    return bands;
}

}  // namespace lumi
