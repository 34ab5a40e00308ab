// lumidrea-pack: frames to a pack and back give the same pixels (close ones when colours had to
// be reduced), the pack is what the engine reads, and frames it cannot hold are refused by name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "engine/pack_writer.h"
#include "tool_runner.h"
#include "tools/render/png_io.h"

namespace lumi::pack {
namespace {

using render::RgbaImage;
using tooltest::RunTool;
using tooltest::TempDir;

// Runs the executable named by LUMIDREA_PACK_EXE and gives back its status and outputs.
tooltest::ToolRun Pack(const std::vector<std::string>& args) { return RunTool(LUMIDREA_PACK_EXE, args); }

// A frame painted pixel by pixel: fill(x, y) gives red, green, blue, alpha.
RgbaImage Paint(int w, int h, const std::function<std::array<int, 4>(int, int)>& fill) {
    // rgba holds four bytes per pixel, row after row from the top. Each value from fill is cast to
    // a byte.
    RgbaImage im{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h * 4))};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto c = fill(x, y);
            for (int k = 0; k < 4; ++k) im.rgba[static_cast<std::size_t>((y * w + x) * 4 + k)] = static_cast<std::uint8_t>(c[k]);
        }
    return im;
}

void Save(const std::string& path, const RgbaImage& im) {
    std::string error;
    ASSERT_TRUE(render::WritePngRgba(path, im, error)) << error;
}

// A 24-bit BMP file of the picture's colours (alpha dropped).
void SaveBmp(const std::string& path, const RgbaImage& im) {
    // BMP rows are padded to a multiple of four bytes: a width of 25 gives 75 bytes, rounded up to
    // 76.
    const int row = (im.width * 3 + 3) & ~3;
    std::vector<std::uint8_t> b(54 + static_cast<std::size_t>(row * im.height), 0);
    auto le = [&](std::size_t at, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    // Little-endian header fields: file size, pixel data at offset 54, a 40-byte info header and
    // the width. Then the height, one plane and 24 bits per pixel.
    le(2, static_cast<std::uint32_t>(b.size()), 4), le(10, 54, 4), le(14, 40, 4), le(18, static_cast<std::uint32_t>(im.width), 4);
    le(22, static_cast<std::uint32_t>(im.height), 4), le(26, 1, 2), le(28, 24, 2);
    // A positive height means rows are stored bottom first, and each pixel is stored blue, green,
    // red. Hence the indices height - 1 - y and 2 - k.
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x)
            for (int k = 0; k < 3; ++k)
                b[54 + static_cast<std::size_t>((im.height - 1 - y) * row + x * 3 + k)] = im.rgba[static_cast<std::size_t>((y * im.width + x) * 4 + 2 - k)];
    ASSERT_TRUE(WriteBytes(path, b));
}

RgbaImage Load(const std::string& path) {
    RgbaImage im;
    std::string error;
    EXPECT_TRUE(render::ReadPngRgba(path, im, error)) << error;
    return im;
}

// What a frame shows: transparent pixels all alike, opaque ones by colour.
std::vector<std::uint32_t> Shown(const RgbaImage& im) {
    std::vector<std::uint32_t> out;
    // Alpha below 128 counts as transparent, and all such pixels compare equal whatever their
    // colour. The marker 0xFF000000 cannot clash with an opaque colour, whose top byte is zero.
    for (std::size_t i = 0; i < im.rgba.size(); i += 4)
        out.push_back(im.rgba[i + 3] < 128 ? 0xFF000000u : (std::uint32_t{im.rgba[i]} << 16 | im.rgba[i + 1] << 8 | im.rgba[i + 2]));
    return out;
}

// A figure of a few colours on a transparent ground.
std::array<int, 4> Figure(int x, int y, int shift) {
    // Pixels farther than 6 from (10 + shift, 8) are fully transparent. Inside, red and blue vary
    // with x and y, so the figure has several colours.
    if ((x - 10 - shift) * (x - 10 - shift) + (y - 8) * (y - 8) > 36) return {0, 0, 0, 0};
    return {(x * 40) % 256, 200, (y * 30) % 256, 255};
}

