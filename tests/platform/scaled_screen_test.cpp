// A stage shown on a screen that is not held as a picture: its pieces, drawn one band of rows at
// a time, and its margins make exactly what presenting onto a whole physical picture makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "platform/core/rect.h"
#include "platform/core/scaled_screen.h"

namespace lumi {
namespace {

// Clips only at the buffer's right and bottom edges, since every area given starts at or after 0;
// the same generator state gives the same colours.
void Paint(PixelBuffer& b, const RECT& area, std::mt19937& rng) {
    for (int y = area.top; y < std::min(area.bottom, b.Height()); ++y)
        for (int x = area.left; x < std::min(area.right, b.Width()); ++x)
            b.SetPixel(x, y, b.MapRgb(Rgb{static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                                          static_cast<std::uint8_t>(rng())}));
}

// What a band presenter does: the margins when asked, then `area`'s physical rectangle in pieces
// of at most `rows` rows, each drawn into a buffer of its own and copied to where it lands.
void ShowInPieces(ScaledScreen& stage, PixelBuffer& screen, const RECT* area, int rows, bool margins) {
    // The margins are filled and marked as shown before the picture, which is what later makes
    // PlacementDue false.
    if (margins) {
        RECT parts[4];
        stage.Margins(parts);
        for (const RECT& m : parts) screen.Fill(m.left, m.top, m.right, m.bottom, screen.MapRgb(stage.Margin()));
        stage.MarginsShown();
    }
    // Null stands for the whole logical picture; the result is clipped to where the picture lies
    // on the screen.
    const RECT target = stage.PhysicalArea(area);
    const int bpp = screen.Format().BytesPerPixel();
    // The last band may be shorter: a 60-row target in bands of 5 makes twelve pieces, and in
    // bands of 64 one.
    for (int y = target.top; y < target.bottom; y += rows) {
        const int bottom = std::min(target.bottom, y + rows);
        // The piece starts at column 0, so Draw writes the band's physical rectangle at the
        // piece's origin, and the copy below shifts it right by target.left bytes-per-pixel times.
        PixelBuffer piece(target.Width(), bottom - y, screen.Format());
        stage.Draw(RECT{target.left, y, target.right, bottom}, piece);
        for (int k = y; k < bottom; ++k)
            std::memcpy(screen.Row(k) + static_cast<std::ptrdiff_t>(target.left) * bpp, piece.Row(k - y),
                        static_cast<std::size_t>(target.Width()) * bpp);
    }
}

// Compares only the pixel bytes of each row, not any padding up to the pitch, which may differ.
bool SamePixels(const PixelBuffer& a, const PixelBuffer& b) {
    const auto bytes = static_cast<std::size_t>(a.Width()) * a.Format().BytesPerPixel();
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.Row(y), b.Row(y), bytes) != 0) return false;
    return true;
}

