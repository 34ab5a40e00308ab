// Every BMP and JPEG file of the shared test data through SDib::Load and Paint on 32-bit and
// 8-bit screens, the way the tile saver uses a picture: each loads and draws, fails with its
// message, or ends the process through the JPEG library's fatal error. None crashes, hangs or
// reads outside its memory (the sanitizer build runs the same sweep).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

#include "picture_fixtures.h"
#include "pictures/sdib.h"
#include "platform/core/wnd.h"

namespace lumi::test {
namespace {
namespace fs = std::filesystem;

struct Outcome {
    bool loaded = false;
    std::optional<int> exitCode;
    std::vector<std::pair<std::string, std::string>> messages;  // caption, text
    int height = 0;
    int bitCount = 0;
    bool palette = false;
    int changedPixels = 0;
};

// A screen-sized window that deletes itself, as the saver windows do.
class PictureWnd : public CWnd {
public:
    void PostNcDestroy() override { delete this; }
};

Outcome LoadAndPaint(const std::string& path, PixelFormat format) {
    HeadlessBackend b({400, 300, format});
    Outcome o;
    const int code = b.RunProgram([&] {
        CWnd& wnd = *new PictureWnd;
        wnd.CreateEx(0, WndClass{}, "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, kNoWindow, 0);
        SDib dib(ScreenDisplay());
        o.loaded = dib.Load(path) == TRUE;
        if (o.loaded) {
            o.height = DibGetHeight(dib.Dib().Data());
            const std::uint8_t* header = dib.Dib().Data();
            o.bitCount = header[0] == 40 ? header[14] | (header[15] << 8) : 0;
            o.palette = dib.Palette() != nullptr;
            PixelBuffer& screen = b.Screen();
            const std::uint32_t sentinel = screen.MapRgb(Rgb{1, 2, 3});
            screen.Fill(0, 0, 400, 300, sentinel);
            dib.RealizePalette(&wnd, TRUE);
            CClientDC dc(&wnd);
            const POINT at{3, 5};
            dib.Paint(&dc, &at);
            for (int y = 0; y < 300; ++y)
                for (int x = 0; x < 400; ++x) o.changedPixels += screen.GetPixel(x, y) != sentinel;
        }
        wnd.DestroyWindow();
        return 0;
    });
    if (b.ProcessExitCode()) o.exitCode = code;
    // Every message names the file on its second line; the tables below hold the first.
    const std::string fileLine = "\n" + path;
    for (const auto& m : b.Messages()) {
        std::string text = m.text;
        if (text.size() > fileLine.size() && text.compare(text.size() - fileLine.size(), fileLine.size(), fileLine) == 0)
            text.resize(text.size() - fileLine.size());
        else
            ADD_FAILURE() << "the message does not name the file: " << m.text;
        o.messages.emplace_back(m.caption, text);
    }
    return o;
}

std::vector<std::string> AllFiles() {
    std::vector<std::string> files;
    for (const char* set : {"bmpsuite", "bmp-other", "jpeg"})
        for (const auto& e : fs::recursive_directory_iterator(TestDataPath(set)))
            if (e.is_regular_file()) files.push_back(fs::relative(e.path(), TestDataPath("")).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

using Messages = std::vector<std::pair<std::string, std::string>>;
std::pair<std::string, std::string> Err(const char* text) { return {"ERR", text}; }
std::pair<std::string, std::string> Info(const char* text) { return {"", text}; }

// The JPEG library gives up: its message (after any first warning) and the end of the process.
const std::map<std::string, Messages> kFatal = {
    {"bmpsuite/x/ba-bm.bmp", {Err("Not a JPEG file: starts with 0x42 0x41")}},
    {"jpeg/libjpeg-turbo/testimages/testorig12.jpg", {Err("Unsupported JPEG data precision 12")}},
    {"jpeg/AFL/docs/vuln_samples/libjpeg-sos-leak.jpg", {Err("Invalid component ID 3 in SOS")}},
    {"jpeg/jpeg-decoder/tests/crashtest/images/missing-frame-image-1410.jpg",
     {Err("JPEG datastream contains no image")}},
    {"jpeg/jpeg-decoder/tests/crashtest/images/missing-sof.jpg",
     {Err("Premature end of JPEG file"), Err("JPEG datastream contains no image")}},
    {"jpeg/jpeg-decoder/tests/crashtest/images/missing-sos.jpg",
     {Err("Invalid JPEG file structure: missing SOS marker")}},
    {"jpeg/jpeg-decoder/tests/crashtest/images/null_height.jpg", {Err("Empty JPEG image (DNL not supported)")}},
    {"jpeg/jpeg-decoder/tests/crashtest/images/invalid-dimensions.jpg", {Err("Empty JPEG image (DNL not supported)")}},
    {"jpeg/jpeg-decoder/tests/crashtest/images/max_size.jpg", {Err("Maximum supported image dimension is 65500 pixels")}},
    {"jpeg/jpeg-decoder/tests/crashtest/images/derive-huffman-codes-overflow.jpg",
     {Err("Corrupt JPEG data: 1 extraneous bytes before marker 0xc0"), Err("Bogus Huffman table definition")}},
};

// Damaged but decodable: the first warning is shown, the picture is still made.
const std::map<std::string, const char*> kWarning = {
    {"jpeg/wuffs/test/data/peacock.default.truncated.jpeg", "Premature end of JPEG file"},
    {"jpeg/wuffs/test/data/peacock.progressive.truncated.jpeg", "Premature end of JPEG file"},
    {"jpeg/AFL/docs/vuln_samples/libjpeg-turbo-dht-leak.jpg", "Corrupt JPEG data: bad Huffman code"},
    {"jpeg/AFL/docs/vuln_samples/firefox-chrome-leak.jpg", "Corrupt JPEG data: 14 extraneous bytes before marker 0xdb"},
    {"jpeg/AFL/docs/vuln_samples/msie-dht-leak.jpg", "Corrupt JPEG data: 96 extraneous bytes before marker 0xc0"},
    {"jpeg/AFL/docs/vuln_samples/photoshop-mem-leak.jpg", "Corrupt JPEG data: bad Huffman code"},
    {"jpeg/jpeg-decoder/tests/crashtest/images/dc-predictor-overflow.jpg",
     "Corrupt JPEG data: premature end of data segment"},
};

// BMPs that load without a picture, with the loader's messages.
const std::map<std::string, Messages> kRefused = {
    // Negative height or width.
    {"bmpsuite/g/pal8topdown.bmp", {Info("DIB が大きすぎます。"), Info("DIB を読み込めません。")}},
    {"bmpsuite/b/rletopdown.bmp", {Info("DIB が大きすぎます。"), Info("DIB を読み込めません。")}},
    {"bmpsuite/b/badwidth.bmp", {Info("DIB が大きすぎます。"), Info("DIB を読み込めません。")}},
    // A colour table of 0x1234 entries: longer than the file.
    {"bmpsuite/b/badpalettesize.bmp", {Info("DIB を読み込めません。")}},
};

// BMPs that load but whose rows GDI would not draw: layouts it refuses (2 and 64 bits, alpha bit
// fields, a bit count of 30000) or rows far beyond the file (3000000 x 2000000). Headers of other
// sizes than 40 are read as 12-byte core headers and give a height of 0: nothing to draw either.
const char* const kDrawsNothing[] = {
    "bmpsuite/q/pal2.bmp",      "bmpsuite/q/pal2color.bmp",    "bmpsuite/q/rgba64.bmp",
    "bmpsuite/q/rgba32abf.bmp", "bmpsuite/b/badbitcount.bmp", "bmpsuite/b/reallybig.bmp",
};

bool IsJpeg(const std::string& file) {
    const Bytes b = ReadFileBytes(TestDataPath(file));
    return b.size() < 2 || b[0] != 'B' || b[1] != 'M';
}

TEST(TestDataSweep, EveryFileLoadsAndDrawsOrFailsAsItsRulesSay) {
    const std::vector<std::string> files = AllFiles();
    ASSERT_EQ(files.size(), 89u + 36u + 5u);
    for (const std::string& file : files) {
        for (PixelFormat format : {PixelFormat::Xrgb32(), PixelFormat::Indexed8()}) {
            SCOPED_TRACE(file + " at " + std::to_string(format.bits) + " bits");
            const Outcome o = LoadAndPaint(TestDataPath(file), format);
            if (auto f = kFatal.find(file); f != kFatal.end()) {
                EXPECT_EQ(o.exitCode, 0);
                EXPECT_EQ(o.messages, f->second);
                continue;
            }
            EXPECT_FALSE(o.exitCode.has_value());
            if (auto r = kRefused.find(file); r != kRefused.end()) {
                EXPECT_FALSE(o.loaded);
                EXPECT_EQ(o.messages, r->second);
                continue;
            }
            ASSERT_TRUE(o.loaded);
            if (auto w = kWarning.find(file); w != kWarning.end())
                EXPECT_EQ(o.messages, Messages{Err(w->second)});
            else
                EXPECT_EQ(o.messages, Messages{});
            if (IsJpeg(file)) {
                // 24 bits on the deep screen; 256 colours and a palette on the 8-bit one.
                EXPECT_EQ(o.bitCount, format.bits == 8 ? 8 : 24);
                EXPECT_EQ(o.palette, format.bits == 8);
            }
            const bool drawsNothing = o.height == 0 || std::find(std::begin(kDrawsNothing), std::end(kDrawsNothing),
                                                                 file) != std::end(kDrawsNothing);
            if (drawsNothing)
                EXPECT_EQ(o.changedPixels, 0);
            else
                EXPECT_GT(o.changedPixels, 0);
        }
    }
}

// The picture as drawn at 32 bits, rows top first; empty when it does not load.
std::vector<Rgb> Render(const std::string& file, int* width = nullptr) {
    HeadlessBackend b({640, 480, PixelFormat::Xrgb32()});
    b.Install();
    SDib dib(ScreenDisplay());
    std::vector<Rgb> out;
    if (!dib.Load(TestDataPath(file))) return out;
    const int w = DibGetWidth(dib.Dib().Data());
    const int h = DibGetHeight(dib.Dib().Data());
    if (width) *width = w;
    MemoryTarget t(w, h);
    dib.Paint(&t.Dc());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.push_back(t.At(x, y));
    return out;
}

TEST(TestDataSweep, OnePictureInDifferentLayoutsDrawsTheSame) {
    // BMP Suite stores one picture in many ways; those that hold the same colours must draw alike.
    const std::vector<std::vector<const char*>> groups = {
        {"bmpsuite/g/pal8.bmp", "bmpsuite/g/pal8-0.bmp", "bmpsuite/g/pal8rle.bmp", "bmpsuite/g/pal8os2.bmp",
         "bmpsuite/q/pal8os2-hs.bmp", "bmpsuite/q/pal8os2-sz.bmp", "bmpsuite/q/pal8os2v2-40sz.bmp",
         "bmpsuite/q/pal8oversizepal.bmp"},
        {"bmpsuite/g/pal4.bmp", "bmpsuite/g/pal4rle.bmp"},
        {"bmpsuite/g/pal1.bmp", "bmpsuite/g/pal1wb.bmp"},
        {"bmpsuite/g/rgb24.bmp", "bmpsuite/g/rgb24pal.bmp", "bmpsuite/g/rgb32.bmp", "bmpsuite/q/rgb32fakealpha.bmp"},
        {"bmpsuite/g/rgb16.bmp", "bmpsuite/q/rgb16faketrns.bmp"},
    };
    for (const auto& group : groups) {
        const std::vector<Rgb> first = Render(group[0]);
        ASSERT_EQ(first.size(), 127u * 64u) << group[0];
        for (std::size_t i = 1; i < group.size(); ++i) EXPECT_TRUE(Render(group[i]) == first) << group[i];
    }
    // 5 bits a channel against 8: close everywhere.
    const std::vector<Rgb> deep = Render("bmpsuite/g/rgb24.bmp");
    const std::vector<Rgb> rgb16 = Render("bmpsuite/g/rgb16.bmp");
    ASSERT_EQ(deep.size(), rgb16.size());
    for (std::size_t i = 0; i < deep.size(); ++i) {
        ASSERT_LE(std::abs(deep[i].r - rgb16[i].r), 8) << i;
        ASSERT_LE(std::abs(deep[i].g - rgb16[i].g), 8) << i;
        ASSERT_LE(std::abs(deep[i].b - rgb16[i].b), 8) << i;
    }
}

TEST(TestDataSweep, RowsAreTakenRightAfterTheColourTableNotFromTheFileOffset) {
    // A 32-bit file with its 12 bytes of masks behind the header: the rows begin 12 bytes (three
    // pixels) early, so every pixel shows the one three places to its left.
    int width = 0;
    const std::vector<Rgb> plain = Render("bmpsuite/g/rgb32.bmp", &width);
    const std::vector<Rgb> masked = Render("bmpsuite/g/rgb32bfdef.bmp");
    ASSERT_EQ(plain.size(), 127u * 64u);
    ASSERT_EQ(masked.size(), plain.size());
    for (std::size_t y = 0; y < plain.size() / width; ++y)
        for (int x = 3; x < width; ++x) ASSERT_EQ(masked[y * width + x], plain[y * width + x - 3]) << x << "," << y;
}

}  // namespace
}  // namespace lumi::test
