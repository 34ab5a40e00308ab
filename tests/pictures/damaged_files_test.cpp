// Damaged pictures made from real ones: header fields, colour counts, compressions and lengths
// changed at random (a fixed seed, so every run sees the same files). Whatever the damage, a
// load ends in a picture, a message, or the JPEG library's fatal end, and painting stays inside
// its destination (the sanitizer build checks that nothing outside the block is read).
#include <gtest/gtest.h>

#include <random>

#include "picture_fixtures.h"
#include "pictures/sdib.h"

namespace lumi::test {
namespace {

// Loads and paints one file at 48, 40 on a 200 x 150 screen; the pixels outside the picture's
// own rectangle must stay as they were.
void LoadDamaged(const std::string& path, PixelFormat format) {
    HeadlessBackend b({200, 150, format});
    bool loaded = false;
    int outside = 0;
    const int code = b.RunProgram([&] {
        SDib dib(ScreenDisplay());
        loaded = dib.Load(path) == TRUE;
        if (loaded) {
            CDC dc;
            dc.CreateCompatibleDC(nullptr);
            CBitmap bm;
            bm.CreateCompatibleBitmap(&dc, 200, 150);
            dc.SelectObject(&bm);
            const std::uint32_t sentinel = bm.Pixels().MapRgb(Rgb{1, 2, 3});
            bm.Pixels().Fill(0, 0, 200, 150, sentinel);
            const POINT at{48, 40};
            dib.Paint(&dc, &at);
            const std::int64_t w = DibGetWidth(dib.Dib().Data()), h = DibGetHeight(dib.Dib().Data());
            for (int y = 0; y < 150; ++y)
                for (int x = 0; x < 200; ++x) {
                    const bool inside = x >= 48 && y >= 40 && x < 48 + w && y < 40 + h;
                    if (!inside && bm.Pixels().GetPixel(x, y) != sentinel) ++outside;
                }
        }
        return 0;
    });
    EXPECT_EQ(outside, 0);
    if (b.ProcessExitCode()) {
        // Only the JPEG library ends the process, with code 0 after its message.
        EXPECT_EQ(code, 0);
        ASSERT_FALSE(b.Messages().empty());
        EXPECT_EQ(b.Messages().back().caption, "ERR");
    } else if (!loaded) {
        EXPECT_FALSE(b.Messages().empty());
    }
}

struct Damage {
    std::mt19937 random{20240601};
    std::uint32_t Pick(std::uint32_t n) { return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(random); }

    // Header fields of a BMP replaced by values loaders trip over.
    Bytes Bmp(Bytes file) {
        static const std::uint32_t values[] = {0, 1, 2, 3, 4, 8, 12, 16, 24, 32, 40, 64, 108, 124, 255, 256,
                                               0x7FFF, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
        static const std::size_t fields[] = {14, 18, 22, 26, 28, 30, 34, 46, 50, 54, 58, 62};
        const int changes = 1 + static_cast<int>(Pick(3));
        for (int i = 0; i < changes; ++i) {
            const std::size_t at = fields[Pick(std::size(fields))];
            const std::uint32_t v = values[Pick(std::size(values))];
            const bool narrow = at == 26 || at == 28;  // planes, bit count: 16-bit fields
            for (std::size_t k = 0; k < (narrow ? 2u : 4u) && at + k < file.size(); ++k)
                file[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
        }
        if (Pick(3) == 0) file.resize(14 + Pick(static_cast<std::uint32_t>(file.size() - 14)));
        return file;
    }

    // Bytes of a JPEG flipped or the file cut short.
    Bytes Jpeg(Bytes file) {
        const int changes = 1 + static_cast<int>(Pick(8));
        for (int i = 0; i < changes; ++i) file[Pick(static_cast<std::uint32_t>(file.size()))] ^= 1u << Pick(8);
        if (Pick(3) == 0) file.resize(2 + Pick(static_cast<std::uint32_t>(file.size() - 2)));
        return file;
    }
};

TEST(DamagedFiles, BmpsWithDamagedHeadersLoadOrFailButNeverReachOutside) {
    const char* sources[] = {"bmpsuite/g/pal1.bmp",    "bmpsuite/g/pal4.bmp",     "bmpsuite/g/pal8.bmp",
                             "bmpsuite/g/pal8rle.bmp", "bmpsuite/g/pal4rle.bmp",  "bmpsuite/g/rgb16-565.bmp",
                             "bmpsuite/g/rgb24.bmp",   "bmpsuite/g/rgb32bf.bmp",  "bmpsuite/g/pal8os2.bmp"};
    TempFolder folder;
    Damage damage;
    for (int i = 0; i < 240; ++i) {
        const char* source = sources[i % std::size(sources)];
        SCOPED_TRACE(std::string(source) + " #" + std::to_string(i));
        const std::string path = folder.Write("damaged.bmp", damage.Bmp(ReadFileBytes(TestDataPath(source))));
        LoadDamaged(path, i % 2 ? PixelFormat::Indexed8() : PixelFormat::Xrgb32());
    }
}

TEST(DamagedFiles, JpegsWithFlippedBitsDecodeWarnOrEndTheProcess) {
    const char* sources[] = {"jpeg/wuffs/test/data/peacock.default.jpeg",
                             "jpeg/wuffs/test/data/peacock.progressive.jpeg",
                             "jpeg/libjpeg-turbo/testimages/testimggray.jpg",
                             "jpeg/go/src/image/testdata/video-001.cmyk.jpeg"};
    TempFolder folder;
    Damage damage;
    for (int i = 0; i < 80; ++i) {
        const char* source = sources[i % std::size(sources)];
        SCOPED_TRACE(std::string(source) + " #" + std::to_string(i));
        const std::string path = folder.Write("damaged.jpg", damage.Jpeg(ReadFileBytes(TestDataPath(source))));
        LoadDamaged(path, (i / 4) % 2 ? PixelFormat::Indexed8() : PixelFormat::Xrgb32());
    }
}

}  // namespace
}  // namespace lumi::test
