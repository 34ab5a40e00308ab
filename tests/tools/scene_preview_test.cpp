// lumidrea-render --scene: one scene played alone and started again when it ends; a pack made
// by lumidrea-pack from PNG frames plays exactly as the same frames written by the engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "engine/pack_writer.h"
#include "tool_runner.h"
#include "tools/render/png_io.h"

namespace lumi::render {
namespace {

using tooltest::RunRender;
using tooltest::RunTool;
using tooltest::TempDir;

const std::vector<RGBQUAD> kTable{{255, 0, 255, 0}, {40, 160, 230, 0}, {20, 20, 120, 0}, {250, 250, 250, 0}};

// A ring: a key corner, a body of colour 1 with an eye of 2 or 3.
PackFrame Ring(int eye) {
    PackFrame f = SolidPackFrame(20, 16, kTable, 1);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x) {
            const int dx = x - 10, dy = y - 8;
            if (dx * dx + dy * dy > 60) f.pixels[static_cast<std::size_t>(y * 20 + x)] = 0;
            else if (dx * dx + dy * dy < 9) f.pixels[static_cast<std::size_t>(y * 20 + x)] = static_cast<std::uint8_t>(eye);
        }
    return f;
}

void SavePng(const std::string& path, const PackFrame& f) {
    RgbaImage im{f.width, f.height, {}};
    for (std::uint8_t i : f.pixels) {
        const RGBQUAD c = f.colors[i];
        im.rgba.insert(im.rgba.end(), {c.rgbRed, c.rgbGreen, c.rgbBlue, static_cast<std::uint8_t>(i ? 255 : 0)});
    }
    std::string error;
    ASSERT_TRUE(WritePngRgba(path, im, error)) << error;
}

// Two frames at two places, played once: 2 + 3 ticks.
const std::string kScene =
    "ReelComposer Motion Config File\r\nring\r\n\r\nring.dat\r\nloop = 0\r\n1 100 200 0 2\r\n2 300 220 0 3\r\n";

std::vector<std::vector<std::uint8_t>> Frames(const std::string& dir) {
    std::vector<std::vector<std::uint8_t>> out;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        RgbImage im;
        std::string error;
        EXPECT_TRUE(ReadPng(n, im, error)) << error;
        out.push_back(im.rgb);
    }
    return out;
}

TEST(ScenePreview, ToolMadePackPlaysAsTheEnginesOwnAndLoops) {
    TempDir engine, tool;
    ASSERT_TRUE(WriteFramePack(engine / "ring.dat", {Ring(2), Ring(3)}));
    ASSERT_TRUE(WriteText(engine / "ring.cfg", kScene));
    SavePng(tool / "a.png", Ring(2));
    SavePng(tool / "b.png", Ring(3));
    const auto packed = RunTool(LUMIDREA_PACK_EXE, {tool / "ring.dat", tool / "a.png", tool / "b.png"});
    ASSERT_EQ(packed.status, 0) << packed.err;
    ASSERT_TRUE(WriteText(tool / "ring.cfg", kScene));

    for (const TempDir* dir : {&engine, &tool}) {
        const auto run = RunRender({"--scene", *dir / "ring.cfg", "--background", "204060", "--ms", "600", "--every", "30",
                                    "--frames", *dir / "shots", "--log", *dir / "log.jsonl"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(tooltest::ReadFileText(*dir / "log.jsonl").find("\"message\""), std::string::npos) << "no message box";
    }
    const auto a = Frames(engine / "shots"), b = Frames(tool / "shots");
    ASSERT_EQ(a.size(), 21u);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(a[i] == b[i]) << "snapshot " << i;

    // The scene of five ticks ends and starts again: both of its pictures keep coming back.
    std::set<std::vector<std::uint8_t>> late(a.begin() + 10, a.end());
    EXPECT_EQ(late.size(), 2u);
    EXPECT_TRUE(late.count(a[0]));
    // The background colour shows where no frame is.
    EXPECT_EQ(a[0][0], 0x20);
    EXPECT_EQ(a[0][1], 0x40);
    EXPECT_EQ(a[0][2], 0x60);
}

TEST(ScenePreview, MissingSceneIsABadOption) {
    TempDir dir;
    const auto run = RunRender({"--scene", dir / "none.cfg"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("cannot open"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace lumi::render
