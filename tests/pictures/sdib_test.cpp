// Loading pictures into SDib: the choice between the BMP and JPEG roads, every message of the
// loader with its caption and type, palettes, painting and reloading.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "picture_fixtures.h"
#include "pictures/sdib.h"
#include "platform/core/wnd.h"

// After our headers: the library defines TRUE and FALSE as macros.
#include <jpeglib.h>

namespace lumi::test {
namespace {

// Caption-less information messages of the loader carry this type.
constexpr UINT kInfoBox = MB_OK | MB_ICONINFORMATION;

// One recorded message box; the defaulted == compares caption, text and type.
struct Box {
    std::string caption, text;
    UINT type;
    friend bool operator==(const Box&, const Box&) = default;
};
// Lets gtest print both sides when a list of boxes differs.
std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "[" << b.caption << "|" << b.text << "|" << b.type << "]";
}

class SDibLoading : public ::testing::Test {
protected:
    // Each test installs a backend of its own, so Boxes sees only that test's messages.
    void SetUp() override { backend.Install(); }
    std::vector<Box> Boxes() const {
        std::vector<Box> out;
        for (const auto& m : backend.Messages()) out.push_back({m.caption, m.text, m.type});
        return out;
    }
    HeadlessBackend backend;
    TempFolder folder;
    // 4 x 2, 8 bits, three colours.
    Bytes bmp8 = BmpFile(Concat({InfoHeader(40, 4, 2, 8, 0, 3), ColourTable({{200, 0, 0}, {0, 200, 0}, {0, 0, 200}}),
                                 Bytes{0, 1, 2, 0, 2, 1, 0, 1}}));
    // One pixel is 3 bytes, padded to the 4-byte row: 58 bytes in all.
    Bytes bmp24 = BmpFile(Concat({InfoHeader(40, 1, 1, 24), Bytes{10, 20, 30, 0}}));
};

TEST_F(SDibLoading, FailuresShowTheirMessagesAndLeaveNoPicture) {
    const Box unreadable{"エラー", "読めません", MB_OK};
    const Box tooBig{"", "DIB が大きすぎます。", kInfoBox};
    const Box noDib{"", "DIB を読み込めません。", kInfoBox};
    // The height sits 8 bytes into the header, after the 14-byte file header; FE FF FF FF makes it
    // -2.
    Bytes topDown = bmp8;
    topDown[14 + 11] = 0xFF;  // height -2 (little-endian 0xFFFFFFFE)
    topDown[14 + 8] = 0xFE;
    topDown[14 + 9] = topDown[14 + 10] = 0xFF;
    struct Case {
        const char* name;
        std::string path;
        std::vector<Box> boxes;
    };
    const Box missing{"エラー", "ファイルがありません", MB_OK};
    // Empty and one-byte files fail with no message, while the top-down BMP gets two.
    const Case cases[] = {
        {"missing file: told once, as missing", folder.Path("nothing.jpg"), {missing}},
        {"a folder where the picture should be", folder.Path(""), {unreadable}},
        {"empty file", folder.Write("empty.jpg", {}), {}},
        {"one byte", folder.Write("one.jpg", {'B'}), {}},
        {"top-down BMP", folder.Write("topdown.bmp", topDown), {tooBig, noDib}},
        {"BMP ending inside its header", folder.Write("cut.bmp", Bytes(bmp8.begin(), bmp8.begin() + 30)), {noDib}},
        {"read error while detecting", "/proc/self/mem", {unreadable}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Records are cleared per case so each compares only its own boxes.
        backend.ClearRecords();
        SDib dib(ScreenDisplay());
        EXPECT_FALSE(dib.Load(c.path));
        // Every message names the file on its second line.
        std::vector<Box> expected;
        // Each expected text gets a newline and the path: "DIB を読み込めません。" becomes "DIB
        // を読み込めません。\n" + path.
        for (const Box& b : c.boxes) expected.push_back({b.caption, b.text + "\n" + c.path, b.type});
        EXPECT_EQ(Boxes(), expected);
        // A failed load must leave neither a block nor a palette behind.
        EXPECT_FALSE(dib.Dib());
        EXPECT_EQ(dib.Palette(), nullptr);
    }
}

// LoadBmp and LoadJpeg are called directly, past the detection by first bytes.
TEST_F(SDibLoading, ReadErrorsOfTheBmpRoadAndAJpegThatCannotBeOpenedHaveTheirOwnMessages) {
    SDib dib(ScreenDisplay());
    EXPECT_FALSE(dib.LoadBmp("/proc/self/mem"));
    EXPECT_EQ(Boxes(), (std::vector<Box>{{"エラー", "読めません\n/proc/self/mem", MB_OK}}));
    backend.ClearRecords();
    const std::string gone = folder.Path("gone.jpg");
    EXPECT_FALSE(dib.LoadJpeg(gone));
    // The JPEG road gives two boxes: an exclamation box captioned LUMIDREA, then the loader's own
    // information message.
    EXPECT_EQ(Boxes(), (std::vector<Box>{{"LUMIDREA", "can't open\n" + gone, MB_OK | MB_ICONEXCLAMATION},
                                         {"", "JPG を読み込めません。\n" + gone, kInfoBox}}));
}

// Bytes decide the road, not the extension: a JPEG named .bmp decodes and a BMP named .jpg loads
// as a BMP.
TEST_F(SDibLoading, OnlyTheFirstTwoBytesDecideTheRoad) {
    const std::string jpegNamedBmp =
        folder.Write("picture.bmp", EncodeJpeg(8, 8, JCS_RGB, GradientRgb(8, 8)));
    const std::string bmpNamedJpg = folder.Write("picture.jpg", bmp8);
    SDib a(ScreenDisplay()), b(ScreenDisplay());
    ASSERT_TRUE(a.Load(jpegNamedBmp));
    // Byte 14 of the 40-byte header is the low byte of the bit count, so the decoded block holds
    // 24 bits a pixel.
    EXPECT_EQ(a.Dib().Data()[14], 24);  // decoded: 24 bits on this 32-bit screen
    EXPECT_EQ(a.GetFileType(jpegNamedBmp), 1);
    ASSERT_TRUE(b.Load(bmpNamedJpg));
    // The block has as many bytes as the BMP file: 14 + 40 + 12 + 8 = 74.
    EXPECT_EQ(b.Dib().Size(), bmp8.size());
    EXPECT_EQ(b.GetFileType(bmpNamedJpg), 0);
    EXPECT_TRUE(Boxes().empty());
}

// A 24-bit picture has no colour table, so no palette is made and realising it changes no entry.
TEST_F(SDibLoading, ATwentyFourBitPictureHasNoPaletteToRealize) {
    SDib dib(ScreenDisplay());
    ASSERT_TRUE(dib.Load(folder.Write("deep.bmp", bmp24)));
    EXPECT_EQ(dib.Palette(), nullptr);
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, WndClass{}, "", WS_POPUP | WS_VISIBLE, 0, 0, 8, 8, kNoWindow, 0));
    EXPECT_EQ(dib.RealizePalette(&wnd, FALSE), 0u);
    wnd.DestroyWindow();
}

