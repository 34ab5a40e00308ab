// Software drawing of device-independent bitmaps through device contexts: every pixel layout a
// BMP reader meets, the source and destination rectangles, clipping, and byte-range safety.
#include <gtest/gtest.h>

#include <optional>

#include "picture_fixtures.h"
#include "platform/core/wnd.h"

namespace lumi::test {
namespace {

// Draws packed bitmap bytes into MemoryTarget surfaces through SetDIBitsToDevice and
// StretchDIBits, with a HeadlessBackend installed in SetUp before any target is made. Cases()
// pairs header-and-colour-table bytes with row bytes and the colours expected top row first. The
// first test draws each case unscaled and through the stretch path at (1,1) on a target one pixel
// larger on every side, so that border must stay at the target's fill. Later tests cover refused
// layouts, rows or table entries missing from the bytes, a huge claimed size, how source
// rectangles are counted, stretching, clipping to a window with its update report, and 8-bit
// targets.
constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255}, kBlack{0, 0, 0};
constexpr Rgb kA{10, 20, 30}, kB{40, 50, 60}, kC{70, 80, 90}, kD{100, 110, 120};
// Expected entry meaning the pixel keeps whatever the target held; the checks turn it into
// t.Fill() through value_or.
constexpr std::optional<Rgb> kUntouched = std::nullopt;

// Header with colour table (the "info" bytes) and the rows, kept apart as the drawing calls
// take them; each in a vector of exactly its size, so a read past either is caught.
struct DibCase {
    const char* name;
    Bytes info;
    Bytes bits;
    // The expected vector holds width * height entries, read at index y * width + x with y counted
    // from the top.
    int width, height;
    std::vector<std::optional<Rgb>> expected;  // rows top first; none: the pixel is left alone
};

std::vector<DibCase> Cases() {
    std::vector<DibCase> cases;
    // Rows take 4 bytes after padding, and the first row in the bytes is the bottom one, with the
    // highest bit as the leftmost pixel. 0xA0 gives bits 1,0,1, so the bottom row is blue, red,
    // blue. 0x60 gives 0,1,1, so the top row is red, blue, blue.
    cases.push_back({"1 bpp, rows bottom first, padded",
                     Concat({InfoHeader(40, 3, 2, 1), ColourTable({kRed, kBlue})}),
                     {0xA0, 0, 0, 0, 0x60, 0, 0, 0},
                     3, 2,
                     {kRed, kBlue, kBlue, kBlue, kRed, kBlue}});
    std::vector<Rgb> sixteen(16, kBlack);
    sixteen[1] = kA;
    sixteen[2] = kB;
    sixteen[15] = kC;
    // The high nibble comes first. 0x2F gives indexes 2 and 15 (kB, kC), and the high nibble of
    // 0x10 gives index 1 (kA); its low nibble lies past the width and is not drawn.
    cases.push_back({"4 bpp, odd width", Concat({InfoHeader(40, 3, 1, 4), ColourTable(sixteen)}),
                     {0x2F, 0x10, 0, 0}, 3, 1, {kB, kC, kA}});
    // The header says 3 colours are used, so index 3 and index 255 both fall outside the table.
    // The 5 row bytes are padded to 8.
    cases.push_back({"8 bpp, short colour table: indexes past it are black",
                     Concat({InfoHeader(40, 5, 1, 8, 0, 3), ColourTable({kA, kB, kC})}),
                     {0, 1, 2, 3, 255, 0, 0, 0}, 5, 1, {kA, kB, kC, kBlack, kBlack}});
    // A negative height makes the first row in the bytes the top one: {0,1} is kA, kB on top and
    // {1,1} is kB, kB below.
    cases.push_back({"8 bpp top-down", Concat({InfoHeader(40, 2, -2, 8, 0, 2), ColourTable({kA, kB})}),
                     {0, 1, 0, 0, 1, 1, 0, 0}, 2, 2, {kA, kB, kB, kB}});
    // 0x4210 holds 16 in each 5-bit field; repeating the top bits gives 16 << 3 | 16 >> 2 = 132.
    // 0x7FFF is all ones (white) and 0x001F is blue alone.
    cases.push_back({"16 bpp 5-5-5, channels widened by repeating their bits", InfoHeader(40, 3, 1, 16),
                     {0xFF, 0x7F, 0x1F, 0x00, 0x10, 0x42, 0, 0}, 3, 1, {kWhite, kBlue, Rgb{132, 132, 132}}});
    // Compression 3 puts three 4-byte masks after the 40-byte header: red 0xF800, green 0x07E0,
    // blue 0x001F. 0x0841 holds red 1 and blue 1 (each 1 << 3 | 1 >> 2 = 8) and green 2 in 6 bits
    // (2 << 2 | 2 >> 4 = 8), which gives {8,8,8}.
    cases.push_back({"16 bpp 5-6-5 bit fields after the header",
                     Concat({InfoHeader(40, 3, 1, 16, 3), Bytes{0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0}}),
                     {0x00, 0xF8, 0xE0, 0x07, 0x41, 0x08, 0, 0}, 3, 1, {kRed, kGreen, Rgb{8, 8, 8}}});
    // Pixels are stored blue, green, red. Each 9-byte row gets 3 pad bytes, and the bottom row
    // (kA, red, blue) comes first in the bytes.
    cases.push_back({"24 bpp, rows padded to 4 bytes", InfoHeader(40, 3, 2, 24),
                     {30, 20, 10, 0, 0, 255, 255, 0, 0, 0, 0, 0, 60, 50, 40, 90, 80, 70, 120, 110, 100, 0, 0, 0},
                     3, 2,
                     {kB, kC, kD, kA, kRed, kBlue}});
    cases.push_back({"32 bpp, the fourth byte ignored", InfoHeader(40, 2, 1, 32),
                     {30, 20, 10, 255, 60, 50, 40, 7}, 2, 1, {kA, kB}});
    // The masks put red in the lowest byte, green next and blue third, so the bytes 10, 20, 30
    // read as r 10, g 20, b 30.
    cases.push_back({"32 bpp bit fields in an unusual order",
                     Concat({InfoHeader(40, 1, 1, 32, 3), Bytes{0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0}}),
                     {10, 20, 30, 0}, 1, 1, {kA}});
    // A core header has a colour table of 4-bit pictures with 16 entries of 3 bytes each; 0x12
    // picks entries 1 and 2.
    cases.push_back({"core header, 3-byte colour entries",
                     Concat({CoreHeader(2, 1, 4), ColourTable(sixteen, true)}), {0x12, 0, 0, 0}, 2, 1, {kA, kB}});
    // With a 108-byte header the 5-5-5 masks sit inside the header, so no bytes follow it before
    // the rows.
    cases.push_back({"108-byte header with its masks inside",
                     InfoHeader(108, 2, 1, 16, 3, 0, {0x7C00, 0x03E0, 0x001F}),
                     {0x00, 0x7C, 0x1F, 0x00}, 2, 1, {kRed, kBlue}});
    // The colour table starts only after the whole 124 bytes, so index 1 gives kD and index 0
    // gives kC.
    cases.push_back({"124-byte header, 8 bpp with its colour table behind",
                     Concat({InfoHeader(124, 2, 1, 8, 0, 2), ColourTable({kC, kD})}), {1, 0, 0, 0}, 2, 1, {kD, kC}});
    // RLE8: a run, an absolute run with its pad byte, a delta to the next row, end of bitmap.
    std::vector<Rgb> eight(8, kBlack);
    eight[1] = kA;
    eight[2] = kB;
    eight[3] = kC;
    eight[5] = kD;
    eight[7] = kRed;
    // The bytes are read in pairs. {2,5} draws two kD pixels on the bottom row, and {0,0} ends
    // that row. {0,3,1,2,3,0} is three literal indexes plus a pad byte to an even length, drawn on
    // the middle row. {0,2,0,1} moves from x 3 of the middle row straight up to x 3 of the top
    // row. {1,7} draws one kRed there, and {0,1} ends the bitmap, so all pixels not reached stay
    // untouched.
    cases.push_back({"RLE8 with runs, literals, a delta and skipped pixels",
                     Concat({InfoHeader(40, 4, 3, 8, 1, 8), ColourTable(eight)}),
                     {2, 5, 0, 0, 0, 3, 1, 2, 3, 0, 0, 2, 0, 1, 1, 7, 0, 1},
                     4, 3,
                     {kUntouched, kUntouched, kUntouched, kRed, kA, kB, kC, kUntouched, kD, kD, kUntouched,
                      kUntouched}});
    // {5,0x12} draws five pixels that alternate between indexes 1 and 2 across the bottom row.
    // {0,0} ends the row. {0,3,0x35,0x70} draws the literal nibbles 3, 5, 7 on the top row; the
    // two data bytes are already even, so no pad follows. {0,1} ends the bitmap.
    cases.push_back({"RLE4 with alternating runs and literals",
                     Concat({InfoHeader(40, 5, 2, 4, 2, 8), ColourTable(eight)}),
                     {5, 0x12, 0, 0, 0, 3, 0x35, 0x70, 0, 1},
                     5, 2,
                     {kC, kD, kRed, kUntouched, kUntouched, kA, kB, kA, kB, kA}});
    // The run of 255 stops at the 2-pixel row instead of wrapping. The literal run claims 5
    // indexes, but only one byte remains, so only kB at the top-left is drawn.
    cases.push_back({"RLE8 running past the row and the data: clipped, nothing more",
                     Concat({InfoHeader(40, 2, 2, 8, 1, 8), ColourTable(eight)}),
                     {255, 1, 0, 0, 0, 5, 2},
                     2, 2,
                     {kB, kUntouched, kA, kA}});
    return cases;
}

// The backend is installed in SetUp, so every MemoryTarget a test creates belongs to it.
class DibDrawing : public ::testing::Test {
protected:
    void SetUp() override { backend.Install(); }
    HeadlessBackend backend;
};

TEST_F(DibDrawing, EachLayoutShowsItsColoursUnscaledAndScaledAlike) {
    for (const DibCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        for (bool stretch : {false, true}) {
            // One pixel of border on each side lets the checks catch any write outside the
            // destination rectangle.
            MemoryTarget t(c.width + 2, c.height + 2);
            // The unscaled call passes start scan 0 and c.height scans. The stretch call keeps the
            // source and destination the same size, so both paths must give the same pixels.
            const int lines =
                stretch ? t.Dc().StretchDIBits(1, 1, c.width, c.height, 0, 0, c.width, c.height, c.bits.data(),
                                               c.bits.size(), c.info.data(), c.info.size(), DIB_RGB_COLORS, SRCCOPY)
                        : t.Dc().SetDIBitsToDevice(1, 1, c.width, c.height, 0, 0, 0, c.height, c.bits.data(),
                                                   c.bits.size(), c.info.data(), c.info.size(), DIB_RGB_COLORS);
            // Both paths report the full height, even for the RLE cases that leave pixels
            // untouched.
            EXPECT_EQ(lines, c.height);
            for (int y = 0; y < c.height + 2; ++y)
                for (int x = 0; x < c.width + 2; ++x) {
                    const bool inside = x >= 1 && y >= 1 && x <= c.width && y <= c.height;
                    // The target is indexed from (1,1). For a 3-wide case, target (2,1) maps to
                    // expected index 0 * 3 + 1 = 1.
                    const std::optional<Rgb> want =
                        inside ? c.expected[static_cast<std::size_t>((y - 1) * c.width + (x - 1))] : kUntouched;
                    EXPECT_EQ(t.At(x, y), want.value_or(t.Fill())) << "stretch " << stretch << " at " << x << "," << y;
                }
        }
    }
}

// Every layout here must make both calls return 0 and leave all 16 pixels at the fill.
TEST_F(DibDrawing, LayoutsGdiCannotDrawAreRefusedAndDrawNothing) {
    // 64 row bytes cover any 2 x 2 layout listed (64 bits per pixel needs 2 rows of 16 bytes), so
    // only the header can cause the refusal.
    const Bytes rows(64, 0);
    const Bytes header = InfoHeader(40, 2, 2, 24);
    struct Refused {
        const char* name;
        Bytes info;
        // Only the last case overrides the default with a value of 1.
        UINT usage = DIB_RGB_COLORS;
    };
    const Refused refused[] = {
        {"2 bits per pixel", Concat({InfoHeader(40, 2, 2, 2), ColourTable({kA, kB, kC, kD})})},
        {"embedded JPEG", InfoHeader(124, 2, 2, 0, 4)},
        {"embedded PNG", InfoHeader(124, 2, 2, 0, 5)},
        {"64 bits per pixel", InfoHeader(40, 2, 2, 64)},
        {"alpha bit fields", Concat({InfoHeader(40, 2, 2, 32, 6), Bytes(16, 0xFF)})},
        {"RLE8 top-down", Concat({InfoHeader(40, 2, -2, 8, 1), Bytes(1024, 0)})},
        {"RLE4 at 8 bits", Concat({InfoHeader(40, 2, 2, 8, 2), Bytes(1024, 0)})},
        {"header size 66", InfoHeader(66, 2, 2, 24)},
        {"negative width", InfoHeader(40, -2, 2, 24)},
        {"bit fields without room for the masks", InfoHeader(40, 2, 2, 16, 3)},
        {"header longer than its bytes", Bytes(header.begin(), header.begin() + 39)},
        {"palette indexes instead of colours", InfoHeader(40, 2, 2, 24), 1},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        // StretchDIBits targets the whole 4 x 4 surface, so any drawing at all would change a
        // checked pixel.
        MemoryTarget t(4, 4);
        EXPECT_EQ(t.Dc().SetDIBitsToDevice(0, 0, 2, 2, 0, 0, 0, 2, rows.data(), rows.size(), r.info.data(),
                                           r.info.size(), r.usage),
                  0);
        EXPECT_EQ(t.Dc().StretchDIBits(0, 0, 4, 4, 0, 0, 2, 2, rows.data(), rows.size(), r.info.data(), r.info.size(),
                                       r.usage, SRCCOPY),
                  0);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(t.At(x, y), t.Fill());
    }
}

// 8-bit rows of 4 pixels take 4 bytes each. The 10 bytes hold the bottom row (index 1, kB), the
// middle row (index 0, kA) and 2 bytes of the top row. The call reports 2 lines, and the partial
// top row stays at the fill.
TEST_F(DibDrawing, RowsMissingFromTheBytesAreNotDrawn) {
    const Bytes info = Concat({InfoHeader(40, 4, 3, 8, 0, 2), ColourTable({kA, kB})});
    // Two whole rows (bottom and middle) and part of the top one.
    const Bytes bits{1, 1, 1, 1, 0, 0, 0, 0, 1, 1};
    MemoryTarget t(4, 3);
    EXPECT_EQ(t.Dc().SetDIBitsToDevice(0, 0, 4, 3, 0, 0, 0, 3, bits.data(), bits.size(), info.data(), info.size(),
                                       DIB_RGB_COLORS),
              2);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(t.At(x, 0), t.Fill());
        EXPECT_EQ(t.At(x, 1), kA);
        EXPECT_EQ(t.At(x, 2), kB);
    }
    // A colour table cut short: the entries that are there count, the rest are black.
    const Bytes cutTable = Concat({InfoHeader(40, 2, 1, 8, 0, 2), ColourTable({kC, kD})});
    // Dropping 2 bytes leaves the first 4-byte entry whole and the second one partial, so index 1
    // draws black.
    const Bytes cut(cutTable.begin(), cutTable.end() - 2);
    const Bytes two{0, 1, 0, 0};
    MemoryTarget u(2, 1);
    EXPECT_EQ(u.Dc().SetDIBitsToDevice(0, 0, 2, 1, 0, 0, 0, 1, two.data(), two.size(), cut.data(), cut.size(),
                                       DIB_RGB_COLORS),
              1);
    EXPECT_EQ(u.At(0, 0), kC);
    EXPECT_EQ(u.At(1, 0), kBlack);
}