TEST(Pack, FramesRoundTripExactlyWhenTheColoursFit) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        bool bmp;
        std::function<std::array<int, 4>(int, int)> fill;
    };
    // The BMP case paints everything outside the figure pure green and names 00FF00 as the key.
    // The half-transparent case gives column 12 an alpha of 100, which Shown treats as
    // transparent.
    const Case cases[] = {
        {"PNG with alpha", {}, false, [](int x, int y) { return Figure(x, y, 0); }},
        {"half-transparent pixels", {}, false, [](int x, int y) { auto c = Figure(x, y, 1); if (x == 12) c[3] = 100; return c; }},
        {"BMP with a key colour", {"--key", "00FF00"}, true,
         [](int x, int y) { auto c = Figure(x, y, 2); return c[3] ? c : std::array<int, 4>{0, 255, 0, 255}; }},
        {"magenta among the colours", {}, false, [](int x, int y) { auto c = Figure(x, y, 0); return x == 9 && c[3] ? std::array<int, 4>{255, 0, 255, 255} : c; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::vector<std::string> args = c.options;
        // The pack file comes before the frames on the command line.
        args.push_back(dir / "out.dat");
        std::vector<RgbaImage> frames;
        for (int n = 0; n < 3; ++n) {
            // Frame n is 24 + n pixels wide and samples fill n pixels further right, so the three
            // frames differ in both size and content.
            frames.push_back(Paint(24 + n, 16, [&](int x, int y) { return c.fill(x + n, y); }));
            const std::string name = dir / ("f" + std::to_string(n) + (c.bmp ? ".bmp" : ".png"));
            if (c.bmp) SaveBmp(name, frames.back()); else Save(name, frames.back());
            args.push_back(name);
        }
        const auto built = Pack(args);
        ASSERT_EQ(built.status, 0) << built.err;
        const auto unpacked = Pack({"--unpack", dir / "out.dat", dir / "back"});
        ASSERT_EQ(unpacked.status, 0) << unpacked.err;
        for (int n = 0; n < 3; ++n) {
            RgbaImage want = frames[static_cast<std::size_t>(n)];
            if (c.bmp)  // the key colour is what is transparent
                for (std::size_t i = 0; i < want.rgba.size(); i += 4)
                    if (want.rgba[i] == 0 && want.rgba[i + 1] == 255 && want.rgba[i + 2] == 0) want.rgba[i + 3] = 0;
            // Unpacked frames are named from frame01.png upward. The name here is built with a
            // fixed 0, which fits only frames 1 to 9.
            const RgbaImage back = Load(dir / ("back/frame0" + std::to_string(n + 1) + ".png"));
            EXPECT_EQ(back.width, want.width);
            EXPECT_EQ(back.height, want.height);
            EXPECT_EQ(Shown(back), Shown(want)) << "frame " << n + 1;
        }
    }
}

TEST(Pack, ManyColoursAreReducedToOneCloseTable) {
    TempDir dir;
    // Each 64 x 64 gradient has far more colours than one table can hold, and --dither is asked
    // for.
    std::vector<std::string> args{"--dither", dir / "out.dat"};
    for (int n = 0; n < 2; ++n) {
        // At pixel (0, 0), x + y is zero, so alpha is 0 there and only that pixel is transparent.
        Save(dir / ("g" + std::to_string(n) + ".png"),
             Paint(64, 64, [n](int x, int y) { return std::array<int, 4>{x * 4, y * 4, (x + y + 40 * n) % 256, x + y ? 255 : 0}; }));
        args.push_back(dir / ("g" + std::to_string(n) + ".png"));
    }
    const auto built = Pack(args);
    ASSERT_EQ(built.status, 0) << built.err;
    // Standard output must report that the colours were reduced.
    EXPECT_NE(built.out.find("reduced"), std::string::npos) << built.out;
    ASSERT_EQ(Pack({"--unpack", dir / "out.dat", dir / "back"}).status, 0);
    for (int n = 0; n < 2; ++n) {
        const RgbaImage want = Load(dir / ("g" + std::to_string(n) + ".png"));
        const RgbaImage back = Load(dir / ("back/frame0" + std::to_string(n + 1) + ".png"));
        ASSERT_EQ(back.rgba.size(), want.rgba.size());
        double total = 0;
        int worst = 0;
        // Starting at byte 4 skips the transparent top-left pixel, whose colour is not compared.
        for (std::size_t i = 4; i < want.rgba.size(); i += 4) {
            EXPECT_EQ(back.rgba[i + 3], 255) << "pixel " << i / 4 << " of an opaque frame turned transparent";
            for (int k = 0; k < 3; ++k) {
                const int d = std::abs(back.rgba[i + k] - want.rgba[i + k]);
                worst = std::max(worst, d);
                total += d;
            }
        }
        EXPECT_EQ(back.rgba[3], 0);  // the top-left pixel is the key
        // The divisor counts every colour value, the skipped pixel's included: 64 * 64 * 3 =
        // 12288. So this is the mean per channel, which must stay below 8.
        EXPECT_LT(total / (want.rgba.size() / 4 * 3), 8.0);
        EXPECT_LE(worst, 48);
    }
}

TEST(Pack, ListTellsSizesAndColours) {
    TempDir dir;
    // Both frames share one table of 4 entries, and the listing counts colours apart from the key.
    const std::vector<RGBQUAD> table{{255, 0, 255, 0}, {10, 20, 30, 0}, {40, 50, 60, 0}, {0, 0, 0, 0}};
    PackFrame a = SolidPackFrame(5, 3, table, 1), b = SolidPackFrame(7, 2, table, 2);
    // These pixel settings are what the expected listing relies on: two colours besides the key in
    // frame a, and one in frame b.
    a.pixels[0] = b.pixels[0] = 0;
    a.pixels[4] = 3;
    ASSERT_TRUE(WriteFramePack(dir / "p.dat", {a, b}));
    const auto run = Pack({"--list", dir / "p.dat"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The listing lines are searched as one block, so their order and the singular "1 colour" both
    // matter.
    EXPECT_NE(run.out.find(": 2 frames\nframe 1: 5 x 3, 2 colours besides the key, a table of 4\n"
                           "frame 2: 7 x 2, 1 colour besides the key, a table of 4\n"),
              std::string::npos)
        << run.out;
}

TEST(Pack, RefusesWhatItCannotReadOrHold) {
    TempDir dir;
    ASSERT_TRUE(WriteText(dir / "notes.txt", "not a picture"));
    Save(dir / "ok.png", Paint(4, 4, [](int x, int y) { return Figure(x, y, 0); }));
    // The file begins with text, but not with a whole frame pack, and --list must refuse it.
    ASSERT_TRUE(WriteText(dir / "notpack.dat", "SANIMEV0 and more"));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;
    };
    // Unreadable or missing inputs give status 1, and a bad command line gives status 2. The error
    // text must name the offending file or option.
    const Case cases[] = {
        {{dir / "out.dat", dir / "ok.png", dir / "notes.txt"}, 1, dir / "notes.txt" + ": not a PNG or BMP picture"},
        {{dir / "out.dat", dir / "missing.png"}, 1, dir / "missing.png" + ": cannot be opened"},
        {{"--key", "red", dir / "out.dat", dir / "ok.png"}, 2, "--key needs a colour RRGGBB"},
        {{dir / "out.dat"}, 2, "at least one frame"},
        {{"--list", dir / "notpack.dat"}, 1, "is not a frame pack"},
        {{"--list", dir / "none.dat"}, 1, "cannot be opened"},
    };
    for (const Case& c : cases) {
        const auto run = Pack(c.args);
        EXPECT_EQ(run.status, c.status) << c.says;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace lumi::pack
