#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/core/changed_pixels.h"

namespace lumi {
namespace {

const PixelFormat kFormats[] = {PixelFormat::Rgb565(), PixelFormat::Bgr24(), PixelFormat::Xrgb32()};

PixelBuffer Noise(int width, int height, PixelFormat format, unsigned seed) {
    std::mt19937 rng(seed);
    PixelBuffer b(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * format.BytesPerPixel(); ++x) b.Row(y)[x] = static_cast<std::uint8_t>(rng());
    return b;
}

bool SameBytes(const PixelBuffer& a, const PixelBuffer& b) {
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.Row(y), b.Row(y), static_cast<std::size_t>(a.Width() * a.Format().BytesPerPixel())) != 0)
            return false;
    return true;
}

// One byte changed in each listed pixel of the frame (its first byte, so a change
// inside a pixel still counts the whole pixel).
struct Case {
    const char* what;
    std::vector<POINT> touched;  // in the frame
    int joinGap;
    std::vector<RECT> bands;  // in the picture, which takes the frame at (5, 3)
};

TEST(ChangedPixels, WritesTheFrameAndNamesTheBandsThatChanged) {
    const Case cases[] = {
        {"nothing changed", {}, 4, {}},
        {"one pixel", {{7, 2}}, 4, {{12, 5, 13, 6}}},
        {"the area's corners", {{0, 0}, {19, 9}}, 100, {{5, 3, 25, 13}}},
        {"rows apart beyond the gap", {{2, 1}, {9, 8}}, 5, {{7, 4, 8, 5}, {14, 11, 15, 12}}},
        {"rows apart within the gap", {{2, 1}, {9, 7}}, 5, {{7, 4, 15, 11}}},
        {"adjacent rows with no gap allowed", {{4, 3}, {1, 4}, {6, 6}}, 0, {{6, 6, 10, 8}, {11, 9, 12, 10}}},
    };
    for (const PixelFormat format : kFormats)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << " at " << format.bits << " bits");
            const int bpp = format.BytesPerPixel();
            // The picture already shows the frame's area (at (5, 3)) but for the touched pixels.
            PixelBuffer picture = Noise(30, 16, format, 1);
            PixelBuffer frame = Noise(24, 12, format, 2);
            const int sx = 2, sy = 1, w = 20, h = 10;  // the area taken from the frame
            for (int y = 0; y < h; ++y)
                std::memcpy(picture.Row(3 + y) + 5 * bpp, frame.Row(sy + y) + sx * bpp, static_cast<std::size_t>(w * bpp));
            for (POINT p : c.touched) frame.Row(sy + p.y)[(sx + p.x) * bpp] ^= 0x5a;
            PixelBuffer expected = Noise(30, 16, format, 1);
            for (int y = 0; y < h; ++y)
                std::memcpy(expected.Row(3 + y) + 5 * bpp, frame.Row(sy + y) + sx * bpp, static_cast<std::size_t>(w * bpp));

            const std::vector<RECT> bands = CopyChangedPixels(picture, 5, 3, frame, sx, sy, w, h, c.joinGap);

            EXPECT_EQ(bands, c.bands);
            EXPECT_TRUE(SameBytes(picture, expected));
        }
}

TEST(ChangedPixels, AFrameUnlikeThePictureIsCopiedWholeAsOneBand) {
    for (const PixelFormat format : kFormats) {
        PixelBuffer picture(16, 8, format);
        const PixelBuffer frame = Noise(16, 8, format, 3);
        const std::vector<RECT> bands = CopyChangedPixels(picture, 0, 0, frame, 0, 0, 16, 8, 0);
        ASSERT_EQ(bands.size(), 1u);
        // Random bytes may leave an edge pixel equal by chance, never a whole row of them.
        EXPECT_EQ(bands[0].top, 0);
        EXPECT_EQ(bands[0].bottom, 8);
        EXPECT_TRUE(SameBytes(picture, frame));
    }
}

}  // namespace
}  // namespace lumi