// At 24 bits a row 3,000,000 pixels wide takes 9,000,000 bytes, so 24,576 bytes do not hold a
// single row; both calls must return 0 without drawing.
TEST_F(DibDrawing, AHugeClaimedSizeWithFewBytesDrawsNothingAndReturnsAtOnce) {
    const Bytes info = InfoHeader(40, 3'000'000, 2'000'000, 24);
    const Bytes bits(24'576, 0x80);
    MemoryTarget t(8, 8);
    EXPECT_EQ(t.Dc().SetDIBitsToDevice(0, 0, 3'000'000, 2'000'000, 0, 0, 0, 2'000'000, bits.data(), bits.size(),
                                       info.data(), info.size(), DIB_RGB_COLORS),
              0);
    EXPECT_EQ(t.Dc().StretchDIBits(0, 0, 8, 8, 0, 0, 3'000'000, 2'000'000, bits.data(), bits.size(), info.data(),
                                   info.size(), DIB_RGB_COLORS, SRCCOPY),
              0);
    EXPECT_EQ(t.At(0, 0), t.Fill());
}

// A 3 x 3 picture of nine colours, rows bottom first in the bytes.
struct NineColours {
    // The red channel of each entry equals its index, so NineColours::At reads back which source
    // pixel landed where.
    Bytes info = Concat({InfoHeader(40, 3, 3, 8, 0, 9),
                         ColourTable({Rgb{0, 0, 0}, Rgb{1, 0, 0}, Rgb{2, 0, 0}, Rgb{3, 0, 0}, Rgb{4, 0, 0},
                                      Rgb{5, 0, 0}, Rgb{6, 0, 0}, Rgb{7, 0, 0}, Rgb{8, 0, 0}})});
    // Top row 0 1 2, middle 3 4 5, bottom 6 7 8.
    Bytes bits{6, 7, 8, 0, 3, 4, 5, 0, 0, 1, 2, 0};
    static int At(MemoryTarget& t, int x, int y) { return t.At(x, y).r; }
};

// Arguments after the destination are source x, source y, start scan and scan count. Source y
// counts up from the bottom row.
TEST_F(DibDrawing, TheUnscaledSourceRectangleCountsFromTheBottomRow) {
    NineColours p;
    MemoryTarget t(2, 2);
    // Source x 1, lower edge 0 rows up: the bottom-right 2 x 2 block.
    t.Dc().SetDIBitsToDevice(0, 0, 2, 2, 1, 0, 0, 3, p.bits.data(), p.bits.size(), p.info.data(), p.info.size(),
                             DIB_RGB_COLORS);
    // Source x 1 and y 0 take the middle and bottom rows from column 1: 4, 5 above 7, 8.
    EXPECT_EQ(NineColours::At(t, 0, 0), 4);
    EXPECT_EQ(NineColours::At(t, 1, 0), 5);
    EXPECT_EQ(NineColours::At(t, 0, 1), 7);
    EXPECT_EQ(NineColours::At(t, 1, 1), 8);
    // Lower edge one row up: the top-left block when x is 0.
    MemoryTarget u(2, 2);
    u.Dc().SetDIBitsToDevice(0, 0, 2, 2, 0, 1, 0, 3, p.bits.data(), p.bits.size(), p.info.data(), p.info.size(),
                             DIB_RGB_COLORS);
    // Source y 1 skips the bottom row, so the block is 0, 1 above 3, 4; (1,1) reads 4.
    EXPECT_EQ(NineColours::At(u, 0, 0), 0);
    EXPECT_EQ(NineColours::At(u, 1, 1), 4);
}

// Scaling 3 to 6 repeats each source pixel as a 2 x 2 block; for example (5,3) reads (3 / 2) * 3 +
// 5 / 2 = 5.
TEST_F(DibDrawing, StretchingRepeatsOrSkipsPixels) {
    NineColours p;
    MemoryTarget big(6, 6);
    big.Dc().StretchDIBits(0, 0, 6, 6, 0, 0, 3, 3, p.bits.data(), p.bits.size(), p.info.data(), p.info.size(),
                           DIB_RGB_COLORS, SRCCOPY);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(NineColours::At(big, x, y), (y / 2) * 3 + x / 2) << x << "," << y;
    // Halving a 2 x 2 source block at the top-left (its lower edge 1 row up) keeps its first pixel.
    MemoryTarget small(1, 1);
    // The 2 x 2 source holds 0, 1 above 3, 4; shrunk to one pixel it keeps its top-left value.
    small.Dc().StretchDIBits(0, 0, 1, 1, 0, 1, 2, 2, p.bits.data(), p.bits.size(), p.info.data(), p.info.size(),
                             DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(NineColours::At(small, 0, 0), 0);
}

// The window's client area sits at screen (2,3) and is 4 x 4 in size. Drawing at client (-1,-1)
// puts picture pixel (1,1), value 4, at screen (2,3); only a 2 x 2 part of the picture lands
// inside the window.
TEST_F(DibDrawing, WindowDrawingIsMovedClippedToTheWindowAndReported) {
    HeadlessBackend b({8, 8, PixelFormat::Xrgb32()});
    b.Install();
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, WndClass{}, "", WS_POPUP | WS_VISIBLE, 2, 3, 4, 4, kNoWindow, 0));
    // Clearing here keeps the records of the window's creation out of the single update that is
    // counted.
    b.ClearRecords();
    NineColours p;
    {
        // The device context's scope ends at the closing brace, before the screen and its updates
        // are read.
        CClientDC dc(&wnd);
        // One column and one row hang off the window's top-left corner.
        dc.SetDIBitsToDevice(-1, -1, 3, 3, 0, 0, 0, 3, p.bits.data(), p.bits.size(), p.info.data(), p.info.size(),
                             DIB_RGB_COLORS);
    }
    EXPECT_EQ(b.Screen().GetRgb(2, 3).r, 4);
    EXPECT_EQ(b.Screen().GetRgb(3, 4).r, 8);
    EXPECT_EQ(b.Screen().GetRgb(1, 3), kBlack);  // outside the window, left alone
    ASSERT_EQ(b.Updates().size(), 1u);
    // The reported area is the clipped 2 x 2 part on screen: left 2, top 3, right 4, bottom 5.
    EXPECT_EQ(b.Updates()[0].area, (RECT{2, 3, 4, 5}));
    wnd.DestroyWindow();
}

