// The JPEG reader: the two DIB layouts, the bytes the library's decode gives, the 256-colour
// road against the library's own tool, grey and CMYK pictures, and the library's messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

#include "picture_fixtures.h"
#include "pictures/jpeg_reader.h"
#include "pictures/sdib.h"
#include "platform/core/app.h"
#include "platform/core/wnd.h"

// After our headers: the library defines TRUE and FALSE as macros.
#include <jpeglib.h>

namespace lumi::test {
namespace {

// Loads JPEG files into packed DIB blocks through CJpegReader and SDib; the installed backend's
// screen depth picks the path, 8 bits giving a 256-entry colour table and deeper screens a 24-bit
// block. Results are compared with the library's own decode (DecodeWithLibrary), with its tool's
// BMP output, or with painted 32-bit MemoryTargets. U32 reads a little-endian 32-bit field. Screen
// installs a backend for a scope; Program also creates a main window that owns the message boxes.
// The last tests check the recorded boxes for an oversized picture, a fatal error that ends the
// process with code 0, one warning per picture, and a box that throws.
std::uint32_t U32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24); }

// Installs a 64 x 64 backend of the given format for as long as the object lives.
struct Screen {
    explicit Screen(PixelFormat format) : backend({64, 64, format}) { backend.Install(); }
    HeadlessBackend backend;
};

// ScreenDisplay() takes its depth from whichever backend is installed at the time of the call.
HDIB ReadJpeg(const std::string& path) {
    CJpegReader reader(ScreenDisplay());
    return reader.Read(path);
}

TEST(JpegReader, TheDisplayDepthChoosesTheRoad) {
    const std::pair<PixelFormat, bool> depths[] = {{PixelFormat::Indexed8(), false},
                                                   {PixelFormat::Rgb565(), true},
                                                   {PixelFormat::Bgr24(), true},
                                                   {PixelFormat::Xrgb32(), true}};
    // Only the 8-bit screen takes the palette path; 16, 24 and 32 bits all count as true colour.
    for (const auto& [format, trueColour] : depths) {
        EXPECT_EQ(CJpegReader(PictureDisplay{format.bits, kNoWindow}).IsTrueColor(), trueColour ? TRUE : FALSE)
            << format.bits;
    }
}

TEST(JpegReader, BlocksHaveTheLayoutOfTheirRoad) {
    TempFolder folder;
    const std::string path = folder.Write("tile.jpg", EncodeJpeg(160, 120, JCS_RGB, GradientRgb(160, 120)));
    struct Road {
        PixelFormat format;
        std::uint16_t bitCount;
        std::size_t stride, rowsAt;
    };
    // At 24 bits a 160-pixel row takes 480 bytes, already a multiple of 4, with rows right after
    // the 40-byte header. At 8 bits it takes 160 bytes, after 40 + 1024 table bytes. The 24-bit
    // block is therefore 40 + 480 * 120 = 57,640 bytes.
    for (const Road& r : {Road{PixelFormat::Xrgb32(), 24, 480, 40}, Road{PixelFormat::Indexed8(), 8, 160, 1064}}) {
        SCOPED_TRACE(r.bitCount);
        Screen s(r.format);
        const HDIB dib = ReadJpeg(path);
        ASSERT_TRUE(dib);
        const std::uint8_t* h = dib.Data();
        EXPECT_EQ(dib.Size(), r.rowsAt + r.stride * 120);
        EXPECT_EQ(U32(h), 40u);
        EXPECT_EQ(DibGetWidth(h), 160);
        EXPECT_EQ(DibGetHeight(h), 120);
        // Bytes 12-13 are the plane count and 14-15 the bit count, both little-endian.
        EXPECT_EQ(h[12] | (h[13] << 8), 1);
        EXPECT_EQ(h[14] | (h[15] << 8), r.bitCount);
        for (int at = 16; at < 40; ++at) EXPECT_EQ(h[at], 0) << at;  // compression, sizes, resolutions, colours
        EXPECT_EQ(DibGetBitsOffset(h), r.rowsAt);
        CPalette palette;
        // Only the 8-bit block carries a colour table for DibCreatePalette to read.
        EXPECT_EQ(DibCreatePalette(dib, &palette), r.bitCount == 8 ? TRUE : FALSE);
        if (r.bitCount == 8) {
            EXPECT_EQ(palette.Entries().size(), 256u);
        }
    }
}

