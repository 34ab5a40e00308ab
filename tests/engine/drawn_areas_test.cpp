/*
 * Tests three pieces of drawn-area tracking. DrawnBands gathers row spans into rectangles.
 * FlagSpan finds the first and last pixel of one kind in a row of 64-bit flag words. CheaperJoined
 * decides whether two rectangles are merged. Bands feeds rows to AddRow in the given order and
 * copies the rectangles Finish returns.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/drawn_areas.h"

namespace lumi {
namespace {

// One drawn run in row y, from left up to right, right excluded.
struct RowSpan {
    int y, left, right;
};

std::vector<RECT> Bands(const std::vector<RowSpan>& rows) {
    DrawnBands bands;
    for (const RowSpan& r : rows) bands.AddRow(r.y, r.left, r.right);
    const DrawnAreas a = bands.Finish();
    return std::vector<RECT>(a.rects, a.rects + a.count);
}

// Rows 2..4 spanning x 1..9 give the single band {1, 2, 9, 5}. A dot at row 0 far above a shape at
// rows 200..201 stays apart. Rows 0, 1 and 4 of width 10 join into {0, 0, 10, 5}. In the last case
// six single rows leave four rectangles, with the rows at 0, 100 and 150 joined.
TEST(DrawnBands, RowsMakeBandsJoinedWhereCheaperAndNoMoreThanTheLimit) {
    struct Case {
        const char* name;
        std::vector<RowSpan> rows;
        std::vector<RECT> bands;
    } cases[] = {
        {"one shape", {{2, 3, 7}, {3, 1, 9}, {4, 2, 5}}, {RECT{1, 2, 9, 5}}},
        {"a dot far above a shape", {{0, 0, 1}, {200, 100, 200}, {201, 120, 180}}, {RECT{0, 0, 1, 1}, RECT{100, 200, 200, 202}}},
        {"a gap of two rows is cheaper joined", {{0, 0, 10}, {1, 0, 10}, {4, 0, 10}}, {RECT{0, 0, 10, 5}}},
        {"nothing drawn", {}, {}},
        // Single rows 100 wide: joining two adds 100 pixels a row between them, cheaper only
        // once there are more bands than the limit, the cheapest first.
        {"far bands past the limit",
         {{0, 0, 100}, {100, 0, 100}, {150, 0, 100}, {300, 0, 100}, {500, 0, 100}, {700, 0, 100}},
         {RECT{0, 0, 100, 151}, RECT{0, 300, 100, 301}, RECT{0, 500, 100, 501}, RECT{0, 700, 100, 701}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Bands(c.rows), c.bands);
    }
}

// Pixel i is bit i % 64 of word i / 64, and key picks set or clear bits; right is one past the
// last found. With width 130 and words {1 << 63, 1, 2}, set bits are pixels 63, 64 and 129, giving
// 63..130. Clear ones run from pixel 0 to 128, giving 0..129.
TEST(DrawnBands, FlagSpanFindsTheFirstAndLastPixelOfAKindAcrossWordsAndNotPastTheWidth) {
    struct Case {
        const char* name;
        int width;
        std::vector<std::uint64_t> flags;
        bool key;
        bool found;
        int left, right;
    } cases[] = {
        {"key pixels in three words", 130, {1ULL << 63, 1, 2}, true, true, 63, 130},
        {"the others of the same row", 130, {1ULL << 63, 1, 2}, false, true, 0, 129},
        {"every pixel key: no other", 64, {~0ULL}, false, false, 0, 0},
        {"no key pixel", 64, {0}, true, false, 0, 0},
        // Bits past the width (70 pixels) are not pixels, whatever they hold.
        {"key bits past the width", 70, {0, ~0ULL << 5}, true, true, 69, 70},
        {"other bits past the width", 70, {~0ULL, 0x3F}, false, false, 0, 0},
        {"one pixel of one kind in the middle", 200, {~0ULL, ~(1ULL << 10), ~0ULL, ~0ULL}, false, true, 74, 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int left = -1, right = -1;
        EXPECT_EQ(FlagSpan(c.flags.data(), c.width, c.key, left, right), c.found);
        if (c.found) {
            EXPECT_EQ(left, c.left);
            EXPECT_EQ(right, c.right);
        }
    }
}

// Two one-pixel dots 49 apart have a 50 by 50 box of 2500 pixels and are joined; 99 apart, a box
// of 10000 pixels, they are not.
TEST(DrawnBands, CheaperJoinedWeighsTheRectangleAroundBothAgainstTheTwoAndOneMoreRectangle) {
    EXPECT_TRUE(CheaperJoined(RECT{0, 0, 10, 10}, RECT{5, 5, 15, 15}));
    EXPECT_TRUE(CheaperJoined(RECT{0, 0, 1, 1}, RECT{49, 49, 50, 50}));  // 2500 pixels around two dots
    EXPECT_FALSE(CheaperJoined(RECT{0, 0, 1, 1}, RECT{99, 99, 100, 100}));
    EXPECT_FALSE(CheaperJoined(RECT{0, 0, 200, 200}, RECT{0, 300, 200, 500}));
    // Rectangles over the whole coordinate range do not overflow the sums.
    EXPECT_FALSE(CheaperJoined(RECT{INT32_MIN, INT32_MIN, INT32_MIN + 1, INT32_MIN + 1},
                               RECT{INT32_MAX - 1, INT32_MAX - 1, INT32_MAX, INT32_MAX}));
}

}  // namespace
}  // namespace lumi
