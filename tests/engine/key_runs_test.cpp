#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/drawn_areas.h"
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
// and clipped on any side, with the rows left to the compare read from the picture or from the
// runs' own stream. At 4 bytes a pixel the whole picture is over 1 MiB, which the
// key-transparent copy draws fetching each next row ahead. Rows above the picture the runs
// describe are compared from the rows given.
TEST(KeyRunCopies, PlainAndWideCopiesDrawThePixelsOfThePlainRule) {
    const int width = 613, height = 440, above = 4;
    struct Window {
        int col, width, row, height;
    } windows[] = {
        {0, width, height - 1, height},  // whole picture
        {17, 400, 30, 25},               // clipped left, right, top and bottom
        {0, 1, 39, 40},                  // one column
        {600, 13, 5, 6},                 // the right edge only
        {0, width, height + 2, 12},      // starting above the picture, whole rows
        {5, 300, height + 1, 9},         // the same, clipped
    };
    std::mt19937 rng(77);
    for (int bpp = 1; bpp <= 4; ++bpp) {
        std::uint8_t key[4];
        for (auto& k : key) k = static_cast<std::uint8_t>(rng() & 0xFE);  // never equal to the odd others
        const int rowBytes = (width * bpp + 3) & ~3;
        // The rows of the picture, then a few more above it (later in memory) that the runs do not cover.
        const auto bits = RunRows(width, height + above, bpp, rowBytes, key, rng);
        KeyRuns fromRows, holding;
        ASSERT_TRUE(BuildKeyRuns(fromRows, bits.data(), width, height, rowBytes, bpp, key));
        ASSERT_TRUE(BuildKeyRuns(holding, bits.data(), width, height, rowBytes, bpp, key));
        holding.KeepCompareRows(bits.data(), static_cast<std::size_t>(rowBytes));
        ASSERT_TRUE(holding.compareRowsHeld);
        for (const KeyRuns* runs : {&fromRows, &holding})
            for (const Window& w : windows)
                for (bool whereEqual : {false, true})
                    for (bool wide : {false, true}) {
                        SCOPED_TRACE(::testing::Message() << "bpp " << bpp << " window col " << w.col << " width " << w.width
                                                          << " row " << w.row << " whereEqual " << whereEqual << " wide "
                                                          << wide << " held " << runs->compareRowsHeld);
                        const int dstPitch = width * 4 + 64;
                        std::vector<std::uint8_t> dst(static_cast<std::size_t>(dstPitch) * w.height);
                        for (auto& b : dst) b = static_cast<std::uint8_t>(rng());
                        std::vector<std::uint8_t> expected = dst;
                        const std::uint8_t* top = bits.data() + static_cast<std::size_t>(w.row) * rowBytes + w.col * bpp;
                        for (int k = 0; k < w.height; ++k)
                            KeyedRowPlain(expected.data() + 8 + k * dstPitch, top - k * rowBytes, w.width, key, bpp, whereEqual);
                        RunsRect r;
                        r.runs = runs;
                        r.dst = dst.data() + 8;
                        r.dstPitch = dstPitch;
                        // Inside the picture, runs holding their compare rows need no rows given.
                        r.src = runs->compareRowsHeld && w.row < height ? nullptr : top;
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

// Packing each row as it is made (top row first) gives the same runs, row records and stream as
// packing the finished rows, at every pixel size.
TEST(KeyRunPacking, RowByRowGivesTheStreamOfPackingTheFinishedRows) {
    const int width = 613, height = 40;
    std::mt19937 rng(91);
    for (int bpp = 1; bpp <= 4; ++bpp) {
        SCOPED_TRACE(::testing::Message() << "bpp " << bpp);
        std::uint8_t key[4];
        for (auto& k : key) k = static_cast<std::uint8_t>(rng() & 0xFE);
        const int rowBytes = (width * bpp + 3) & ~3;
        const auto bits = RunRows(width, height, bpp, rowBytes, key, rng);
        KeyRuns whole;
        ASSERT_TRUE(BuildKeyRuns(whole, bits.data(), width, height, rowBytes, bpp, key));

        KeyRuns byRow;
        byRow.Reset(width, height, bpp, key);
        byRow.StartPacking();
        std::vector<std::uint64_t> flags(FlagWords(width));
        for (int r = height - 1; r >= 0; --r) {
            const std::uint8_t* row = bits.data() + static_cast<std::size_t>(r) * rowBytes;
            std::fill(flags.begin(), flags.end(), 0);
            for (int x = 0; x < width; ++x)
                if (std::equal(row + x * bpp, row + (x + 1) * bpp, key))
                    flags[static_cast<std::size_t>(x) / 64] |= std::uint64_t{1} << (x % 64);
            byRow.AddPackedRow(r, flags.data(), row);
        }
        byRow.EndPacking();

        for (int r = 0; r < height; ++r) {
            SCOPED_TRACE(::testing::Message() << "row " << r);
            const std::uint32_t n = whole.RunCount(r);
            ASSERT_EQ(n, byRow.RunCount(r));
            EXPECT_EQ(whole.rows[static_cast<std::size_t>(r)].pixels, byRow.rows[static_cast<std::size_t>(r)].pixels);
            EXPECT_TRUE(std::equal(whole.RunsOf(r), whole.RunsOf(r) + n, byRow.RunsOf(r)));
        }
        ASSERT_GT(whole.pixelBytes, 0u);
        ASSERT_EQ(whole.pixelBytes, byRow.pixelBytes);
        EXPECT_TRUE(std::equal(whole.pixels.get(), whole.pixels.get() + whole.pixelBytes, byRow.pixels.get()));
    }
}

// The span of a row's key-coloured or other pixels read from its runs is the one its flags give,
// for rows that start or end with either kind, hold one kind only, or a single pixel of one.
TEST(KeyRunSpans, TheRunsGiveTheSpansOfTheFlags) {
    const int width = 150;
    std::mt19937 rng(5);
    std::vector<std::vector<bool>> rows = {
        std::vector<bool>(width, true),   // all key
        std::vector<bool>(width, false),  // no key
    };
    for (int lone : {0, 75, width - 1}) {
        rows.emplace_back(width, false);
        rows.back()[static_cast<std::size_t>(lone)] = true;  // one key pixel
        rows.emplace_back(width, true);
        rows.back()[static_cast<std::size_t>(lone)] = false;  // one other pixel
    }
    for (int k = 0; k < 40; ++k) {  // runs of 1 to 60 pixels, either kind first
        std::vector<bool> row;
        bool key = rng() % 2;
        while (static_cast<int>(row.size()) < width) {
            row.insert(row.end(), std::min<std::size_t>(1 + rng() % 60, width - row.size()), key);
            key = !key;
        }
        rows.push_back(row);
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::vector<std::uint64_t> flags(FlagWords(width), 0);
        for (int x = 0; x < width; ++x)
            if (rows[r][static_cast<std::size_t>(x)]) flags[static_cast<std::size_t>(x) / 64] |= std::uint64_t{1} << (x % 64);
        KeyRuns runs;
        const std::uint8_t key = 0;
        runs.Reset(width, 1, 1, &key);
        runs.AddRow(0, flags.data());
        if (runs.RunCount(0) == 0) continue;  // left to the compare: no runs to read
        for (bool kind : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "row " << r << " key " << kind);
            int fl = -1, fr = -1, rl = -1, rr = -1;
            const bool byFlags = FlagSpan(flags.data(), width, kind, fl, fr);
            ASSERT_EQ(RunSpan(runs.RunsOf(0), runs.RunCount(0), width, kind, rl, rr), byFlags);
            if (byFlags) {
                EXPECT_EQ(rl, fl);
                EXPECT_EQ(rr, fr);
            }
        }
    }
}

}  // namespace
}  // namespace lumi