// The target's pixels hold palette indexes, so each source colour is stored as the index of the
// closest palette entry.
TEST_F(DibDrawing, AnEightBitTargetGetsTheNearestEntryOfItsPalette) {
    HeadlessBackend b({4, 4, PixelFormat::Indexed8()});
    b.Install();
    MemoryTarget t(2, 1);
    auto& palette = t.Pixels().Palette();
    // Every entry is mid-grey apart from 10 (near red) and 11 (near blue), so the match can only
    // pick those two for these colours.
    palette.fill(PaletteEntry{128, 128, 128, 0});
    palette[10] = PaletteEntry{250, 0, 0, 0};
    palette[11] = PaletteEntry{0, 0, 240, 0};
    const Bytes info = InfoHeader(40, 2, 1, 24);
    // The 24-bit bytes are blue, green, red: {0,10,200} is r 200, g 10, b 0, closest to entry 10,
    // and {255,0,0} is pure blue, closest to entry 11.
    const Bytes bits{0, 10, 200, 255, 0, 0, 0, 0};  // dark red, then blue
    t.Dc().SetDIBitsToDevice(0, 0, 2, 1, 0, 0, 0, 1, bits.data(), bits.size(), info.data(), info.size(),
                             DIB_RGB_COLORS);
    EXPECT_EQ(t.Pixels().GetPixel(0, 0), 10u);
    EXPECT_EQ(t.Pixels().GetPixel(1, 0), 11u);
}

}  // namespace
}  // namespace lumi::test
