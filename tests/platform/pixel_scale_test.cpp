/*
 * Tests the row magnifiers and the area magnify and reduce functions against plain rules and
 * hand-worked numbers. Each kernel the processor supports is compared byte for byte with
 * MagnifyRowPlain at every pixel size, factor and a spread of widths, with guard bytes around the
 * output. MagnifyArea is compared pixel by pixel with a model of clipped blocks, including the
 * rectangle it reports written, and its cases that draw nothing. ReduceArea is checked against
 * area-weighted means worked by hand, for a changed-area redraw agreeing with a full one, and for
 * keeping a flat colour flat.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/core/cpu_features.h"
#include "platform/core/pixel_scale.h"

namespace lumi {
namespace {

// Plain is always tested; the other kernels only when the processor reports their instruction set,
// so what this covers depends on the machine running it.
std::vector<ScaleKernel> KernelsOnThisProcessor() {
    std::vector<ScaleKernel> kernels{ScaleKernel::Plain};
    if (ProcessorHasSsse3()) kernels.push_back(ScaleKernel::Ssse3);
    if (ProcessorHasAvx2()) kernels.push_back(ScaleKernel::Avx2);
    return kernels;
}

const PixelFormat kFormats[] = {PixelFormat::Indexed8(), PixelFormat::Rgb565(), PixelFormat::Rgb555(),
                                PixelFormat::Bgr24(), PixelFormat::Xrgb32()};

// Only the width times bytes-per-pixel bytes of each row are randomised, not any padding up to the
// pitch; random palettes make indexed pixels map to varied colours too, so an unwritten or wrongly
// written pixel is likely to show.
PixelBuffer NoisyBuffer(int width, int height, PixelFormat format, std::mt19937& rng) {
    PixelBuffer b(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * format.BytesPerPixel(); ++x) b.Row(y)[x] = static_cast<std::uint8_t>(rng());
    for (auto& e : b.Palette())
        e = PaletteEntry{static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()), 0};
    return b;
}

// Widths on both sides of the 16- and 32-byte steps at every pixel size.
const int kRowWidths[] = {1, 2, 3, 4, 5, 7, 8, 9, 11, 15, 16, 17, 21, 31, 32, 33, 63, 65, 127, 129, 641};

// The plain rule writes into a copy of the same random buffer, so equal vectors prove both that
// the magnified row matches and that none of the 32 guard bytes before it or after it were
// touched.
TEST(Magnification, EveryKernelWritesExactlyTheBytesOfThePlainRule) {
    std::mt19937 rng(2024);
    for (int bpp = 1; bpp <= 4; ++bpp)
        for (ScaleKernel kernel : KernelsOnThisProcessor()) {
            // Unlike MagnifyRowPlain, the returned function takes no pixel size: it is chosen here
            // for bpp.
            const MagnifyRowFn row = MagnifyRowFor(bpp, kernel);
            ASSERT_NE(row, nullptr);
            for (int factor = 1; factor <= kMaxMagnification; ++factor)
                for (int width : kRowWidths) {
                    SCOPED_TRACE(::testing::Message() << "bpp " << bpp << " kernel " << static_cast<int>(kernel)
                                                      << " factor " << factor << " width " << width);
                    std::vector<std::uint8_t> src(static_cast<std::size_t>(width) * bpp);
                    for (auto& b : src) b = static_cast<std::uint8_t>(rng());
                    // Guard bytes on both sides of the output must stay as they were.
                    std::vector<std::uint8_t> dst(src.size() * factor + 64);
                    for (auto& b : dst) b = static_cast<std::uint8_t>(rng());
                    std::vector<std::uint8_t> expected = dst;
                    // Output starts 32 bytes in; with src.size() * factor bytes written, 32 guard
                    // bytes remain after it.
                    MagnifyRowPlain(expected.data() + 32, src.data(), width, bpp, factor);
                    row(dst.data() + 32, src.data(), width, factor);
                    ASSERT_EQ(dst, expected);
                }
        }
}

TEST(Magnification, ThePlainRuleRepeatsEachWholePixel) {
    const std::uint8_t src[] = {1, 2, 3, 4, 5, 6};  // two 24-bit pixels
    std::uint8_t dst[18] = {};
    // Two 3-byte pixels at factor 3: each whole pixel is repeated three times, not each byte.
    MagnifyRowPlain(dst, src, 2, 3, 3);
    const std::uint8_t expected[] = {1, 2, 3, 1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6, 4, 5, 6};
    EXPECT_TRUE(std::equal(std::begin(dst), std::end(dst), std::begin(expected)));
}

// Each destination pixel inside the blocks of the clipped area is its source pixel; every other
// one is untouched.
TEST(Magnification, AreasLandAsBlocksClippedToBothBuffers) {
    // The model divides (x - origin.x) by factor, so origin is where the block of source pixel (0,
    // 0) would start in the destination, even when that pixel lies outside the area.
    struct Case {
        RECT area;
        POINT origin;
        int factor;
        int dstWidth, dstHeight;
    } cases[] = {
        {{0, 0, 13, 9}, {0, 0}, 2, 26, 18},     // the whole source, exactly filling
        {{3, 2, 10, 7}, {1, 2}, 3, 44, 31},     // an inner area, centred with an odd margin
        {{-4, -3, 5, 4}, {0, 0}, 4, 60, 40},    // an area partly outside the source
        {{0, 0, 13, 9}, {-5, -3}, 3, 30, 20},   // blocks cut at every screen edge
        {{11, 7, 40, 40}, {2, 1}, 8, 100, 70},  // the bottom-right corner, cut by the screen
        {{5, 5, 6, 6}, {0, 0}, 1, 13, 9},       // one pixel, no magnification
    };
    std::mt19937 rng(7);
    for (const PixelFormat& format : kFormats)
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "bits " << format.bits << " area " << c.area.left << "," << c.area.top
                                              << " factor " << c.factor);
            const PixelBuffer src = NoisyBuffer(13, 9, format, rng);
            PixelBuffer dst = NoisyBuffer(c.dstWidth, c.dstHeight, format, rng);
            // Only used as a snapshot: its own noise is overwritten by dst's rows, whole pitch
            // included.
            PixelBuffer before = NoisyBuffer(c.dstWidth, c.dstHeight, format, rng);
            for (int y = 0; y < c.dstHeight; ++y)
                std::copy(dst.Row(y), dst.Row(y) + dst.Pitch(), before.Row(y));

            const RECT written = MagnifyArea(src, c.area, dst, c.origin, c.factor);

            // Starts all zero, so the first pixel inside seeds it; rows are scanned top down, so
            // that first pixel already gives the smallest top.
            RECT expectedWritten{};
            for (int y = 0; y < c.dstHeight; ++y)
                for (int x = 0; x < c.dstWidth; ++x) {
                    const int sx = x - c.origin.x, sy = y - c.origin.y;
                    // The sx >= 0 test matters because integer division truncates toward zero: sx
                    // = -1 at factor 3 gives 0 and would wrongly count as column 0. Example, case
                    // two: column 3 lands at 1 + 9 = 10 and column 9 ends at 1 + 30 = 31; row 2
                    // starts at 2 + 6 = 8 and row 6 ends at 2 + 21 = 23.
                    const bool inside = sx >= 0 && sy >= 0 && sx / c.factor >= std::max(c.area.left, 0) &&
                                        sx / c.factor < std::min(c.area.right, 13) &&
                                        sy / c.factor >= std::max(c.area.top, 0) && sy / c.factor < std::min(c.area.bottom, 9);
                    const std::uint32_t want = inside ? src.GetPixel(sx / c.factor, sy / c.factor) : before.GetPixel(x, y);
                    ASSERT_EQ(dst.GetPixel(x, y), want) << "at " << x << "," << y;
                    if (inside) {
                        if (expectedWritten.right == 0) expectedWritten = RECT{x, y, x + 1, y + 1};
                        expectedWritten.left = std::min(expectedWritten.left, x);
                        expectedWritten.right = std::max(expectedWritten.right, x + 1);
                        expectedWritten.bottom = std::max(expectedWritten.bottom, y + 1);
                    }
                }
            EXPECT_EQ(written, expectedWritten);
        }
}

// dst comes zeroed, so any pixel the noisy source reached would show as non-zero; the five calls
// are a zero-width area, an area right of the 8-wide source, factors 9 and 0, and an origin past
// the 32-wide destination.
TEST(Magnification, NothingIsWrittenForEmptyAreasOrFactorsOutOfRange) {
    std::mt19937 rng(3);
    const PixelBuffer src = NoisyBuffer(8, 8, PixelFormat::Xrgb32(), rng);
    PixelBuffer dst(32, 32, PixelFormat::Xrgb32());
    EXPECT_EQ(MagnifyArea(src, RECT{4, 4, 4, 8}, dst, POINT{0, 0}, 2), RECT{});
    EXPECT_EQ(MagnifyArea(src, RECT{9, 0, 12, 8}, dst, POINT{0, 0}, 2), RECT{});
    EXPECT_EQ(MagnifyArea(src, RECT{0, 0, 8, 8}, dst, POINT{0, 0}, 9), RECT{});
    EXPECT_EQ(MagnifyArea(src, RECT{0, 0, 8, 8}, dst, POINT{0, 0}, 0), RECT{});
    EXPECT_EQ(MagnifyArea(src, RECT{0, 0, 8, 8}, dst, POINT{40, 0}, 2), RECT{});
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(dst.GetPixel(x, y), 0u);
}

TEST(Reduction, EachPixelIsTheAreaWeightedMeanOfWhatLiesUnderIt) {
    // 4 x 2 onto 3 x 1: each destination pixel covers 4/3 of a column and both rows.
    PixelBuffer src(4, 2, PixelFormat::Xrgb32());
    const std::uint8_t reds[2][4] = {{0, 90, 180, 255}, {30, 120, 210, 255}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) src.SetPixel(x, y, src.MapRgb(Rgb{reds[y][x], 0, 0}));
    PixelBuffer dst(5, 3, PixelFormat::Xrgb32());
    const RECT written = ReduceArea(src, RECT{0, 0, 4, 2}, dst, RECT{1, 1, 4, 2});
    EXPECT_EQ(written, (RECT{1, 1, 4, 2}));
    // Column spans in thirds of a source pixel: [0,4), [4,8), [8,12) over pixels 3 units wide.
    // Weights sum to 4 x 2 per pixel; the mean is rounded to the nearest.
    const int col0 = (3 * (0 + 30) + 1 * (90 + 120) + 4) / 8;     // pixel 0 whole, a third of pixel 1
    const int col1 = (2 * (90 + 120) + 2 * (180 + 210) + 4) / 8;  // two thirds of pixels 1 and 2
    const int col2 = (1 * (180 + 210) + 3 * (255 + 255) + 4) / 8;
    EXPECT_EQ(dst.GetRgb(1, 1), (Rgb{static_cast<std::uint8_t>(col0), 0, 0}));
    EXPECT_EQ(dst.GetRgb(2, 1), (Rgb{static_cast<std::uint8_t>(col1), 0, 0}));
    EXPECT_EQ(dst.GetRgb(3, 1), (Rgb{static_cast<std::uint8_t>(col2), 0, 0}));
    // Outside the target rectangle nothing changes.
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(dst.GetPixel(x, 0), 0u);
        EXPECT_EQ(dst.GetPixel(x, 2), 0u);
    }
    EXPECT_EQ(dst.GetPixel(0, 1), 0u);
    EXPECT_EQ(dst.GetPixel(4, 1), 0u);
}

TEST(Reduction, AChangedAreaRemakesExactlyThePixelsItTouches) {
    // 640 x 480 onto 320 x 240 at every depth: a change inside one 2 x 2 block remakes one pixel,
    // and doing the changed area gives the same picture as doing all of it again.
    std::mt19937 rng(11);
    for (const PixelFormat& format : kFormats) {
        SCOPED_TRACE(::testing::Message() << "bits " << format.bits);
        // The 64 x 48 source goes onto the 32 x 24 rectangle at (4, 3), halving each way, so
        // source pixel (21, 13) falls in destination pixel (21 / 2 + 4, 13 / 2 + 3) = (14, 9).
        PixelBuffer src = NoisyBuffer(64, 48, format, rng);
        PixelBuffer partial(40, 30, format), whole(40, 30, format);
        // Shared palettes make indexed values comparable between the two results.
        partial.Palette() = whole.Palette() = src.Palette();
        const RECT to{4, 3, 36, 27};
        ReduceArea(src, RECT{0, 0, 64, 48}, partial, to);
        // Changes one pixel of the 2 x 2 block spanning columns 20 to 21 and rows 12 to 13.
        src.SetPixel(21, 13, src.GetPixel(20, 12) ^ 0x5A);
        EXPECT_EQ(ReduceArea(src, RECT{21, 13, 22, 14}, partial, to), (RECT{14, 9, 15, 10}));
        // partial had a full pass before the change and only the changed area after; whole gets
        // one full pass after it, so any pixel the area pass missed or overreached shows as a
        // difference.
        ReduceArea(src, RECT{0, 0, 64, 48}, whole, to);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) ASSERT_EQ(partial.GetPixel(x, y), whole.GetPixel(x, y)) << x << "," << y;
    }
}

// Across, 640 goes to 320 exactly; down, 121 rows go to the 61 rows from 90 to 151, a ratio that
// is not whole.
TEST(Reduction, AnAreaOfOneColourStaysThatColourAtEveryDepthAndAspect) {
    for (const PixelFormat& format : kFormats) {
        PixelBuffer src(640, 121, format);
        PixelBuffer dst(320, 240, format);
        for (int i = 0; i < 256; ++i)
            src.Palette()[i] = dst.Palette()[i] = PaletteEntry{static_cast<std::uint8_t>(i), 0, static_cast<std::uint8_t>(255 - i), 0};
        const std::uint32_t value = src.MapRgb(Rgb{200, 0, 55});
        src.Fill(0, 0, 640, 121, value);
        ReduceArea(src, RECT{0, 0, 640, 121}, dst, RECT{0, 90, 320, 151});
        EXPECT_EQ(dst.GetRgb(0, 90), src.GetRgb(0, 0)) << format.bits;
        EXPECT_EQ(dst.GetRgb(319, 150), src.GetRgb(0, 0)) << format.bits;
        // The row just above the target rectangle must stay as the zeroed buffer left it.
        EXPECT_EQ(dst.GetPixel(160, 89), 0u) << format.bits;
    }
}

}  // namespace
}  // namespace lumi