TEST(JpegReader, TrueColourRowsHoldTheLibrarysPixelsBlueFirstBottomUpWithZeroFill) {
    TempFolder folder;
    Screen s(PixelFormat::Xrgb32());
    const std::string files[] = {
        folder.Write("odd.jpg", EncodeJpeg(101, 37, JCS_RGB, GradientRgb(101, 37))),  // 303 bytes a line
        TestDataPath("jpeg/libjpeg-turbo/testimages/testorig.jpg"),
        TestDataPath("jpeg/libjpeg-turbo/testimages/testimgp.jpg"),
        TestDataPath("jpeg/go/src/image/testdata/video-001.rgb.jpeg"),
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const Decoded ref = DecodeWithLibrary(file, JCS_RGB);
        const HDIB dib = ReadJpeg(file);
        ASSERT_TRUE(dib);
        // Rows are padded to 4 bytes: width 101 gives 303 bytes, rounded up to 304, so one zero
        // byte follows each row.
        const std::size_t stride = (ref.width * 3 + 3) / 4 * 4;
        ASSERT_EQ(dib.Size(), 40 + stride * ref.height);
        for (int y = 0; y < ref.height; ++y) {
            // Picture row y is stored at height - 1 - y because the block keeps its rows bottom
            // first.
            const std::uint8_t* row = DibGetBits(dib.Data()) + (ref.height - 1 - y) * stride;
            const std::uint8_t* want = ref.pixels.data() + static_cast<std::size_t>(y) * ref.width * 3;
            for (int x = 0; x < ref.width; ++x) {
                // The library gives red, green, blue; the block stores blue first, so the first
                // and third channels swap.
                ASSERT_EQ(row[3 * x], want[3 * x + 2]) << x << "," << y;
                ASSERT_EQ(row[3 * x + 1], want[3 * x + 1]) << x << "," << y;
                ASSERT_EQ(row[3 * x + 2], want[3 * x]) << x << "," << y;
            }
            for (std::size_t fill = ref.width * 3; fill < stride; ++fill) ASSERT_EQ(row[fill], 0);
        }
    }
}

TEST(JpegReader, TheColourRoadMatchesTheLibrarysToolAtTwoHundredFiftySixColours) {
    // testimg.bmp is the library's tool's 256-colour decode of testorig.jpg.
    Screen s(PixelFormat::Indexed8());
    const Bytes reference = ReadFileBytes(TestDataPath("jpeg/libjpeg-turbo/testimages/testimg.bmp"));
    const HDIB dib = ReadJpeg(TestDataPath("jpeg/libjpeg-turbo/testimages/testorig.jpg"));
    ASSERT_TRUE(dib);
    // The reference block starts after the BMP's 14-byte file header, and offset 10 of the file
    // holds where its rows begin.
    const std::uint8_t* refDib = reference.data() + 14;
    ASSERT_EQ(DibGetWidth(refDib), DibGetWidth(dib.Data()));
    ASSERT_EQ(DibGetHeight(refDib), DibGetHeight(dib.Data()));
    // 228-pixel 8-bit rows are already a multiple of 4 bytes, so the rows take exactly 228 * 149
    // bytes.
    const std::size_t rowsBytes = 228u * 149u;
    const std::size_t refRowsAt = U32(reference.data() + 10);
    ASSERT_EQ(reference.size(), refRowsAt + rowsBytes);
    // The 1024-byte colour table follows the 40-byte header in both blocks.
    EXPECT_TRUE(std::equal(refDib + 40, refDib + 40 + 1024, dib.Data() + 40)) << "colour table";
    EXPECT_TRUE(std::equal(reference.begin() + refRowsAt, reference.end(), DibGetBits(dib.Data()))) << "rows";
}

// Mean difference per channel between a picture loaded on a screen of `depth`, drawn at 32
// bits, and red, green, blue pixels.
double MeanDifference(const std::string& path, PixelFormat depth, const Bytes& rgb) {
    Screen s(depth);
    SDib dib(ScreenDisplay());
    if (!dib.Load(path)) return 1e9;
    const int w = DibGetWidth(dib.Dib().Data()), h = DibGetHeight(dib.Dib().Data());
    if (rgb.size() != static_cast<std::size_t>(w) * h * 3) return 1e9;
    HeadlessBackend deep({w, h, PixelFormat::Xrgb32()});
    deep.Install();
    MemoryTarget t(w, h);
    dib.Paint(&t.Dc());
    double sum = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb c = t.At(x, y);
            const std::uint8_t* want = rgb.data() + (static_cast<std::size_t>(y) * w + x) * 3;
            sum += std::abs(c.r - want[0]) + std::abs(c.g - want[1]) + std::abs(c.b - want[2]);
        }
    return sum / (3.0 * w * h);
}

