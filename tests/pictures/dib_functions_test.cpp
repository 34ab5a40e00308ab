// The packed DIB functions: header readers, the palette, painting through a device context and
// reading a BMP file.
#include <gtest/gtest.h>

#include "picture_fixtures.h"
#include "platform/core/file.h"

namespace lumi::test {
namespace {

// Checks the packed-DIB helpers: the header readers for width, height, colour count, palette size
// and the start of the rows, plus DibCreatePalette, DibPaint and DibReadBmp. Each HeaderCase pairs
// header bytes with the value each reader must give. The DibPainting fixture paints one 2 x 2
// 8-bit block onto MemoryTargets through both the unscaled and stretched paths. DibReading writes
// BMP bytes into a TempFolder, opens them with CFile and hands the file to DibReadBmp, checking
// the block's contents and when it is refused.
struct HeaderCase {
    const char* name;
    Bytes header;
    int width, height;
    std::uint16_t colours;
    std::uint32_t paletteBytes;
    std::size_t bitsOffset;
};

// An 8-bit header without a colour count implies 256 entries: 256 * 4 = 1024 bytes, so the rows
// start at 40 + 1024 = 1064.
TEST(DibHeader, SizesCountsAndRowsFollowTheHeaderKind) {
    Bytes v5 = InfoHeader(124, 127, 64, 8, 0, 252);
    Bytes negative = InfoHeader(40, 5, -7, 24);
    // Headers of 108 and 124 bytes are read with core offsets. For the 108-byte case, width is the
    // low half of 0x00030002 (2) and height its high half (3). The bit count is the high half of
    // 0x00040001 (4), giving 16 three-byte entries: 48 bytes, so the rows start at 108 + 48 = 156.
    const HeaderCase cases[] = {
        {"8 bits, no colour count: 256 entries", InfoHeader(40, 10, 20, 8), 10, 20, 256, 1024, 1064},
        {"8 bits with 16 colours used", InfoHeader(40, 10, 20, 8, 0, 16), 10, 20, 16, 64, 104},
        {"1 bit", InfoHeader(40, 3, 3, 1), 3, 3, 2, 8, 48},
        {"24 bits: no colour table", InfoHeader(40, 10, 20, 24), 10, 20, 0, 0, 40},
        {"32 bits: no colour table", InfoHeader(40, 10, 20, 32), 10, 20, 0, 0, 40},
        {"colour count keeps its low 16 bits", InfoHeader(40, 127, 64, 8, 0, 0x12341234), 127, 64, 0x1234,
         0x1234 * 4, 40 + 0x1234 * 4},
        // 49152 entries take 196608 bytes: a size that does not fit 16 bits is kept whole.
        {"table larger than 64 KiB", InfoHeader(40, 1, 1, 8, 0, 0xC000), 1, 1, 0xC000, 0x30000, 40 + 0x30000},
        {"largest colour count", InfoHeader(40, 1, 1, 8, 0, 0xFFFF), 1, 1, 0xFFFF, 0xFFFF * 4, 40 + 0xFFFF * 4},
        {"negative height stays negative", negative, 5, -7, 0, 0, 40},
        {"core header, 4 bits: 3-byte entries", CoreHeader(0xFFFF, 9, 4), 0xFFFF, 9, 16, 48, 60},
        {"core header, 24 bits", CoreHeader(2, 3, 24), 2, 3, 0, 0, 12},
        // A 124-byte header is read as a core header: 16-bit fields at core offsets.
        {"124-byte header read as a core header", v5, 127, 0, 0, 0, 124},
        {"108-byte header with a wide picture", InfoHeader(108, 0x00030002, 0x00040001, 8), 2, 3, 16, 48, 156},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint8_t* h = c.header.data();
        EXPECT_EQ(DibGetWidth(h), c.width);
        EXPECT_EQ(DibGetHeight(h), c.height);
        EXPECT_EQ(DibGetColorCount(h), c.colours);
        EXPECT_EQ(DibGetPaletteSize(h), c.paletteBytes);
        EXPECT_EQ(DibGetBitsOffset(h), c.bitsOffset);
        // DibGetBits must point exactly bitsOffset bytes past the header start.
        EXPECT_EQ(DibGetBits(h), h + c.bitsOffset);
    }
}

TEST(DibPalette, TakesEveryColourTableEntryInEitherLayout) {
    const std::vector<Rgb> colours{{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    const PaletteEntry want[] = {{10, 20, 30, 0}, {40, 50, 60, 0}, {70, 80, 90, 0}};
    for (bool core : {false, true}) {
        SCOPED_TRACE(core ? "core" : "info");
        std::vector<Rgb> table = colours;
        Bytes header = core ? CoreHeader(1, 1, 4) : InfoHeader(40, 1, 1, 8, 0, 3);
        // A 4-bit core header implies a 16-entry table, so the palette gets 16 entries there but
        // only the 3 declared in the info header.
        if (core) table.resize(16);
        const HDIB dib = BlockOf(Concat({header, ColourTable(table, core), Bytes(4, 0)}));
        CPalette palette;
        ASSERT_TRUE(DibCreatePalette(dib, &palette));
        ASSERT_EQ(palette.Entries().size(), core ? 16u : 3u);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(palette.Entries()[i], want[i]);
    }
}

// A 24-bit picture, an empty handle and an 8-bit header whose 1024-byte table lies past the block
// each give FALSE. The palette object is never created by any of them.
TEST(DibPalette, NoneWithoutAColourTableOrABlock) {
    CPalette palette;
    EXPECT_FALSE(DibCreatePalette(BlockOf(Concat({InfoHeader(40, 1, 1, 24), Bytes(4, 0)})), &palette));
    EXPECT_FALSE(DibCreatePalette(HDIB(), &palette));
    // A table that would run past the block is not read.
    EXPECT_FALSE(DibCreatePalette(BlockOf(InfoHeader(40, 1, 1, 8)), &palette));
    EXPECT_FALSE(palette.Exists());
}

// The block's bottom row comes first in its bytes: indexes 2, 3 (blue, white) and then 0, 1 (red,
// green) above them.
class DibPainting : public ::testing::Test {
protected:
    void SetUp() override { backend.Install(); }
    HeadlessBackend backend;
    // 2 x 2, top row red and green, bottom row blue and white, 8 bits.
    HDIB dib = BlockOf(Concat({InfoHeader(40, 2, 2, 8, 0, 4),
                               ColourTable({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}),
                               Bytes{2, 3, 0, 0, 0, 1, 0, 0}}));
};

// DibPaint takes the destination rectangle, the block, a source rectangle and a palette. With
// equal sizes it reports 2 lines drawn at (1,2). The doubled paint must match the unscaled one
// pixel for pixel; for example stretched (3,1) matches unscaled (2,2), green.
TEST_F(DibPainting, EqualSizesDrawUnscaledAtTheDestinationAndBothRoadsShowTheSameRows) {
    MemoryTarget unscaled(4, 4), stretched(8, 8);
    const RECT whole{0, 0, 2, 2};
    const RECT at{1, 2, 3, 4};
    EXPECT_EQ(DibPaint(&unscaled.Dc(), &at, dib, &whole, nullptr), 2);
    EXPECT_EQ(unscaled.At(1, 2), (Rgb{255, 0, 0}));
    EXPECT_EQ(unscaled.At(2, 2), (Rgb{0, 255, 0}));
    EXPECT_EQ(unscaled.At(1, 3), (Rgb{0, 0, 255}));
    EXPECT_EQ(unscaled.At(2, 3), (Rgb{255, 255, 255}));
    EXPECT_EQ(unscaled.At(0, 2), unscaled.Fill());
    const RECT doubled{0, 0, 4, 4};
    EXPECT_GT(DibPaint(&stretched.Dc(), &doubled, dib, &whole, nullptr), 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(stretched.At(x, y), unscaled.At(1 + x / 2, 2 + y / 2));
}

// Here source rectangles count from the top-left, so {1,1,2,2} is the bottom-right pixel, white,
// on both paths.
TEST_F(DibPainting, ASourceRectangleCountsFromTheTopLeftOnBothRoads) {
    const RECT bottomRight{1, 1, 2, 2};
    MemoryTarget one(1, 1), big(2, 2);
    const RECT single{0, 0, 1, 1};
    const RECT twice{0, 0, 2, 2};
    DibPaint(&one.Dc(), &single, dib, &bottomRight, nullptr);
    DibPaint(&big.Dc(), &twice, dib, &bottomRight, nullptr);
    EXPECT_EQ(one.At(0, 0), (Rgb{255, 255, 255}));
    EXPECT_EQ(big.At(1, 1), (Rgb{255, 255, 255}));
}

// SetStretchBltMode returns the earlier mode, so getting COLORONCOLOR shows DibPaint left that
// mode set.
TEST_F(DibPainting, LeavesThePaletteAsFoundAndTheStretchModeAtColourOnColour) {
    MemoryTarget t(2, 2);
    CPalette mine, theirs;
    ASSERT_TRUE(DibCreatePalette(dib, &mine));
    t.Dc().SelectPalette(&theirs, FALSE);
    const RECT whole{0, 0, 2, 2};
    DibPaint(&t.Dc(), &whole, dib, &whole, &mine);
    EXPECT_EQ(t.Dc().SelectedPalette(), &theirs);
    EXPECT_EQ(t.Dc().SetStretchBltMode(1), COLORONCOLOR);
}

TEST_F(DibPainting, NoBlockDrawsNothing) {
    MemoryTarget t(2, 2);
    const RECT whole{0, 0, 2, 2};
    EXPECT_EQ(DibPaint(&t.Dc(), &whole, HDIB(), &whole, nullptr), 0);
    EXPECT_EQ(t.At(0, 0), t.Fill());
}

// Read writes the bytes to a file in the temporary folder and passes the opened file to
// DibReadBmp.
class DibReading : public ::testing::Test {
protected:
    HDIB Read(const Bytes& file) {
        CFile f;
        EXPECT_TRUE(f.Open(folder.Write("picture.bmp", file)));
        return DibReadBmp(f);
    }
    TempFolder folder;
    // A 40-byte header, two 4-byte colour entries and two 4-byte rows: 56 bytes.
    Bytes content = Concat({InfoHeader(40, 2, 2, 8, 0, 2), ColourTable({{1, 2, 3}, {4, 5, 6}}), Bytes{0, 1, 0, 0, 1, 0, 0, 0}});
};

// The block is as large as the whole file: the bytes after the 14-byte file header, followed by 14
// zero bytes.
TEST_F(DibReading, TheBlockHoldsTheFileAfterItsHeaderAndEndsInFourteenZeros) {
    const Bytes file = BmpFile(content);
    const HDIB dib = Read(file);
    ASSERT_TRUE(dib);
    ASSERT_EQ(dib.Size(), file.size());
    EXPECT_TRUE(std::equal(content.begin(), content.end(), dib.Data()));
    for (std::size_t i = content.size(); i < dib.Size(); ++i) EXPECT_EQ(dib.Data()[i], 0) << i;
}

TEST_F(DibReading, RowsCutShortStillGiveABlock) {
    // Taking 5 bytes off the rows still yields a block; only headers and tables cut short are
    // refused.
    const Bytes file = BmpFile(Bytes(content.begin(), content.end() - 5));
    EXPECT_TRUE(Read(file));
}

TEST_F(DibReading, FilesTooShortOrNotBmpGiveNone) {
    const Bytes file = BmpFile(content);
    struct Case {
        const char* name;
        Bytes bytes;
    };
    Bytes notBm = file;
    notBm[1] = 'A';
    Bytes hugeHeader = BmpFile(Concat({InfoHeader(40, 1, 1, 24), Bytes(4, 0)}));
    // Bytes 14 and 15 are the low half of the bitmap header's size field, which becomes 0xFFF0 and
    // points far past the file's end.
    hugeHeader[14] = 0xF0;
    hugeHeader[15] = 0xFF;
    // 13 bytes end inside the 14-byte file header, 14 + 39 ends one byte short of the 40-byte
    // header, and 14 + 40 + 7 ends inside the second colour entry. The core case declares 12
    // header bytes but has only 7.
    const Case cases[] = {
        {"not starting with BM", notBm},
        {"shorter than the file header", Bytes(file.begin(), file.begin() + 13)},
        {"nothing after the file header", Bytes(file.begin(), file.begin() + 14)},
        {"cut inside the bitmap header", Bytes(file.begin(), file.begin() + 14 + 39)},
        {"cut inside the colour table", Bytes(file.begin(), file.begin() + 14 + 40 + 7)},
        {"core header cut short", Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0, 1, 0, 1}},
        {"a colour table longer than the file",
         BmpFile(Concat({InfoHeader(40, 1, 1, 8, 0, 0x12341234), Bytes(400, 0)}))},
        {"a header size beyond the file", hugeHeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Read(c.bytes));
    }
}

// The read fault is set before the file is opened; DibReadBmp must let the CFileException escape
// rather than return an empty block.
TEST_F(DibReading, AReadErrorRaisesTheFileException) {
    HeadlessBackend backend;
    backend.Install();
    backend.faults.reads.FailAfter(20);
    CFile f;
    ASSERT_TRUE(f.Open(folder.Write("picture.bmp", BmpFile(content))));
    EXPECT_THROW(DibReadBmp(f), CFileException);
}

}  // namespace
}  // namespace lumi::test