TEST(StageInPieces, PiecesAndMarginsMakeWhatAWholePresentMakes) {
    struct Case {
        const char* name;
        StagePlan plan;
        SIZE physical;
    };
    const Case cases[] = {
        {"doubled and centred", {{40, 30}, 2}, {101, 75}},
        {"tripled", {{17, 9}, 3}, {60, 40}},
        {"doubled onto a smaller screen (cut on every side)", {{40, 30}, 2}, {63, 41}},
        {"reduced", {{64, 48}, 0}, {30, 29}},
        {"reduced onto a wider screen", {{64, 48}, 0}, {50, 20}},
    };
    const RECT changes[] = {{3, 2, 9, 7}, {0, 0, 1, 1}, {10, 5, 64, 48}};
    for (const Case& c : cases)
        for (const PixelFormat format : {PixelFormat::Xrgb32(), PixelFormat::Rgb565(), PixelFormat::Bgr24()})
            for (const int rows : {1, 5, 64}) {
                SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(format.bits) + " bits, pieces of " +
                             std::to_string(rows) + " rows");
                std::mt19937 rng(7);
                ScaledScreen whole, pieces;
                whole.Set(c.plan, c.physical);
                pieces.Set(c.plan, c.physical);
                ASSERT_TRUE(whole.Active() && pieces.Active());
                whole.SetMargin(Rgb{10, 200, 30});
                pieces.SetMargin(Rgb{10, 200, 30});
                // Both physical buffers start with the same random content, so pixels neither
                // stage writes still agree and a wrongly written one stands out.
                PixelBuffer expected(c.physical.cx, c.physical.cy, format), shown(c.physical.cx, c.physical.cy, format);
                Paint(expected, RECT{0, 0, c.physical.cx, c.physical.cy}, rng);
                std::memcpy(shown.Bits(), expected.Bits(), static_cast<std::size_t>(expected.Pitch()) * c.physical.cy);
                const RECT all{0, 0, c.plan.logical.cx, c.plan.logical.cy};
                Paint(whole.Logical(expected), all, rng);
                // Both stages are given the same logical picture, so any difference comes only
                // from how it is shown.
                std::memcpy(pieces.Logical(format).Bits(), whole.Logical(expected).Bits(),
                            static_cast<std::size_t>(whole.Logical(expected).Pitch()) * c.plan.logical.cy);

                // A freshly set stage reports placement due; showing the margins clears it.
                ASSERT_TRUE(pieces.PlacementDue());
                whole.Present(expected, nullptr);
                ShowInPieces(pieces, shown, nullptr, rows, true);
                EXPECT_TRUE(SamePixels(expected, shown)) << "the whole stage";
                EXPECT_FALSE(pieces.PlacementDue());

                // The last change reaches past the smaller logical pictures, so it must be clipped
                // both by Paint and by the stage.
                for (const RECT& change : changes) {
                    std::mt19937 again(static_cast<unsigned>(change.left * 100 + change.top));
                    Paint(whole.Logical(expected), change, again);
                    std::memcpy(pieces.Logical(format).Bits(), whole.Logical(expected).Bits(),
                                static_cast<std::size_t>(whole.Logical(expected).Pitch()) * c.plan.logical.cy);
                    whole.Present(expected, &change);
                    // Margins are not redrawn: only the changed area's physical rectangle is
                    // shown.
                    ShowInPieces(pieces, shown, &change, rows, false);
                    EXPECT_TRUE(SamePixels(expected, shown)) << "after a change at " << change.left << "," << change.top;
                }
            }
}

TEST(StageInPieces, AnAreaReachesOnlyThePictureOnTheScreen) {
    ScaledScreen stage;
    // The doubled 80 x 60 picture is centred on 100 x 70: left (100 - 80) / 2 = 10, top (70 - 60)
    // / 2 = 5, so logical (2, 3) lands at (14, 11).
    stage.Set(StagePlan{{40, 30}, 2}, SIZE{100, 70});  // the picture at (10, 5) to (90, 65)
    const RECT inside{2, 3, 5, 4};
    // Reaches past the 40 x 30 picture, so its physical rectangle is cut at the picture's right
    // and bottom edges, 90 and 65.
    const RECT beyond{35, 25, 60, 50};
    const RECT outside{50, 40, 60, 50};
    EXPECT_EQ(stage.PhysicalArea(&inside), (RECT{14, 11, 20, 13}));
    EXPECT_EQ(stage.PhysicalArea(&beyond), (RECT{80, 55, 90, 65}));
    EXPECT_TRUE(IsRectEmpty(stage.PhysicalArea(&outside)));
    EXPECT_EQ(stage.PhysicalArea(nullptr), (RECT{10, 5, 90, 65}));
    RECT margins[4];
    stage.Margins(margins);
    // Top and bottom strips span the whole width; the left and right ones only the picture's rows,
    // 5 to 65, so none overlap.
    EXPECT_EQ(margins[0], (RECT{0, 0, 100, 5}));
    EXPECT_EQ(margins[1], (RECT{0, 65, 100, 70}));
    EXPECT_EQ(margins[2], (RECT{0, 5, 10, 65}));
    EXPECT_EQ(margins[3], (RECT{90, 5, 100, 65}));

    // Placed on a screen smaller than the picture: no margins, the picture cut to the screen.
    stage.PhysicalChanged(SIZE{60, 40});
    stage.Margins(margins);
    for (const RECT& m : margins) EXPECT_TRUE(IsRectEmpty(m));
    EXPECT_EQ(stage.PhysicalArea(nullptr), (RECT{0, 0, 60, 40}));
}

}  // namespace
}  // namespace lumi