// An RGB picture stored as CMYK the way Adobe's writers store it (inverted ink, Adobe marker).
Bytes AdobeCmykFrom(const Bytes& rgb) {
    Bytes cmyk;
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        // k is the largest channel, raised to at least 1 so that black (0,0,0) divides safely and
        // becomes 0,0,0,1.
        const int k = std::max({rgb[i], rgb[i + 1], rgb[i + 2], std::uint8_t{1}});
        // Each channel is scaled by 255 / k and capped at 255: (100,50,0) gives k 100 and bytes
        // 255, 127, 0, 100.
        for (int c = 0; c < 3; ++c) cmyk.push_back(static_cast<std::uint8_t>(std::min(255, rgb[i + c] * 255 / k)));
        cmyk.push_back(static_cast<std::uint8_t>(k));
    }
    return cmyk;
}

TEST(JpegReader, CmykPicturesShowTheirColoursOnBothRoads) {
    TempFolder folder;
    const Bytes rgb = GradientRgb(64, 48);
    const std::string cmyk = folder.Write("cmyk.jpg", EncodeJpeg(64, 48, JCS_CMYK, AdobeCmykFrom(rgb), 100));
    EXPECT_LT(MeanDifference(cmyk, PixelFormat::Xrgb32(), rgb), 3.0);
    // 256 colours from the library's cube of four levels of each ink, dithered: coarse, but the
    // same picture. Taken as plain ink instead of inverted ink it would be a negative.
    EXPECT_LT(MeanDifference(cmyk, PixelFormat::Indexed8(), rgb), 40.0);
    Bytes negative = rgb;
    for (auto& v : negative) v = static_cast<std::uint8_t>(255 - v);
    // A negative reading would be close to these inverted pixels; staying above 80 on both paths
    // rules it out.
    for (PixelFormat depth : {PixelFormat::Xrgb32(), PixelFormat::Indexed8()})
        EXPECT_GT(MeanDifference(cmyk, depth, negative), 80.0);
}

TEST(JpegReader, GreyPicturesShowAsGreyOnBothRoads) {
    const std::string path = TestDataPath("jpeg/libjpeg-turbo/testimages/testimggray.jpg");
    const Decoded grey = DecodeWithLibrary(path, JCS_GRAYSCALE);
    for (PixelFormat depth : {PixelFormat::Xrgb32(), PixelFormat::Indexed8()}) {
        SCOPED_TRACE(depth.bits);
        Screen s(depth);
        SDib dib(ScreenDisplay());
        ASSERT_TRUE(dib.Load(path));
        HeadlessBackend deep({grey.width, grey.height, PixelFormat::Xrgb32()});
        deep.Install();
        MemoryTarget t(grey.width, grey.height);
        dib.Paint(&t.Dc());
        // The 24-bit road shows the library's grey as it is; 256 grey levels, dithered, stay within
        // a step or two of it.
        const int tolerance = depth.bits == 8 ? 2 : 0;
        for (int y = 0; y < grey.height; ++y)
            for (int x = 0; x < grey.width; ++x) {
                const std::uint8_t g = grey.pixels[static_cast<std::size_t>(y) * grey.width + x];
                const Rgb c = t.At(x, y);
                ASSERT_EQ(c.r, c.g);
                ASSERT_EQ(c.r, c.b);
                ASSERT_LE(std::abs(c.r - g), tolerance) << x << "," << y;
            }
    }
}

TEST(JpegReader, APictureTooLargeForABlockIsRefusedBeforeItIsDecoded) {
    // A small picture whose frame header claims 30000 x 30000 pixels: 2.7 GB at 24 bits, 900 MB
    // at 8, both past the reader's limit.
    Bytes jpeg = EncodeJpeg(8, 8, JCS_RGB, GradientRgb(8, 8));
    std::size_t sof = 0;
    while (sof + 8 < jpeg.size() && !(jpeg[sof] == 0xFF && jpeg[sof + 1] == 0xC0)) ++sof;
    ASSERT_LT(sof + 8, jpeg.size());
    for (std::size_t at : {sof + 5, sof + 7}) {
        jpeg[at] = 30000 >> 8;
        jpeg[at + 1] = 30000 & 0xFF;
    }
    TempFolder folder;
    const std::string path = folder.Write("huge.jpg", jpeg);
    for (PixelFormat depth : {PixelFormat::Xrgb32(), PixelFormat::Indexed8()}) {
        Screen s(depth);
        SDib dib(ScreenDisplay());
        EXPECT_FALSE(dib.Load(path));
        // Both paths refuse the picture with exactly one information box naming the path.
        ASSERT_EQ(s.backend.Messages().size(), 1u);
        EXPECT_EQ(s.backend.Messages()[0].text, "JPG を読み込めません。\n" + path);
        EXPECT_EQ(s.backend.Messages()[0].type, MB_OK | MB_ICONINFORMATION);
    }
}

