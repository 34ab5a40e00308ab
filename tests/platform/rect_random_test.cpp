/*
 * Checks rectangle intersection, union and point-in-rectangle against fixed cases, and the
 * random-number functions against fixed sequences and their range. Outputs start filled with 99s,
 * so an empty result must be written as all zeros rather than left alone.
 */
#include <gtest/gtest.h>

#include "platform/core/random.h"
#include "platform/core/rect.h"

namespace lumi {
namespace {

// Two inputs, their expected intersection and union, and whether IntersectRect reports an overlap.
struct RectCase {
    RECT a, b, intersection, unionRect;
    BOOL intersects;
};

TEST(Rectangles, IntersectionAndUnionFollowWin32Rules) {
    const RectCase cases[] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}, {5, 5, 10, 10}, {0, 0, 15, 15}, TRUE},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, {0, 0, 0, 0}, {0, 0, 20, 10}, FALSE},  // touching edges do not overlap
        {{0, 0, 10, 10}, {20, 20, 30, 30}, {0, 0, 0, 0}, {0, 0, 30, 30}, FALSE},
        {{0, 0, 0, 0}, {3, 4, 8, 9}, {0, 0, 0, 0}, {3, 4, 8, 9}, FALSE},        // empty counts for nothing
        {{5, 5, 2, 9}, {1, 1, 3, 3}, {0, 0, 0, 0}, {1, 1, 3, 3}, FALSE},        // inverted is empty
        {{5, 5, 5, 9}, {7, 7, 7, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, FALSE},        // two empties
        {{-3, -2, 7, 8}, {0, 0, 640, 480}, {0, 0, 7, 8}, {-3, -2, 640, 480}, TRUE},
    };
    for (const RectCase& c : cases) {
        RECT i{99, 99, 99, 99};
        EXPECT_EQ(IntersectRect(&i, &c.a, &c.b), c.intersects);
        EXPECT_EQ(i, c.intersection);
        RECT u{99, 99, 99, 99};
        UnionRect(&u, &c.a, &c.b);
        EXPECT_EQ(u, c.unionRect);
    }
}

// Left and top edges are inside, right and bottom outside: in a 100 x 40 rectangle, (99, 39) is
// in, (100, 0) and (0, 40) are not.
TEST(Rectangles, PointInsideIncludesLeftTopOnly) {
    const RECT r{0, 0, 100, 40};
    EXPECT_TRUE(PtInRect(&r, POINT{0, 0}));
    EXPECT_TRUE(PtInRect(&r, POINT{99, 39}));
    EXPECT_FALSE(PtInRect(&r, POINT{100, 0}));
    EXPECT_FALSE(PtInRect(&r, POINT{0, 40}));
    EXPECT_FALSE(PtInRect(&r, POINT{-1, 5}));
}

TEST(RandomNumbers, MatchTheRunTimeLibrarySequence) {
    // Unseeded, the state is 1.
    SRand(1);
    const int afterOne[] = {41, 18467, 6334, 26500, 19169};
    for (int expected : afterOne) EXPECT_EQ(Rand(), expected);
    // Seeding again restarts the sequence from that seed.
    SRand(12345);
    const int afterSeed[] = {7584, 19164, 25795, 22125, 5828};
    for (int expected : afterSeed) EXPECT_EQ(Rand(), expected);
}

TEST(RandomNumbers, DrawsStayInRange) {
    // The largest unsigned seed; each of 10000 draws must lie in [0, kRandMax].
    SRand(0xFFFFFFFFu);
    for (int i = 0; i < 10000; ++i) {
        const int v = Rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, kRandMax);
    }
}

}  // namespace
}  // namespace lumi