// Each load replaces the last: the 8-bit palette is gone once the 24-bit picture loads. A failed
// load after a good one leaves no picture.
TEST_F(SDibLoading, AnotherLoadFreesThePictureBeforeIt) {
    SDib dib(ScreenDisplay());
    ASSERT_TRUE(dib.Load(folder.Write("a.bmp", bmp8)));
    ASSERT_NE(dib.Palette(), nullptr);
    ASSERT_TRUE(dib.Load(folder.Write("b.bmp", bmp24)));
    EXPECT_EQ(dib.Dib().Size(), bmp24.size());
    EXPECT_EQ(dib.Palette(), nullptr);
    ASSERT_TRUE(dib.Load(folder.Path("a.bmp")));
    EXPECT_FALSE(dib.Load(folder.Write("short.bmp", {'B'})));
    EXPECT_FALSE(dib.Dib());
    EXPECT_EQ(dib.Palette(), nullptr);
}

TEST_F(SDibLoading, PaintDrawsTheWholePictureAtTheOffsetAndNothingWithoutOne) {
    SDib dib(ScreenDisplay());
    MemoryTarget t(8, 8);
    // With nothing loaded, Paint leaves the target's fill untouched.
    dib.Paint(&t.Dc());  // nothing loaded
    EXPECT_EQ(t.At(0, 0), t.Fill());
    ASSERT_TRUE(dib.Load(folder.Write("a.bmp", bmp8)));
    const POINT offset{3, 4};
    dib.Paint(&t.Dc(), &offset);
    // Top row (stored last): 2 1 0 1.
    EXPECT_EQ(t.At(3, 4), (Rgb{0, 0, 200}));
    EXPECT_EQ(t.At(4, 4), (Rgb{0, 200, 0}));
    // The bottom row, stored first as 0 1 2 0, lands on y 5 at x 3, so its index 0 gives the first
    // table colour.
    EXPECT_EQ(t.At(3, 5), (Rgb{200, 0, 0}));
    // Left of the offset and below the picture's two rows, the fill stays.
    EXPECT_EQ(t.At(2, 4), t.Fill());
    EXPECT_EQ(t.At(7, 6), t.Fill());
    // Without an offset the picture is drawn at the origin.
    dib.Paint(&t.Dc());
    EXPECT_EQ(t.At(0, 0), (Rgb{0, 0, 200}));
}

