#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/key_runs.h"
#include "engine/pixel_copy.h"

namespace lumi {
namespace {

// Rows in memory order: long runs of the key and of other colours (runs from 1 to 300 pixels,
// so copies and fills cross the vector sizes and end anywhere), with every fifth row noise that
// is left to the compare.
std::vector<std::uint8_t> RunRows(int width, int height, int bpp, int rowBytes, const std::uint8_t* key, std::mt19937& rng) {
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(rowBytes) * height, 0);
    for (int r = 0; r < height; ++r) {
        std::uint8_t* row = bits.data() + static_cast<std::size_t>(r) * rowBytes;
        const bool noise = r % 5 == 4;
        int x = 0;
        bool keyed = rng() % 2;
        while (x < width) {
            const int run = noise ? 1 : 1 + static_cast<int>(rng() % 300);
            for (int k = 0; k < run && x < width; ++k, ++x)
                for (int b = 0; b < bpp; ++b)
                    row[x * bpp + b] = keyed ? key[b] : static_cast<std::uint8_t>(rng() | 1);
            keyed = noise ? rng() % 2 : !keyed;
        }
    }
    return bits;
}

// Both the plain and the wide-vector copies by runs draw the pixels of the plain rule, whole
// and clipped on any side.
TEST(KeyRunCopies, PlainAndWideCopiesDrawThePixelsOfThePlainRule) {
    const int width = 613, height = 40;
    struct Window {
        int col, width, row, height;
    } windows[] = {
        {0, width, height - 1, height},  // whole picture
        {17, 400, 30, 25},               // clipped left, right, top and bottom
        {0, 1, 39, 40},                  // one column
        {600, 13, 5, 6},                 // the right edge only
    };
    std::mt19937 rng(77);
    for (int bpp = 1; bpp <= 4; ++bpp) {
        std::uint8_t key[4];
        for (auto& k : key) k = static_cast<std::uint8_t>(rng() & 0xFE);  // never equal to the odd others
        const int rowBytes = (width * bpp + 3) & ~3;
        const auto bits = RunRows(width, height, bpp, rowBytes, key, rng);
        KeyRuns runs;
        ASSERT_TRUE(BuildKeyRuns(runs, bits.data(), width, height, rowBytes, bpp, key));
        for (const Window& w : windows)
            for (bool whereEqual : {false, true})
                for (bool wide : {false, true}) {
                    SCOPED_TRACE(::testing::Message() << "bpp " << bpp << " window col " << w.col << " width " << w.width
                                                      << " whereEqual " << whereEqual << " wide " << wide);
                    const int dstPitch = width * 4 + 64;
                    std::vector<std::uint8_t> dst(static_cast<std::size_t>(dstPitch) * height);
                    for (auto& b : dst) b = static_cast<std::uint8_t>(rng());
                    std::vector<std::uint8_t> expected = dst;
                    const std::uint8_t* top = bits.data() + static_cast<std::size_t>(w.row) * rowBytes + w.col * bpp;
                    for (int k = 0; k < w.height; ++k)
                        KeyedRowPlain(expected.data() + 8 + k * dstPitch, top - k * rowBytes, w.width, key, bpp, whereEqual);
                    RunsRect r;
                    r.runs = &runs;
                    r.dst = dst.data() + 8;
                    r.dstPitch = dstPitch;
                    r.src = top;
                    r.srcPitch = rowBytes;
                    r.width = w.width;
                    r.height = w.height;
                    r.row = w.row;
                    r.col = w.col;
                    r.bpp = bpp;
                    r.key = key;
                    r.whereEqual = whereEqual;
                    r.compare = KeyedRowFor(bpp);
                    CopyRectByRuns(r, wide);
                    EXPECT_EQ(dst, expected);
                }
    }
}

}  // namespace
}  // namespace lumi