// Deleting itself after the final non-client destroy lets the window allocated inside the program
// be freed when the process ends.
class SelfDeletingWnd : public CWnd {
public:
    void PostNcDestroy() override { delete this; }
};

// The main window of a running program, for the library's boxes to belong to.
struct Program {
    // The window is given to the application as its main window, so boxes raised during loads have
    // an owner.
    explicit Program(PixelFormat format = PixelFormat::Xrgb32()) : backend({64, 64, format}) {
        backend.Install();
        wnd.CreateEx(0, WndClass{}, "", WS_POPUP | WS_VISIBLE, 0, 0, 64, 64, kNoWindow, 0);
        app.m_pMainWnd = &wnd;
    }
    ~Program() { wnd.DestroyWindow(); }
    // The screen's depth, with the main window owning the library's messages.
    PictureDisplay Display() { return PictureDisplay{ThePlatform().Screen().Format().bits, wnd.m_hWnd}; }
    HeadlessBackend backend;
    CWinApp app;
    CWnd wnd;
};

TEST(JpegReader, AFatalErrorShowsTheLibrarysTextAndEndsTheProcessWithCodeZero) {
    TempFolder folder;
    // The five bytes "hello" are not a JPEG, so the first two bytes reported are 'h' and 'e'.
    const std::string text = folder.Write("notes.jpg", Bytes{'h', 'e', 'l', 'l', 'o'});
    for (PixelFormat depth : {PixelFormat::Xrgb32(), PixelFormat::Indexed8()}) {
        HeadlessBackend b({64, 64, depth});
        CWinApp app;
        bool returned = false;
        HWND main = kNoWindow;
        // The process ends inside dib.Load, so the lambda never returns 5; the exit code of 0
        // comes from the error path.
        const int code = b.RunProgram([&] {
            app.m_pMainWnd = new SelfDeletingWnd;  // the process's end takes it
            app.m_pMainWnd->CreateEx(0, WndClass{}, "", WS_POPUP | WS_VISIBLE, 0, 0, 64, 64, kNoWindow, 0);
            main = app.m_pMainWnd->m_hWnd;
            SDib dib(PictureDisplay{depth.bits, main});
            dib.Load(text);
            returned = true;
            return 5;
        });
        EXPECT_FALSE(returned);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(b.ProcessExitCode(), 0);
        ASSERT_EQ(b.Messages().size(), 1u);
        const auto& box = b.Messages()[0];
        EXPECT_EQ(box.text, "Not a JPEG file: starts with 0x68 0x65\n" + text);
        EXPECT_EQ(box.caption, "ERR");
        EXPECT_EQ(box.type, MB_OK);
        // The box belongs to the main window passed in PictureDisplay.
        EXPECT_EQ(box.owner, main);
    }
}

// The limit of one warning applies per picture: a second load shows its own first warning again.
TEST(JpegReader, OnlyTheFirstWarningOfAPictureIsShown) {
    Program p;
    SDib dib(p.Display());
    // Three hundred warnings in this one.
    ASSERT_TRUE(dib.Load(TestDataPath("jpeg/AFL/docs/vuln_samples/firefox-chrome-leak.jpg")));
    ASSERT_EQ(p.backend.Messages().size(), 1u);
    EXPECT_EQ(p.backend.Messages()[0].caption, "ERR");
    EXPECT_EQ(p.backend.Messages()[0].owner, p.wnd.m_hWnd);
    // The next picture shows its own first warning.
    const std::string truncated = TestDataPath("jpeg/wuffs/test/data/peacock.default.truncated.jpeg");
    ASSERT_TRUE(dib.Load(truncated));
    ASSERT_EQ(p.backend.Messages().size(), 2u);
    EXPECT_EQ(p.backend.Messages()[1].text, "Premature end of JPEG file\n" + truncated);
}

// A box that throws passes the exception out of Load and leaves no block; once the handler is
// cleared, the same SDib loads another picture.
TEST(JpegReader, AFailureWhileShowingAWarningLeavesTheDecodeCleanly) {
    Program p;
    p.backend.answerMessage = [](const HeadlessBackend::MessageRecord&) -> int { throw std::runtime_error("box"); };
    SDib dib(ScreenDisplay());
    EXPECT_THROW(dib.Load(TestDataPath("jpeg/wuffs/test/data/peacock.default.truncated.jpeg")), std::runtime_error);
    EXPECT_FALSE(dib.Dib());
    p.backend.answerMessage = nullptr;
    EXPECT_TRUE(dib.Load(TestDataPath("jpeg/wuffs/test/data/peacock.default.jpeg")));
}

}  // namespace
}  // namespace lumi::test