// The tile saver's order on an 8-bit screen: tiles realised as background palettes, then the whole
// picture as the foreground one. A background palette takes only entries no realised palette
// holds, so what an earlier tile drew keeps its colours; the foreground one has them all.
TEST(SDibPalette, ABackgroundPaletteKeepsWhatOthersDrewAndTheForegroundOneTakesTheScreen) {
    // An indexed 8-bit screen, so colours depend on which palette entries are realised.
    HeadlessBackend b({16, 16, PixelFormat::Indexed8()});
    b.Install();
    TempFolder folder;
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, WndClass{}, "", WS_POPUP | WS_VISIBLE, 0, 0, 16, 16, kNoWindow, 0));
    // A 3 x 1 picture of these colours, painted on row y.
    const auto picture = [&](const std::string& name, const std::vector<Rgb>& colours) {
        auto dib = std::make_unique<SDib>(ScreenDisplay());
        EXPECT_TRUE(dib->Load(folder.Write(
            name, BmpFile(Concat({InfoHeader(40, 3, 1, 8, 0, 3), ColourTable(colours), Bytes{0, 1, 2, 0}})))));
        return dib;
    };
    const auto paint = [&](SDib& dib, int y) {
        CClientDC dc(&wnd);
        const POINT at{0, y};
        dib.Paint(&dc, &at);
    };
    const auto row = [&](int y) {
        return std::vector<Rgb>{b.Screen().GetRgb(0, y), b.Screen().GetRgb(1, y), b.Screen().GetRgb(2, y)};
    };
    const std::vector<Rgb> first{{200, 10, 10}, {10, 200, 10}, {10, 10, 200}};
    const std::vector<Rgb> second{{250, 250, 0}, {0, 250, 250}, {250, 0, 250}};
    const std::vector<Rgb> whole{{90, 40, 20}, {20, 90, 40}, {40, 20, 90}};
    auto tile1 = picture("1.bmp", first), tile2 = picture("2.bmp", second), all = picture("all.bmp", whole);

    // Background realises with free entries left each map all three colours.
    EXPECT_EQ(tile1->RealizePalette(&wnd, TRUE), 3u);
    paint(*tile1, 0);
    EXPECT_EQ(tile2->RealizePalette(&wnd, TRUE), 3u);
    paint(*tile2, 1);
    EXPECT_EQ(row(0), first);
    EXPECT_EQ(row(1), second);

    EXPECT_EQ(all->RealizePalette(&wnd, FALSE), 3u);
    paint(*all, 2);
    EXPECT_EQ(row(2), whole);
    // Realising in the foreground took the first tile's entries, so the pixels already on row 0
    // change with them.
    EXPECT_EQ(row(0), whole);  // its entries were the first tile's
    EXPECT_EQ(row(1), second);
    // The foreground palette holds its entries only: a tile's colours go to the others again.
    EXPECT_EQ(tile1->RealizePalette(&wnd, TRUE), 3u);
    EXPECT_EQ(row(2), whole);
    wnd.DestroyWindow();
}

