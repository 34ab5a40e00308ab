#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/core/changed_pixels.h"
#include "platform/core/cpu_features.h"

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

std::vector<CompareKernel> CompareKernelsOnThisProcessor() {
    std::vector<CompareKernel> kernels{CompareKernel::Plain};
#ifdef LUMI_X86
    kernels.push_back(CompareKernel::Sse2);
    if (ProcessorHasAvx2()) kernels.push_back(CompareKernel::Avx2);
    if (ProcessorHasAvx512()) kernels.push_back(CompareKernel::Avx512);
#endif
    return kernels;
}

// Every kernel leaves the destination equal to the source, touches nothing outside the run, and
// names the span the plain search finds: differences at each end of the registers, in the
// overlapping last register, one byte alone, none at all.
TEST(ChangedPixels, EveryCompareKernelCopiesAndNamesTheSpanOfThePlainSearch) {
    std::mt19937 rng(77);
    const std::size_t sizes[] = {0, 1, 7, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 127, 128, 129, 200, 1283};
    for (CompareKernel kernel : CompareKernelsOnThisProcessor()) {
        const CopyDifferingFn copy = CopyDifferingFor(kernel);
        for (std::size_t size : sizes) {
            // Each case changes these bytes of an otherwise equal run (taken modulo the size).
            std::vector<std::vector<std::size_t>> changes = {{}, {0}, {size - 1}, {0, size - 1}, {size / 2}};
            for (std::size_t at : {15u, 16u, 31u, 32u, 63u, 64u, 65u}) changes.push_back({at});
            changes.push_back({size / 3, size / 3 + 1, 2 * size / 3});
            std::vector<std::size_t> many;  // a noisy run
            for (std::size_t i = 0; i < size; i += 1 + rng() % 5) many.push_back(i);
            changes.push_back(many);
            for (const auto& change : changes) {
                SCOPED_TRACE(testing::Message() << "kernel " << static_cast<int>(kernel) << " size " << size
                                                << " changes " << change.size());
                std::vector<std::uint8_t> src(size + 128), dst;
                for (auto& b : src) b = static_cast<std::uint8_t>(rng());
                dst = src;
                for (std::size_t at : change)
                    if (size) dst[64 + at % size] ^= static_cast<std::uint8_t>(1 + rng() % 255);
                for (std::size_t i = 0; i < 64; ++i) dst[i] = static_cast<std::uint8_t>(~src[i]);  // guards,
                for (std::size_t i = 64 + size; i < dst.size(); ++i) dst[i] = static_cast<std::uint8_t>(~src[i]);
                const ByteSpan expected = DifferingBytes(dst.data() + 64, src.data() + 64, size);
                std::vector<std::uint8_t> want = dst;
                std::memcpy(want.data() + 64, src.data() + 64, size);

                const ByteSpan got = copy(dst.data() + 64, src.data() + 64, size);

                EXPECT_EQ(got.first, expected.first);
                EXPECT_EQ(got.end, expected.end);
                ASSERT_EQ(dst, want);  // the run copied, the guards untouched
            }
        }
    }
}

}  // namespace
}  // namespace lumi
