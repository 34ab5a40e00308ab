/*
 * Exercises the engine's sprite and background images against a simulated display. Frames are read
 * from packed records (a length, then a bitmap-file picture), converted to the display's depth and
 * drawn onto a CDDrawDevice's offscreen surface with clipping, colour keys and stencils.
 * Backgrounds are captured from compatible bitmaps, either copied or taken, stored bottom-up, and
 * drawn or filled back. Each test builds its own EngineEnv, whose backend records message boxes
 * and can make reads, image allocations and display calls fail, so each failure path is checked
 * for what it leaves behind. DrawRig follows the usual order: build the screen, create the device,
 * then read a record at the device's depth.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "engine/ddraw_device.h"
#include "engine/sprite_image.h"
#include "engine_fixtures.h"
#include "platform/core/ddraw.h"
#include "platform/core/file.h"
#include "platform/core/gdi.h"
#include "platform/core/rect.h"

namespace lumi {
namespace {
using test::Colour;
using test::EngineEnv;
using test::EngineEnvOptions;
using test::GradientFrame;
using test::ReadRecord;

// Expected first line of the read-failure message box; the test expects a newline and the file's
// path after it.
constexpr char kReadFailed[] = "ファイルの読み込みに失敗しました";

// Options for a screen of w by h pixels in format f, with the window covering the whole screen
// from the origin.
EngineEnvOptions Screen(PixelFormat f, int w = 640, int h = 480) {
    EngineEnvOptions o;
    o.width = w;
    o.height = h;
    o.format = f;
    o.window = RECT{0, 0, w, h};
    return o;
}

// Record bytes: offsets of the fields a test changes.
constexpr std::size_t kRecordLength = 4;
// The picture starts at 8 with its two-byte file type. The 14-byte file header puts the info
// header at 22, and the fields below sit at their standard offsets inside it: width 4, height 8,
// bit count 14, colour count 32.
constexpr std::size_t kFileType = 8;
constexpr std::size_t kInfo = 22;
constexpr std::size_t kBitCount = kInfo + 14;
constexpr std::size_t kClrUsed = kInfo + 32;
constexpr std::size_t kWidth = kInfo + 4;
constexpr std::size_t kHeight = kInfo + 8;

// Overwrite bytes in host byte order; memcpy avoids an unaligned store. The vector must already
// hold at + 4 bytes (at + 2 for Poke16).
void Poke32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t value) { std::memcpy(&v[at], &value, 4); }
void Poke16(std::vector<std::uint8_t>& v, std::size_t at, std::uint16_t value) { std::memcpy(&v[at], &value, 2); }

// GetRowBytes uses the image's m_nBitCount, not the header's bit count, and rounds up to 4 bytes.
// For example, width 5 at 24 bits is 15 bytes, which becomes 16. Depths it does not handle (15, 4)
// give 0.
TEST(SpriteImage, RowSizesFollowTheDepthRoundedToFourBytes) {
    struct Case {
        int width, depth, bytes;
    } cases[] = {{5, 8, 8},  {5, 16, 12}, {5, 24, 16}, {5, 32, 20}, {3, 8, 4}, {3, 16, 8},
                 {3, 24, 12}, {3, 32, 12}, {5, 15, 0},  {5, 4, 0},  {1, 24, 4}, {4, 24, 12}};
    for (const Case& c : cases) {
        BITMAPINFOHEADER info;
        info.biWidth = c.width;
        info.biHeight = 1;
        CSpriteImage image;
        image.m_pInfo = &info;
        image.m_nBitCount = c.depth;
        EXPECT_EQ(image.GetRowBytes(), c.bytes) << c.width << " at " << c.depth;
        // The 8-bit row size ignores the depth: width 5 gives 8, width 3 gives 4.
        EXPECT_EQ(image.GetRowBytes8(), (c.width + 3) & ~3);
        // Reset so the destroyed image keeps no pointer to the header on the stack.
        image.m_pInfo = nullptr;
    }
}

// A nonzero biClrUsed is returned as is, even 300 at 24 bits. Zero means 1 << biBitCount: 2 at 1
// bit, 256 at 8, 16777216 at 24.
TEST(SpriteImage, ColourCountFromClrUsedOrTheBitCount) {
    struct Case {
        std::uint32_t clrUsed;
        std::uint16_t bitCount;
        DWORD count;
    } cases[] = {{0, 8, 256}, {17, 8, 17}, {0, 24, 16777216}, {0, 1, 2}, {0, 4, 16}, {300, 24, 300}};
    for (const Case& c : cases) {
        BITMAPINFOHEADER info;
        info.biClrUsed = c.clrUsed;
        info.biBitCount = c.bitCount;
        CSpriteImage image;
        image.m_pInfo = &info;
        EXPECT_EQ(image.GetColorCount(), c.count);
        image.m_pInfo = nullptr;
    }
}

// A 5 by 3 frame with 20 colours, read for a 32-bit display, lies in one block m_hMem. The block
// holds the 40-byte header, then 20 * 4 = 80 bytes of table, then the rows. The table is kept
// until a conversion.
TEST(FrameRecord, AWellFormedRecordBecomesAPackedPictureWithItsRowsBehindTheTable) {
    EngineEnv env;
    PackFrame f = GradientFrame(5, 3, 20);
    CFrameImage frame;
    ASSERT_TRUE(ReadRecord(env.DataFile("r.bin"), BuildFrameRecord(f), 32, frame));
    EXPECT_EQ(frame.m_nBitCount, 32);
    ASSERT_NE(frame.m_pInfo, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(frame.m_pInfo), frame.m_hMem);
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(frame.m_pColors), frame.m_hMem + 40);
    EXPECT_EQ(frame.m_pBits, frame.m_hMem + 40 + 20 * 4);
    EXPECT_EQ(frame.m_pColors[3].rgbRed, 3);
    // (0, 0) is the first pixel of the last row in memory; rows are 8 bytes at depth 8.
    frame.m_nBitCount = 8;
    EXPECT_EQ(frame.GetPixelAddress(0, 0), frame.m_pBits + 2 * 8);
    // The expected indices fit x + 5y: (4, 0) holds 4 and (1, 2) holds 1 + 10 = 11.
    EXPECT_EQ(*frame.GetPixelAddress(4, 0), 4);
    EXPECT_EQ(*frame.GetPixelAddress(1, 2), 11);
    // Coordinates at or past the width (5) or height (3) give no address.
    EXPECT_EQ(frame.GetPixelAddress(5, 0), nullptr);
    EXPECT_EQ(frame.GetPixelAddress(0, 3), nullptr);
}

// Every spoiled record makes the read fail quietly. No block is kept, no message box is shown, and
// the depth passed to the read (16) is still recorded.
TEST(FrameRecord, BadRecordsAreRefusedSilentlyAndLeaveTheImageEmpty) {
    struct Case {
        const char* name;
        void (*spoil)(std::vector<std::uint8_t>&);
    } cases[] = {
        {"24 bits with no colour count", [](auto& r) { Poke16(r, kBitCount, 24); Poke32(r, kClrUsed, 0); }},
        {"257 colours", [](auto& r) { Poke32(r, kClrUsed, 257); }},
        {"not BM", [](auto& r) { r[kFileType] = 'B'; r[kFileType + 1] = 'A'; }},
        {"length too short for the rows", [](auto& r) { Poke32(r, kRecordLength, static_cast<std::uint32_t>(r.size() - 8 - 1)); }},
        {"length too short for the header", [](auto& r) { Poke32(r, kRecordLength, 14 + 39); }},
        {"length below the file header", [](auto& r) { Poke32(r, kRecordLength, 3); }},
        {"length past the end of the file", [](auto& r) { Poke32(r, kRecordLength, 0xFFFFFFF0u); }},
        {"image cut short", [](auto& r) { r.resize(r.size() - 3); }},
        {"file header cut short", [](auto& r) { r.resize(8 + 10); }},
        {"lengths cut short", [](auto& r) { r.resize(6); }},
        {"rows larger than the record says (height)", [](auto& r) { Poke32(r, kHeight, 4000); }},
        {"negative height", [](auto& r) { Poke32(r, kHeight, static_cast<std::uint32_t>(-3)); }},
        {"zero width", [](auto& r) { Poke32(r, kWidth, 0); }},
        {"huge width", [](auto& r) { Poke32(r, kWidth, 0x7FFFFFFF); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineEnv env;
        // A valid 6 by 4 record with 16 colours, spoiled by one case before it is written and
        // read.
        auto record = BuildFrameRecord(GradientFrame(6, 4, 16));
        c.spoil(record);
        CFrameImage frame;
        EXPECT_FALSE(ReadRecord(env.DataFile("r.bin"), record, 16, frame));
        EXPECT_EQ(frame.m_hMem, nullptr);
        EXPECT_EQ(frame.m_pInfo, nullptr);
        EXPECT_EQ(frame.m_pBits, nullptr);
        EXPECT_EQ(frame.m_nBitCount, 16);
        EXPECT_TRUE(env.backend.Messages().empty());
    }
}

// Where a read fails decides how it is reported. A failure within the first 8 bytes shows one
// message box and returns FALSE. A failure inside the picture throws CFileException and adds no
// box.
TEST(FrameRecord, AReadErrorInTheLengthsIsToldAndOneLaterIsPassedOn) {
    EngineEnv env;
    const std::string path = env.DataFile("r.bin");
    WriteBytes(path, BuildFrameRecord(GradientFrame(4, 4)));
    {
        // Reads fail after 6 bytes, which is inside the 32-bit length at offset 4.
        env.backend.faults.reads.FailAfter(6);  // inside the length
        CFile file;
        ASSERT_TRUE(file.Open(path));
        CFrameImage frame;
        EXPECT_FALSE(frame.ReadFromPack(&file, 32));
        // A warning box with an OK button and the fixed caption.
        ASSERT_EQ(env.backend.Messages().size(), 1u);
        EXPECT_EQ(env.backend.Messages()[0].text, std::string(kReadFailed) + "\n" + path);
        EXPECT_EQ(env.backend.Messages()[0].caption, "LUMIDREA");
        EXPECT_EQ(env.backend.Messages()[0].type, MB_OK | MB_ICONEXCLAMATION);
    }
    {
        // Byte 30 lies in the info header, which starts at 22.
        env.backend.faults.reads.FailAfter(30);  // inside the picture
        CFile file;
        ASSERT_TRUE(file.Open(path));
        CFrameImage frame;
        EXPECT_THROW(frame.ReadFromPack(&file, 32), CFileException);
        // Still only the box from the first block.
        EXPECT_EQ(env.backend.Messages().size(), 1u);
    }
}

// A second read into a converted frame replaces it completely: the new width and a colour table
// appear again, though conversion had dropped the table.
TEST(FrameRecord, ReadingAgainClearsTheImageFirst) {
    EngineEnv env;
    CFrameImage frame;
    ASSERT_TRUE(ReadRecord(env.DataFile("a.bin"), BuildFrameRecord(GradientFrame(4, 4)), 32, frame));
    // A null surface is accepted here at 32 bits.
    ASSERT_TRUE(frame.ConvertForDisplay(nullptr));
    ASSERT_TRUE(ReadRecord(env.DataFile("b.bin"), BuildFrameRecord(GradientFrame(7, 2)), 32, frame));
    EXPECT_EQ(frame.m_pInfo->biWidth, 7);
    EXPECT_NE(frame.m_pColors, nullptr);
}

// A device on a screen of the format, and a frame read from a record for its depth.
struct DrawRig {
    // The frame is read at the depth the device reports, so conversion and drawing match the
    // screen format.
    DrawRig(PixelFormat format, const PackFrame& f, int w = 640, int h = 480) : env(Screen(format, w, h)) {
        EXPECT_TRUE(dev.Create(&env.window, w, h));
        EXPECT_TRUE(ReadRecord(env.DataFile("f.bin"), BuildFrameRecord(f), dev.m_nBitsPixel, frame));
    }
    // Locks the whole offscreen surface and copies pitch * height bytes. It stores the pitch for
    // Pixel, so call it before reading pitch.
    std::vector<std::uint8_t> Offscreen() {
        DDSURFACEDESC d{};
        d.dwSize = kSurfaceDescSize;
        EXPECT_EQ(dev.m_pOffscreen->m_pSurface->Lock(nullptr, &d, 0, nullptr), DD_OK);
        const auto* p = static_cast<const std::uint8_t*>(d.lpSurface);
        std::vector<std::uint8_t> out(p, p + static_cast<std::size_t>(d.lPitch) * d.dwHeight);
        pitch = d.lPitch;
        dev.m_pOffscreen->m_pSurface->Unlock(nullptr);
        return out;
    }
    // Assumes 4 bytes per pixel, so it is only meaningful on 32-bit screens. Each call locks and
    // copies the surface again.
    std::uint32_t Pixel(int x, int y) {
        const auto bytes = Offscreen();
        std::uint32_t v = 0;
        std::memcpy(&v, bytes.data() + y * pitch + x * 4, 4);
        return v;
    }
    // Declared first, so the environment is built before the device and frame and destroyed after
    // them.
    EngineEnv env;
    CDDrawDevice dev;
    CFrameImage frame;
    int pitch = 0;
};

// Packs a table entry as a little-endian 32-bit pixel reads it: blue in the low byte, the reserved
// byte on top.
std::uint32_t Xrgb(const RGBQUAD& q) {
    return static_cast<std::uint32_t>(q.rgbBlue) | (q.rgbGreen << 8) | (q.rgbRed << 16) | (q.rgbReserved << 24);
}

// With the picture at (-3, -2), surface pixel (x, y) shows picture pixel (x + 3, y + 2). Only x <
// 7 and y < 8 are covered. For example, surface (0, 0) gets index 3 + 2 * 10 = 23. The surface
// starts at zero, so uncovered pixels stay 0.
TEST(SpriteDraw, APictureOffTheTopLeftIsClippedToTheSurface) {
    const PackFrame f = GradientFrame(10, 10, 100);
    DrawRig rig(PixelFormat::Xrgb32(), f);
    ASSERT_TRUE(rig.frame.ConvertForDisplay(rig.dev.m_pPrimary));
    const RECT area{0, 0, 640, 480};
    const POINT pos{-3, -2};
    rig.frame.Draw(rig.dev.m_pOffscreen, &area, &pos, FALSE, FALSE);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 9; ++x) {
            const std::uint32_t want = (x < 7 && y < 8) ? Xrgb(f.colors[(x + 3) + (y + 2) * 10]) : 0;
            EXPECT_EQ(rig.Pixel(x, y), want) << x << "," << y;
        }
}

// In each case the intersection of area, surface and picture is empty, so the zeroed surface must
// stay all zero.
TEST(SpriteDraw, NothingIsTouchedOutsideTheAreaTheSurfaceOrThePicture) {
    struct Case {
        const char* name;
        RECT area;
        POINT pos;
    } cases[] = {
        {"area misses the picture", {100, 100, 200, 200}, {10, 10}},
        {"picture right of the surface", {0, 0, 640, 480}, {640, 0}},
        {"picture above the surface", {0, 0, 640, 480}, {5, -10}},
        {"empty area", {20, 20, 20, 30}, {15, 15}},
        {"area off the surface", {-50, -50, 0, 0}, {-5, -5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawRig rig(PixelFormat::Xrgb32(), GradientFrame(10, 10, 100));
        ASSERT_TRUE(rig.frame.ConvertForDisplay(rig.dev.m_pPrimary));
        rig.frame.Draw(rig.dev.m_pOffscreen, &c.area, &c.pos, FALSE, FALSE);
        const auto bytes = rig.Offscreen();
        EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; }));
    }
}

// With keying on, the colour of the top-left pixel is the key. With the last argument FALSE, only
// non-key pixels are drawn. With TRUE, only key pixels are drawn, like a stencil. The area's left
// edge at 21 also drops column 0 at x = 20.
TEST(SpriteDraw, OnlyTheAreaIsDrawnAndTheTopLeftColourIsTheKey) {
    // Index 1 at the top-left and on a diagonal: the key; the rest index 2.
    PackFrame f = SolidPackFrame(6, 6, {Colour(0, 0, 0), Colour(10, 20, 30), Colour(200, 100, 50)}, 2);
    for (int i = 0; i < 6; ++i) f.pixels[i * 6 + i] = 1;
    for (bool whereEqual : {false, true}) {
        DrawRig rig(PixelFormat::Xrgb32(), f);
        ASSERT_TRUE(rig.frame.ConvertForDisplay(rig.dev.m_pPrimary));
        const RECT area{21, 10, 40, 40};  // cuts off the picture's first column
        const POINT pos{20, 10};
        rig.frame.Draw(rig.dev.m_pOffscreen, &area, &pos, TRUE, whereEqual);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) {
                const bool key = x == y;
                const bool drawn = x >= 1 && key == whereEqual;
                const std::uint32_t want = drawn ? Xrgb(f.colors[key ? 1 : 2]) : 0;
                EXPECT_EQ(rig.Pixel(20 + x, 10 + y), want) << whereEqual << " " << x << "," << y;
            }
    }
}

// 16-bit conversion shifts each 8-bit channel into the surface's masks. In 5-6-5, (8, 4, 8) gives
// (1 << 11) | (1 << 5) | 1 = 0x0821. In 5-5-5, (8, 8, 8) gives 0x400 | 0x20 | 1 = 0x0421.
TEST(Conversion, SixteenBitPixelsTakeTheSurfaceLayout) {
    struct Case {
        const char* name;
        PixelFormat format;
        RGBQUAD colour;
        std::uint16_t pixel;
    } cases[] = {
        {"white 5-6-5", PixelFormat::Rgb565(), Colour(255, 255, 255), 0xFFFF},
        {"red 5-6-5", PixelFormat::Rgb565(), Colour(255, 0, 0), 0xF800},
        {"dark 5-6-5", PixelFormat::Rgb565(), Colour(8, 4, 8), 0x0821},
        {"red 5-5-5", PixelFormat::Rgb555(), Colour(255, 0, 0), 0x7C00},
        {"dark 5-5-5", PixelFormat::Rgb555(), Colour(8, 8, 8), 0x0421},
        {"blue 5-5-5", PixelFormat::Rgb555(), Colour(0, 0, 255), 0x001F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 3 pixels: the colour twice and one index past the table; rows of 8 bytes.
        PackFrame f = SolidPackFrame(3, 2, {Colour(1, 2, 3), c.colour}, 1);
        // Pixel 2 is x = 2 of the top row, and index 200 is past the two-entry table.
        f.pixels[2] = 200;
        DrawRig rig(c.format, f);
        ASSERT_TRUE(rig.frame.ConvertForDisplay(rig.dev.m_pPrimary));
        // Conversion rewrites the header to 16 bits, keeps biClrUsed, and drops the table.
        EXPECT_EQ(rig.frame.m_pInfo->biBitCount, 16);
        EXPECT_EQ(rig.frame.m_pInfo->biClrUsed, 2u);
        EXPECT_EQ(rig.frame.m_pColors, nullptr);
        const std::uint8_t* row = rig.frame.m_pBits;
        // Rows are 3 * 2 = 6 bytes, padded to 8. The top row is stored last (r == 1), so that is
        // where the black out-of-table pixel shows. The padding bytes stay zero.
        for (int r = 0; r < 2; ++r, row += 8) {
            std::uint16_t v0, v2;
            std::memcpy(&v0, row, 2);
            std::memcpy(&v2, row + 4, 2);
            EXPECT_EQ(v0, c.pixel);
            EXPECT_EQ(v2, r == 1 ? 0 : c.pixel);  // the out-of-table index is black
            EXPECT_EQ(row[6], 0);
            EXPECT_EQ(row[7], 0);
        }
    }
}

// At 24 bits each index becomes blue, green, red, and the fourth byte is dropped, so a and b look
// the same. Index 9 is past the table and becomes black. The 9-byte row is padded to 12.
TEST(Conversion, TwentyFourAndThirtyTwoBitPixelsCopyTheTableEntries) {
    const RGBQUAD a = Colour(10, 20, 30, 0);
    const RGBQUAD b = Colour(10, 20, 30, 7);  // differs only in the fourth byte
    PackFrame f = SolidPackFrame(3, 1, {a, b}, 0);
    f.pixels = {0, 1, 9};
    {
        DrawRig rig(PixelFormat::Bgr24(), f);
        ASSERT_TRUE(rig.frame.ConvertForDisplay(rig.dev.m_pPrimary));
        const std::vector<std::uint8_t> row(rig.frame.m_pBits, rig.frame.m_pBits + 12);
        EXPECT_EQ(row, (std::vector<std::uint8_t>{30, 20, 10, 30, 20, 10, 0, 0, 0, 0, 0, 0}));
    }
    {
        DrawRig rig(PixelFormat::Xrgb32(), f);
        ASSERT_TRUE(rig.frame.ConvertForDisplay(rig.dev.m_pPrimary));
        const std::vector<std::uint8_t> row(rig.frame.m_pBits, rig.frame.m_pBits + 12);
        // At 32 bits all four bytes are copied, including b's 7.
        EXPECT_EQ(row, (std::vector<std::uint8_t>{30, 20, 10, 0, 30, 20, 10, 7, 0, 0, 0, 0}));
        // As keys the two differ: keyed on a, the b pixel is drawn.
        const RECT area{0, 0, 640, 480};
        const POINT pos{0, 0};
        // The key is index 0 (a) at (0, 0), so that pixel is skipped. The b pixel differs in the
        // fourth byte, so it is drawn.
        rig.frame.Draw(rig.dev.m_pOffscreen, &area, &pos, TRUE, FALSE);
        EXPECT_EQ(rig.Pixel(0, 0), 0u);
        EXPECT_EQ(rig.Pixel(1, 0), Xrgb(b));
    }
}

// A frame of index 2 with the key (index 1) at the top-left and in a block, and index 3, a
// colour that only a 16-bit display makes the key's, in a short column.
TEST(Conversion, AFrameKnowsWhereItsKeyedAndStencilDrawsWrite) {
    // In 5-6-5, (8, 4, 8) and (9, 5, 9) both shift down to 0x0821. So the index-3 column at x =
    // 100, rows 120 to 122, matches the key only on that screen.
    PackFrame f = SolidPackFrame(200, 300, {Colour(0, 0, 0), Colour(8, 4, 8), Colour(200, 100, 50), Colour(9, 5, 9)}, 2);
    f.pixels[0] = 1;
    for (int y = 250; y < 280; ++y)
        for (int x = 150; x < 170; ++x) f.pixels[static_cast<std::size_t>(y * 200 + x)] = 1;
    for (int y = 120; y < 123; ++y) f.pixels[static_cast<std::size_t>(y * 200 + 100)] = 3;
    struct Case {
        const char* name;
        PixelFormat format;
        std::vector<RECT> stencil;
    } cases[] = {
        {"32 bits", PixelFormat::Xrgb32(), {RECT{0, 0, 1, 1}, RECT{150, 250, 170, 280}}},
        {"24 bits", PixelFormat::Bgr24(), {RECT{0, 0, 1, 1}, RECT{150, 250, 170, 280}}},
        {"16 bits, where index 3 is the key's colour", PixelFormat::Rgb565(),
         {RECT{0, 0, 1, 1}, RECT{100, 120, 101, 123}, RECT{150, 250, 170, 280}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawRig rig(c.format, f);
        // Drawn areas are only known after a conversion.
        EXPECT_EQ(rig.frame.Drawn(FALSE), nullptr);  // not known before the conversion
        ASSERT_TRUE(rig.frame.ConvertForDisplay(rig.dev.m_pPrimary));
        for (BOOL stencil : {FALSE, TRUE}) {
            // Drawn(FALSE) holds one rectangle, the whole 200 by 300 picture. Drawn(TRUE) holds
            // the key pixels' rectangles, sorted as the cases list them.
            const DrawnAreas* drawn = rig.frame.Drawn(stencil);
            ASSERT_NE(drawn, nullptr);
            const std::vector<RECT> areas(drawn->rects, drawn->rects + drawn->count);
            const std::vector<RECT> keyed{RECT{0, 0, 200, 300}};
            EXPECT_EQ(areas, stencil ? c.stencil : keyed) << "stencil " << stencil;

            // Every pixel the draw writes lies in them: over a surface of a colour no index
            // has, whatever changed is inside.
            const int bpp = c.format.BytesPerPixel();
            const RECT area{0, 0, 640, 480};
            const POINT pos{100, 50};
            // Fill the whole surface with 0x5A bytes so that any pixel the draw writes shows up as
            // changed.
            ASSERT_TRUE(rig.dev.m_pOffscreen->FillBits(std::vector<std::uint8_t>(4, 0x5A).data(), 0, 0, 640, 480, c.format.bits));
            rig.frame.Draw(rig.dev.m_pOffscreen, &area, &pos, TRUE, stencil);
            const std::vector<std::uint8_t> bytes = rig.Offscreen();
            int written = 0;
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x) {
                    const std::uint8_t* p = bytes.data() + y * rig.pitch + x * bpp;
                    if (std::all_of(p, p + bpp, [](std::uint8_t b) { return b == 0x5A; })) continue;
                    ++written;
                    // Written pixels are mapped back to picture coordinates before checking them
                    // against the rectangles.
                    const POINT at{x - pos.x, y - pos.y};
                    EXPECT_TRUE(std::any_of(areas.begin(), areas.end(), [&](const RECT& r) { return PtInRect(&r, at); }))
                        << "stencil " << stencil << " at " << at.x << "," << at.y;
                }
            // Guards against a draw that writes nothing, which would pass the loop trivially.
            EXPECT_GT(written, 0);
        }
    }
}

// A failed conversion leaves the frame as read: same bits, table and 8-bit header. A draw of it
// writes nothing, and a later conversion can still succeed.
TEST(Conversion, AtDepthEightOrAfterAFailureTheFrameStaysAsReadAndIsNotDrawnAsConverted) {
    {
        DrawRig rig(PixelFormat::Indexed8(), GradientFrame(4, 4));
        std::uint8_t* bits = rig.frame.m_pBits;
        EXPECT_FALSE(rig.frame.ConvertForDisplay(rig.dev.m_pPrimary));
        EXPECT_EQ(rig.frame.m_pBits, bits);
        EXPECT_NE(rig.frame.m_pColors, nullptr);
        EXPECT_EQ(rig.frame.m_nBitCount, 8);
    }
    // The header, then the block cannot be had.
    for (int okAllocations : {0, 1}) {
        DrawRig rig(PixelFormat::Xrgb32(), GradientFrame(4, 4));
        std::uint8_t* bits = rig.frame.m_pBits;
        // 0 fails the first image allocation (the header). 1 lets the header through and fails the
        // block.
        rig.env.backend.faults.images.Fail(okAllocations);
        EXPECT_FALSE(rig.frame.ConvertForDisplay(rig.dev.m_pPrimary));
        EXPECT_EQ(rig.frame.m_pBits, bits);
        EXPECT_NE(rig.frame.m_pColors, nullptr);
        EXPECT_EQ(rig.frame.m_pInfo->biBitCount, 8);
        const RECT area{0, 0, 640, 480};
        const POINT pos{0, 0};
        rig.frame.Draw(rig.dev.m_pOffscreen, &area, &pos, FALSE, FALSE);
        const auto bytes = rig.Offscreen();
        // The draw of an unconverted frame leaves the zeroed surface untouched.
        EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t v) { return v == 0; }));
        // A later conversion works.
        EXPECT_TRUE(rig.frame.ConvertForDisplay(rig.dev.m_pPrimary));
    }
    {
        // A 16-bit conversion needs the surface's layout before it allocates anything.
        DrawRig rig(PixelFormat::Rgb565(), GradientFrame(4, 4));
        // Both an allocation failure and a GetSurfaceDesc failure are planned. The first call
        // stops at the surface description, so the allocation failure is still pending for the
        // second call.
        rig.env.backend.faults.images.Fail(0, 1);
        rig.env.backend.faults.display.Fail(DisplayCall::GetSurfaceDesc);
        EXPECT_FALSE(rig.frame.ConvertTo16(rig.dev.m_pPrimary));
        EXPECT_FALSE(rig.frame.ConvertTo16(rig.dev.m_pPrimary));  // the planned allocation failure was still due
        EXPECT_TRUE(rig.frame.ConvertTo16(rig.dev.m_pPrimary));
    }
}

// A bitmap like the savers make: compatible with the window's device context.
void MakeBitmap(CWnd* wnd, CBitmap& bm, int w, int h) {
    // Each pixel is 0x10203 * (x + 1) + 0x1000 * y, kept to 24 bits. Columns and rows differ: (0,
    // 0) is 0x010203, (1, 0) is 0x020406, (0, 1) is 0x011203.
    CClientDC dc(wnd);
    ASSERT_TRUE(bm.CreateCompatibleBitmap(&dc, w, h));
    PixelBuffer& px = bm.Pixels();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px.SetPixel(x, y, static_cast<std::uint32_t>(0x10203 * (x + 1) + 0x1000 * y) & 0xFFFFFF);
}

// The bitmap's rows, top row first, as they were before a capture that may take them.
std::vector<std::vector<std::uint8_t>> RowsOf(CBitmap& bm, int bytes) {
    std::vector<std::vector<std::uint8_t>> rows;
    // Copies only `bytes` per row, so row padding is left out of comparisons.
    for (int y = 0; y < bm.Pixels().Height(); ++y) rows.emplace_back(bm.Pixels().Row(y), bm.Pixels().Row(y) + bytes);
    return rows;
}

// Draws `area` of the background at the origin and checks the screen against the rows it was captured from.
void ExpectDrawnBack(EngineEnv& env, CDDrawDevice& dev, CBackgroundImage& bg, const RECT& area,
                     const std::vector<std::vector<std::uint8_t>>& rows, int bpp) {
    const POINT origin{0, 0};
    // Drawn at the origin so that screen row y matches rows[y]; the screen must share the bitmap's
    // format.
    bg.Draw(dev.m_pOffscreen, &area, &origin, FALSE, FALSE);
    dev.Present(&env.window, nullptr, nullptr);
    const PixelBuffer& screen = ThePlatform().Screen();
    for (int y = area.top; y < area.bottom; ++y)
        EXPECT_EQ(std::memcmp(screen.Row(y) + area.left * bpp, rows[y].data() + area.left * bpp,
                              static_cast<std::size_t>((area.right - area.left) * bpp)),
                  0)
            << "row " << y;
}

// A capture stores rows bottom-up at the image's 4-byte row size. Take adopts the bitmap's memory
// only when its 2-byte-padded rows already match that size; otherwise the bitmap stays.
TEST(Capture, TheBitmapRowsAreStoredBottomUpAtTheImageRowSizeAndDrawBackExactly) {
    struct Case {
        PixelFormat format;
        int width;
        int height = 2;
    } cases[] = {{PixelFormat::Xrgb32(), 5},  {PixelFormat::Bgr24(), 3}, {PixelFormat::Bgr24(), 7},
                 {PixelFormat::Bgr24(), 8},   {PixelFormat::Rgb565(), 3}, {PixelFormat::Rgb555(), 6},
                 {PixelFormat::Xrgb32(), 4, 3}, {PixelFormat::Bgr24(), 4, 5}};  // odd heights: a middle row
    for (const Case& c : cases) {
        for (const CaptureBits use : {CaptureBits::Copy, CaptureBits::Take}) {
            SCOPED_TRACE(::testing::Message() << c.format.bits << " bits, width " << c.width << ", height " << c.height
                                              << (use == CaptureBits::Take ? ", taken" : ", copied"));
            EngineEnv env(Screen(c.format, c.width, c.height));
            CDDrawDevice dev;
            ASSERT_TRUE(dev.Create(&env.window, c.width, c.height));
            CBitmap bm;
            MakeBitmap(&env.window, bm, c.width, c.height);
            const int bpp = c.format.bits / 8;
            const auto rows = RowsOf(bm, c.width * bpp);
            CBackgroundImage bg;
            ASSERT_TRUE(bg.Capture(&bm, dev.m_nBitsPixel, nullptr, use));
            EXPECT_EQ(bg.m_pInfo->biWidth, c.width);
            EXPECT_EQ(bg.m_pInfo->biBitCount, c.format.bits);
            EXPECT_EQ(bg.m_pColors, nullptr);
            // Taken only where the bitmap's rows are the image's (a 16-bit bitmap's rows are padded
            // to 2 bytes, a 24-bit one's too; the image's to 4); a copy leaves the bitmap alone.
            const bool sameRows = bg.GetRowBytes() == (c.width * bpp + 1) / 2 * 2;
            EXPECT_EQ(bm.Exists(), use == CaptureBits::Copy || !sameRows);
            // The image holds one full row per bitmap row.
            EXPECT_EQ(bg.HeldBytes(), static_cast<std::size_t>(bg.GetRowBytes()) * c.height);
            // The bitmap's top row lies last in memory.
            for (int y = 0; y < c.height; ++y)
                EXPECT_EQ(std::memcmp(bg.m_pBits + (c.height - 1 - y) * bg.GetRowBytes(), rows[y].data(), c.width * bpp), 0) << y;
            ExpectDrawnBack(env, dev, bg, RECT{0, 0, c.width, c.height}, rows, bpp);
        }
    }
}

// When every row is the same, the capture keeps a single row, and every y maps to it. One changed
// pixel in the last row makes it keep them all.
TEST(Capture, ABitmapOfIdenticalRowsKeepsOneRowAndDrawsEveryRowFromIt) {
    struct Case {
        PixelFormat format;
        int width, height;
        bool lastRowDiffers;  // then every row is kept
    } cases[] = {{PixelFormat::Xrgb32(), 9, 7, false}, {PixelFormat::Bgr24(), 7, 5, false},
                 {PixelFormat::Rgb565(), 5, 4, false}, {PixelFormat::Xrgb32(), 9, 7, true},
                 {PixelFormat::Bgr24(), 7, 5, true}};
    for (const Case& c : cases) {
        for (const CaptureBits use : {CaptureBits::Copy, CaptureBits::Take}) {
            SCOPED_TRACE(::testing::Message() << c.format.bits << " bits " << c.width << " x " << c.height
                                              << (c.lastRowDiffers ? ", last row differs" : "")
                                              << (use == CaptureBits::Take ? ", taken" : ", copied"));
            EngineEnv env(Screen(c.format, c.width, c.height));
            CDDrawDevice dev;
            ASSERT_TRUE(dev.Create(&env.window, c.width, c.height));
            CBitmap bm;
            MakeBitmap(&env.window, bm, c.width, c.height);
            PixelBuffer& px = bm.Pixels();
            // Columns of different colours, the same in every row.
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) px.SetPixel(x, y, px.GetPixel(x, 0));
            // The last row's last pixel gets column 0's colour with its low bit flipped, which
            // differs from its own column.
            if (c.lastRowDiffers) px.SetPixel(c.width - 1, c.height - 1, px.GetPixel(0, 0) ^ 1);
            const int bpp = c.format.bits / 8;
            const auto rows = RowsOf(bm, c.width * bpp);
            CBackgroundImage bg;
            ASSERT_TRUE(bg.Capture(&bm, dev.m_nBitsPixel, nullptr, use));
            const std::size_t rowBytes = static_cast<std::size_t>(bg.GetRowBytes());
            EXPECT_EQ(bg.HeldBytes(), c.lastRowDiffers ? rowBytes * c.height : rowBytes);
            // One row kept: the bitmap is neither taken nor turned.
            if (!c.lastRowDiffers) {
                // A single-row capture copies that row, even under Take, and does not reorder the
                // bitmap.
                ASSERT_TRUE(bm.Exists());
                EXPECT_EQ(RowsOf(bm, c.width * bpp), rows);
            }
            // Every pixel's address reads that pixel's value.
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x)
                    EXPECT_EQ(std::memcmp(bg.GetPixelAddress(x, y), rows[y].data() + x * bpp, bpp), 0) << x << "," << y;
            // Whole and in parts (the draw starts at a row other than the first).
            ExpectDrawnBack(env, dev, bg, RECT{0, 0, c.width, c.height}, rows, bpp);
            // Starts drawing at row 1, so the single-row image must serve a row other than the
            // first.
            ExpectDrawnBack(env, dev, bg, RECT{2, 1, c.width - 1, c.height - 1}, rows, bpp);
        }
    }
}

// A screen-sized bitmap of one colour is only read: its memory (here made read-only, so a write
// would crash) is never written by the capture, which keeps the row the whole capture keeps,
// converted where the bitmap's 16-bit channels are not the display's.
TEST(Capture, ABitmapOfOneColourIsOnlyReadAndKeepsTheRowAWholeCaptureKeeps) {
    // A layout of 5-5-5 channels, blue, green, red, for a 5-6-5 bitmap.
    const RGBLAYOUT rgb555{{0x1F, 0x1F, 0x1F, 0}, {3, 3, 3, 0}, {0, 5, 10, 0}};
    const struct {
        PixelFormat format;
        std::uint32_t colour;
        const RGBLAYOUT* layout;
    } cases[] = {{PixelFormat::Xrgb32(), 0, nullptr},           {PixelFormat::Xrgb32(), 0x00408080, nullptr},
                 {PixelFormat::Bgr24(), 0x00408080, nullptr},   {PixelFormat::Rgb565(), 0x07E0, nullptr},
                 {PixelFormat::Rgb565(), 0xF81F, &rgb555}};
    constexpr int kScreenWidth = 1920, kScreenHeight = 1080;
    // mprotect works on whole pages, so the protected range is rounded inward to page boundaries.
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.format.bits << " bits, colour " << std::hex << c.colour
                                          << (c.layout ? ", converted" : ""));
        EngineEnv env(Screen(c.format, kScreenWidth, kScreenHeight));
        CDDrawDevice dev;
        ASSERT_TRUE(dev.Create(&env.window, kScreenWidth, kScreenHeight));
        CClientDC dc(&env.window);
        CBitmap whole, same;
        ASSERT_TRUE(whole.CreateCompatibleBitmap(&dc, kScreenWidth, kScreenHeight));
        ASSERT_TRUE(same.CreateCompatibleBitmap(&dc, kScreenWidth, kScreenHeight));
        // The zero case keeps the bitmap as created.
        if (c.colour != 0) same.Pixels().Fill(0, 0, kScreenWidth, kScreenHeight, c.colour);
        // The same picture with one pixel of its last row changed goes the whole way.
        whole.Pixels().Fill(0, 0, kScreenWidth, kScreenHeight, c.colour);
        // Changing the last pixel forces `expected` to keep every row; its middle row then gives
        // the reference for one converted row.
        whole.Pixels().SetPixel(kScreenWidth - 1, kScreenHeight - 1, c.colour ^ 1);
        CBackgroundImage expected;
        ASSERT_TRUE(expected.Capture(&whole, c.format.bits, c.layout, CaptureBits::Copy));

        std::uint8_t* bits = same.Pixels().Bits();
        const std::size_t bytes = static_cast<std::size_t>(same.Pixels().Pitch()) * kScreenHeight;
        // Rounds the pixel address up to the next page boundary.
        auto* first = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(bits) + page - 1) / page * page);
        // Whole pages from there that still lie inside the bitmap.
        const std::size_t locked = (bytes - static_cast<std::size_t>(first - bits)) / page * page;
        ASSERT_EQ(mprotect(first, locked, PROT_READ), 0);
        CBackgroundImage bg;
        // Any write into the protected rows faults, so success shows the capture only read them.
        // Protection is lifted before the asserts so a failure cannot leave it set.
        const BOOL captured = bg.Capture(&same, c.format.bits, c.layout, CaptureBits::Take);
        ASSERT_EQ(mprotect(first, locked, PROT_READ | PROT_WRITE), 0);
        ASSERT_TRUE(captured);
        // Take was asked for, but a single-row capture leaves the bitmap in place.
        EXPECT_TRUE(same.Exists());
        const std::size_t rowBytes = static_cast<std::size_t>(bg.GetRowBytes());
        EXPECT_EQ(bg.HeldBytes(), rowBytes);
        // The kept row matches the whole capture's middle row, both at y = 0 and at the last y.
        EXPECT_EQ(std::memcmp(bg.GetPixelAddress(0, 0), expected.GetPixelAddress(0, kScreenHeight / 2), rowBytes), 0);
        EXPECT_EQ(std::memcmp(bg.GetPixelAddress(0, kScreenHeight - 1), expected.GetPixelAddress(0, kScreenHeight / 2), rowBytes), 0);
    }
}

// If either image allocation fails, Take leaves the bitmap and its rows untouched, and nothing is
// held. A later success takes the 24-byte rows, and Clear releases them.
TEST(Capture, ATakenBitmapStaysWhenImageMemoryFails) {
    EngineEnv env(Screen(PixelFormat::Xrgb32(), 6, 3));
    CDDrawDevice dev;
    ASSERT_TRUE(dev.Create(&env.window, 6, 3));
    CBitmap bm;
    MakeBitmap(&env.window, bm, 6, 3);
    const auto rows = RowsOf(bm, 6 * 4);
    CBackgroundImage bg;
    // 0 fails the header allocation; 1 fails the row allocation after the header.
    for (int ok : {0, 1}) {  // the header, then the rows
        env.backend.faults.images.Fail(ok);
        EXPECT_FALSE(bg.Capture(&bm, 32, nullptr, CaptureBits::Take)) << ok;
        EXPECT_EQ(bg.m_pBits, nullptr);
        ASSERT_TRUE(bm.Exists());
        EXPECT_EQ(RowsOf(bm, 6 * 4), rows);
    }
    // Live() at 0: failed captures keep no image allocation alive.
    EXPECT_EQ(env.backend.faults.images.Live(), 0);
    ASSERT_TRUE(bg.Capture(&bm, 32, nullptr, CaptureBits::Take));
    EXPECT_FALSE(bm.Exists());
    bg.Clear();
    EXPECT_EQ(env.backend.faults.images.Live(), 0);
}

// A background of one colour is filled rather than copied: the surface ends byte for byte as the
// copy leaves it, inside the picture and the area alone.
TEST(Capture, APictureOfOneColourIsFilledWhereItWouldBeCopied) {
    // Areas inside the 32 by 24 picture, crossing it and the 40 by 30 surface, fully past it, off
    // the top-left, and empty.
    const RECT areas[] = {{3, 2, 20, 10}, {25, 20, 45, 40}, {33, 25, 40, 30}, {-5, -5, 4, 3}, {10, 10, 10, 20}};
    for (const PixelFormat format : {PixelFormat::Xrgb32(), PixelFormat::Bgr24(), PixelFormat::Rgb565()})
        for (const int variant : {0, 1, 2}) {  // one colour; one pixel of the last row other; a column other
            const bool oneColour = variant == 0;
            SCOPED_TRACE(::testing::Message() << format.bits << " bits, variant " << variant);
            EngineEnv env(Screen(format, 40, 30));
            CDDrawDevice dev;
            ASSERT_TRUE(dev.Create(&env.window, 40, 30));
            CBitmap bm;
            MakeBitmap(&env.window, bm, 32, 24);
            bm.Pixels().Fill(0, 0, 32, 24, bm.Pixels().MapRgb(Rgb{192, 160, 128}));
            if (variant == 1) bm.Pixels().SetPixel(31, 23, bm.Pixels().MapRgb(Rgb{1, 2, 3}));
            if (variant == 2) bm.Pixels().Fill(5, 0, 6, 24, bm.Pixels().MapRgb(Rgb{1, 2, 3}));
            CBackgroundImage bg;
            // Called without the layout and bits-use arguments.
            ASSERT_TRUE(bg.Capture(&bm, dev.m_nBitsPixel));
            // Only the single-colour picture reports itself solid. One other pixel in the last row
            // or one other column is enough to clear it.
            EXPECT_EQ(bg.IsSolid(), oneColour);

            // The offscreen surface's bytes after a draw over noise.
            auto drawn = [&](bool filled, const RECT& area) {
                DDSURFACEDESC d{};
                d.dwSize = kSurfaceDescSize;
                EXPECT_EQ(dev.m_pOffscreen->m_pSurface->Lock(nullptr, &d, 0, nullptr), DD_OK);
                auto* bits = static_cast<std::uint8_t*>(d.lpSurface);
                const std::size_t size = static_cast<std::size_t>(d.lPitch) * 30;
                std::mt19937 rng(9);
                for (std::size_t i = 0; i < size; ++i) bits[i] = static_cast<std::uint8_t>(rng());
                dev.m_pOffscreen->m_pSurface->Unlock(nullptr);
                const POINT origin{0, 0};
                if (filled)
                    bg.DrawArea(dev.m_pOffscreen, area);
                else
                    bg.Draw(dev.m_pOffscreen, &area, &origin, FALSE, FALSE);
                EXPECT_EQ(dev.m_pOffscreen->m_pSurface->Lock(nullptr, &d, 0, nullptr), DD_OK);
                std::vector<std::uint8_t> out(static_cast<std::uint8_t*>(d.lpSurface), static_cast<std::uint8_t*>(d.lpSurface) + size);
                dev.m_pOffscreen->m_pSurface->Unlock(nullptr);
                return out;
            };
            for (const RECT& area : areas) {
                SCOPED_TRACE(::testing::Message() << "area " << area.left << "," << area.top << " to " << area.right << ","
                                                  << area.bottom);
                // Filling must leave exactly the bytes a copy leaves, and nothing outside the
                // picture and area may change.
                EXPECT_EQ(drawn(true, area), drawn(false, area));
            }
        }
}

// An 8-bit display depth is refused outright, though the depth is still recorded. A depth other
// than the bitmap's 16 is refused too. A failed allocation at the right depth also fails without
// holding anything, and then the same capture succeeds.
TEST(Capture, RefusedAtDepthEightAndForABitmapOfAnotherDepth) {
    {
        EngineEnv env(Screen(PixelFormat::Indexed8(), 8, 2));
        CBitmap bm;
        MakeBitmap(&env.window, bm, 8, 2);
        CBackgroundImage bg;
        EXPECT_FALSE(bg.Capture(&bm, 8));
        EXPECT_EQ(bg.m_nBitCount, 8);
        EXPECT_EQ(bg.m_pBits, nullptr);
    }
    {
        EngineEnv env(Screen(PixelFormat::Rgb565(), 8, 2));
        CBitmap bm;
        MakeBitmap(&env.window, bm, 8, 2);
        CBackgroundImage bg;
        EXPECT_FALSE(bg.Capture(&bm, 32));
        EXPECT_EQ(bg.m_pBits, nullptr);
        // Lets the first image allocation through and fails the next one.
        env.backend.faults.images.Fail(1);
        EXPECT_FALSE(bg.Capture(&bm, 16));
        EXPECT_EQ(bg.m_pBits, nullptr);
        EXPECT_TRUE(bg.Capture(&bm, 16));
    }
}

}  // namespace
}  // namespace lumi