// A background palette that finds every entry held keeps to the colours there are.
TEST(SDibPalette, ABackgroundPaletteOnAFullSystemPaletteChangesNothing) {
    HeadlessBackend b({16, 16, PixelFormat::Indexed8()});
    b.Install();
    TempFolder folder;
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, WndClass{}, "", WS_POPUP | WS_VISIBLE, 0, 0, 16, 16, kNoWindow, 0));
    LOGPALETTE lp;
    // 236 distinct colours, realised in the foreground, so the later background realise finds no
    // free entry.
    for (int i = 0; i < 236; ++i)
        lp.entries.push_back(PaletteEntry{static_cast<std::uint8_t>(i), 0, static_cast<std::uint8_t>(255 - i), 0});
    CPalette full;
    ASSERT_TRUE(full.CreatePalette(lp));
    {
        CClientDC dc(&wnd);
        dc.SelectPalette(&full, FALSE);
        EXPECT_GT(dc.RealizePalette(), 0u);
    }
    const auto before = b.Screen().Palette();
    SDib dib(ScreenDisplay());
    ASSERT_TRUE(dib.Load(folder.Write(
        "t.bmp", BmpFile(Concat({InfoHeader(40, 3, 1, 8, 0, 3), ColourTable({{0, 255, 0}, {255, 255, 0}, {1, 2, 3}}),
                                 Bytes{0, 1, 2, 0}})))));
    // No entry is changed and the screen's palette stays as it was.
    EXPECT_EQ(dib.RealizePalette(&wnd, TRUE), 0u);
    EXPECT_EQ(b.Screen().Palette(), before);
    wnd.DestroyWindow();
}

TEST(SDibPalette, OnAnEightBitScreenTheRealizedPaletteShowsThePictureInItsColours) {
    HeadlessBackend b({16, 16, PixelFormat::Indexed8()});
    b.Install();
    TempFolder folder;
    const std::vector<Rgb> colours{{200, 10, 10}, {10, 200, 10}, {10, 10, 200}};
    const std::string path = folder.Write(
        "p.bmp", BmpFile(Concat({InfoHeader(40, 3, 1, 8, 0, 3), ColourTable(colours), Bytes{0, 1, 2, 0}})));
    SDib dib(ScreenDisplay());
    ASSERT_TRUE(dib.Load(path));
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, WndClass{}, "", WS_POPUP | WS_VISIBLE, 0, 0, 16, 16, kNoWindow, 0));
    EXPECT_EQ(dib.RealizePalette(&wnd, TRUE), 3u);
    // A second realise finds its colours already in place and changes nothing.
    EXPECT_EQ(dib.RealizePalette(&wnd, TRUE), 0u);  // already there
    {
        CClientDC dc(&wnd);
        dib.Paint(&dc);
    }
    for (int x = 0; x < 3; ++x) {
        // The screen holds indices 10, 11 and 12 in turn, and each maps back to its table colour.
        EXPECT_EQ(b.Screen().GetPixel(x, 0), 10u + x);
        EXPECT_EQ(b.Screen().GetRgb(x, 0), colours[x]);
    }
    wnd.DestroyWindow();
}

