// lumidrea-tiles: a photo of any aspect ratio becomes the tile saver's seventeen pictures, at
// their sizes, cropped or fitted around the centre, the tiles the pieces of the whole, and the
// tile saver lays them without a message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/pack_writer.h"
#include "tool_runner.h"
#include "tools/demo_data/jpeg_encode.h"
#include "tools/render/png_io.h"
#include "tools/tiles/photo.h"

namespace lumi::tiles {
namespace {

using render::RgbImage;
using tooltest::RunTool;
using tooltest::TempDir;

constexpr std::uint8_t kBands[3][3] = {{220, 30, 30}, {30, 200, 40}, {40, 50, 210}};

// Three bands of colour: side by side when wide, one above the other when tall.
RgbImage Bands(int w, int h) {
    RgbImage im{w, h, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int band = w >= h ? x * 3 / w : y * 3 / h;
            im.rgb.insert(im.rgb.end(), kBands[band], kBands[band] + 3);
        }
    return im;
}

RgbImage Read(const std::string& path) {
    RgbImage im;
    std::string error;
    EXPECT_TRUE(ReadPhoto(path, im, error)) << error;
    return im;
}

int Distance(const RgbImage& im, int x, int y, const std::uint8_t* want) {
    const std::uint8_t* p = &im.rgb[(static_cast<std::size_t>(y) * im.width + x) * 3];
    return std::abs(p[0] - want[0]) + std::abs(p[1] - want[1]) + std::abs(p[2] - want[2]);
}

TEST(Tiles, PhotosOfOtherShapesAreCroppedOrFittedAroundTheCentre) {
    const std::uint8_t black[3] = {0, 0, 0};
    struct Probe {
        int x, y;
        const std::uint8_t* colour;
    };
    struct Case {
        const char* what;
        int w, h;
        bool jpeg;
        std::vector<std::string> options;
        std::vector<Probe> probes;
    };
    // 800 x 300 cropped to its middle 400 x 300: the outer bands keep a sixth of the width each.
    // 300 x 500 cropped to its middle 300 x 225: red and blue keep some 60 rows at the top and
    // the bottom. Fitted: 288 x 480 in the middle, black bars at the sides.
    const Case cases[] = {
        {"wide PNG cropped", 800, 300, false, {}, {{40, 240, kBands[0]}, {320, 240, kBands[1]}, {600, 240, kBands[2]}}},
        {"wide PNG fitted", 800, 300, false, {"--fit"}, {{320, 60, black}, {100, 240, kBands[0]}, {540, 240, kBands[2]}, {320, 420, black}}},
        {"tall JPEG cropped", 300, 500, true, {"--quality", "95"}, {{320, 20, kBands[0]}, {320, 240, kBands[1]}, {320, 460, kBands[2]}}},
        {"tall JPEG fitted", 300, 500, true, {"--fit"}, {{100, 240, black}, {320, 50, kBands[0]}, {320, 430, kBands[2]}, {600, 240, black}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const RgbImage photo = Bands(c.w, c.h);
        const std::string photoPath = dir / (c.jpeg ? "photo.jpg" : "photo.png");
        std::string error;
        if (c.jpeg)
            ASSERT_TRUE(WriteBytes(photoPath, demo::EncodeJpeg(photo.rgb, c.w, c.h, 95)));
        else
            ASSERT_TRUE(render::WritePng(photoPath, photo, error)) << error;
        std::vector<std::string> args = c.options;
        args.push_back(photoPath);
        args.push_back(dir / "dat");
        std::filesystem::create_directory(dir / "dat");
        const auto run = RunTool(LUMIDREA_TILES_EXE, args);
        ASSERT_EQ(run.status, 0) << run.err;

        const RgbImage whole = Read(dir / "dat/REVIEW.JPG");
        ASSERT_EQ(whole.width, 640);
        ASSERT_EQ(whole.height, 480);
        for (const Probe& p : c.probes) EXPECT_LT(Distance(whole, p.x, p.y, p.colour), 30) << "at " << p.x << "," << p.y;
        for (int i = 0; i < 16; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "dat/REVIEW%.2d.JPG", i);
            const RgbImage tile = Read(dir / name);
            ASSERT_EQ(tile.width, 160);
            ASSERT_EQ(tile.height, 120);
            // Tile i is the piece of the whole at column i % 4, row i / 4.
            long total = 0;
            for (int y = 0; y < 120; ++y)
                for (int x = 0; x < 160; ++x)
                    total += Distance(tile, x, y, &whole.rgb[(static_cast<std::size_t>((i / 4) * 120 + y) * 640 + (i % 4) * 160 + x) * 3]);
            EXPECT_LT(total / (160 * 120), 6) << "tile " << i;
        }
    }
}

TEST(Tiles, TheTileSaverLaysThemWithoutAMessage) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(render::WritePng(dir / "photo.png", Bands(1000, 333), error)) << error;
    ASSERT_EQ(RunTool(LUMIDREA_TILES_EXE, {dir / "photo.png", dir.Path()}).status, 0);
    const auto run = tooltest::RunRender({"--mode", "0", "--data", dir.Path(), "--ms", "10000", "--time", "1000",
                                          "--log", dir / "log.jsonl", "--out", dir / "end.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string log = tooltest::ReadFileText(dir / "log.jsonl");
    EXPECT_NE(log.find("present"), std::string::npos) << log.substr(0, 400);
    EXPECT_EQ(log.find("\"message\""), std::string::npos) << log.substr(0, 400);
}

TEST(Tiles, RefusesWhatItCannotRead) {
    TempDir dir;
    ASSERT_TRUE(WriteText(dir / "photo.jpg", "not a photo"));
    const auto bad = RunTool(LUMIDREA_TILES_EXE, {dir / "photo.jpg", dir.Path()});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find(dir / "photo.jpg" + ": not a JPEG or PNG photo"), std::string::npos) << bad.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "REVIEW.JPG"));
    EXPECT_EQ(RunTool(LUMIDREA_TILES_EXE, {"--quality", "0", dir / "photo.jpg"}).status, 2);
    EXPECT_EQ(RunTool(LUMIDREA_TILES_EXE, {}).status, 2);
}

}  // namespace
}  // namespace lumi::tiles