// Pictures kept as their files' bytes and decoded a band at a time when painted: what they paint
// and say must be what the decoded picture paints and says.
TEST(SDibCompressed, PaintsWhatTheDecodedPicturePaintsInOneUpdateAndSpeaksOnlyAtLoad) {
    HeadlessBackend b({96, 96, PixelFormat::Xrgb32()});
    b.Install();
    TempFolder folder;
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, WndClass{}, "", WS_POPUP | WS_VISIBLE, 0, 0, 96, 96, kNoWindow, 0));
    // Grey levels step by 7 and wrap past 255.
    Bytes grey(20 * 16);
    for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<std::uint8_t>(i * 7);
    Bytes cmyk(48 * 40 * 4);
    for (std::size_t i = 0; i < cmyk.size(); ++i)
        cmyk[i] = static_cast<std::uint8_t>((i / 4 % 48) * 3 + (i / 4 / 48) * 2 + (i % 4) * 50);
    // Sizes not divisible by 8 or 16 leave partial blocks at the right and bottom edges.
    const Bytes colour = EncodeJpeg(37, 45, JCS_RGB, GradientRgb(37, 45), 90);
    struct Case {
        const char* name;
        Bytes file;
        int width, height;
        std::size_t boxesAtLoad;
    } cases[] = {
        {"colour, 4:2:0, three bands, the last one short", colour, 37, 45, 0},
        {"grey, exactly one band", EncodeJpeg(20, 16, JCS_GRAYSCALE, grey), 20, 16, 0},
        {"ink (Adobe CMYK), converted a line at a time", EncodeJpeg(48, 40, JCS_CMYK, cmyk), 48, 40, 0},
        // The library warns of the missing end and fills the rest: shown once, at load.
        {"cut short", Bytes(colour.begin(), colour.begin() + static_cast<std::ptrdiff_t>(colour.size() * 2 / 3)), 37,
         45, 1},
    };
    const POINT at{5, 3};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two names: a run tells of each file once.
        const std::string path = folder.Write("p.jpg", c.file), keptPath = folder.Write("q.jpg", c.file);
        b.ClearRecords();
        SDib decoded(ScreenDisplay());
        ASSERT_TRUE(decoded.Load(path));
        ASSERT_EQ(b.Messages().size(), c.boxesAtLoad);
        // Compressed storage keeps the file's bytes (HeldBytes equals the file size) and no
        // decoded block.
        SDib kept(ScreenDisplay(), PictureStorage::Compressed);
        ASSERT_TRUE(kept.Load(keptPath));
        ASSERT_EQ(b.Messages().size(), 2 * c.boxesAtLoad);
        // The kept picture's message repeats the first line of the decoded one, with its own path.
        if (c.boxesAtLoad) EXPECT_EQ(b.Messages()[1].text, b.Messages()[0].text.substr(0, b.Messages()[0].text.find('\n')) + "\n" + keptPath);
        EXPECT_TRUE(kept.IsCompressed());
        EXPECT_FALSE(kept.Dib());
        EXPECT_EQ(kept.HeldBytes(), c.file.size());

        // A marker fill covers the screen, so pixels outside the picture are compared too.
        b.Screen().Fill(0, 0, 96, 96, 0x00102030);
        {
            CClientDC dc(&wnd);
            decoded.Paint(&dc, &at);
        }
        std::vector<std::uint32_t> expected;
        // The decoded picture's screen is the reference for every pixel.
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 96; ++x) expected.push_back(b.Screen().GetPixel(x, y));
        b.Screen().Fill(0, 0, 96, 96, 0x00102030);
        b.ClearRecords();
        {
            CClientDC dc(&wnd);
            kept.Paint(&dc, &at);
            kept.Paint(&dc, &at);  // and again: the bytes stay
        }
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 96; ++x)
                ASSERT_EQ(b.Screen().GetPixel(x, y), expected[static_cast<std::size_t>(y) * 96 + x]) << x << "," << y;
        EXPECT_TRUE(b.Messages().empty());
        // Each paint is one update over exactly the picture's rectangle: 37 × 45 at (5, 3) gives
        // {5, 3, 42, 48}.
        ASSERT_EQ(b.Updates().size(), 2u);
        for (const auto& update : b.Updates())
            EXPECT_EQ(update.area, (RECT{at.x, at.y, at.x + c.width, at.y + c.height}));
    }
    wnd.DestroyWindow();
}

// Compressed storage is asked for each time. Only a JPEG on a 32- or 16-bit screen whose file is
// smaller than its decoded picture stays compressed.
TEST(SDibCompressed, PicturesNotSmallerAsBytesBmpsAndTwoHundredFiftySixColoursAreKeptDecoded) {
    TempFolder folder;
    const Bytes bmp24 = BmpFile(Concat({InfoHeader(40, 1, 1, 24), Bytes{10, 20, 30, 0}}));
    const std::string big = folder.Write("big.jpg", EncodeJpeg(40, 30, JCS_RGB, GradientRgb(40, 30)));
    struct Case {
        const char* name;
        PixelFormat screen;
        std::string path;
        bool compressed;
    } cases[] = {
        {"true colour", PixelFormat::Xrgb32(), big, true},
        {"16 bits", PixelFormat::Rgb565(), big, true},
        {"a JPEG of one pixel, larger than its picture",
         PixelFormat::Xrgb32(), folder.Write("one.jpg", EncodeJpeg(1, 1, JCS_RGB, GradientRgb(1, 1))), false},
        {"a BMP", PixelFormat::Xrgb32(), folder.Write("deep.bmp", bmp24), false},
        {"256 colours", PixelFormat::Indexed8(), big, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessBackend b({16, 16, c.screen});
        b.Install();
        SDib dib(ScreenDisplay(), PictureStorage::Compressed);
        ASSERT_TRUE(dib.Load(c.path));
        EXPECT_EQ(dib.IsCompressed(), c.compressed);
        // A decoded block exists exactly when the bytes are not kept.
        EXPECT_EQ(static_cast<bool>(dib.Dib()), !c.compressed);
        EXPECT_TRUE(b.Messages().empty());
    }
}

}  // namespace
}  // namespace lumi::test
