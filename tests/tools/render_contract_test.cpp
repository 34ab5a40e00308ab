// lumidrea-render as others script it: options, exit statuses, frames, GIF, log and pixels.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "json_lines.h"
#include "tool_runner.h"
#include "tools/render/png_io.h"

namespace lumi::tooltest {
namespace {

namespace fs = std::filesystem;
using render::ReadPng;
using render::RgbImage;
using render::WritePng;

// A failed read records a test failure but still returns the image, so the caller goes on.
RgbImage LoadPng(const std::string& path) {
    RgbImage img;
    std::string why;
    EXPECT_TRUE(ReadPng(path, img, why)) << why;
    return img;
}

std::array<int, 3> PixelAt(const RgbImage& img, int x, int y) {
    // rgb holds three bytes per pixel, row after row. Callers pass coordinates inside the image.
    const std::uint8_t* p = &img.rgb[(static_cast<std::size_t>(y) * img.width + x) * 3];
    return {p[0], p[1], p[2]};
}

// The GIF played out: the picture after each of its frames, and each frame's delay.
struct PlayedGif {
    int width = 0, height = 0;
    std::vector<RgbImage> frames;
    std::vector<int> delays;  // hundredths of a second
};
// Frames are replayed onto one screen that persists from frame to frame. Transparent pixels keep
// what earlier frames left, so each stored picture is the whole screen after that frame.
PlayedGif PlayGif(const std::string& path) {
    PlayedGif out;
    int err = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &err);
    if (!gif) {
        ADD_FAILURE() << "cannot open " << path;
        return out;
    }
    EXPECT_EQ(DGifSlurp(gif), GIF_OK);
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    RgbImage screen;
    screen.width = gif->SWidth;
    screen.height = gif->SHeight;
    screen.rgb.assign(static_cast<std::size_t>(screen.width) * screen.height * 3, 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& im = gif->SavedImages[i];
        GraphicsControlBlock gcb{};
        DGifSavedExtensionToGCB(gif, i, &gcb);
        // The frame's own colour map is used when it has one; otherwise the file's global map is
        // used.
        const ColorMapObject* map = im.ImageDesc.ColorMap ? im.ImageDesc.ColorMap : gif->SColorMap;
        for (int y = 0; y < im.ImageDesc.Height; ++y)
            for (int x = 0; x < im.ImageDesc.Width; ++x) {
                const int index = im.RasterBits[y * im.ImageDesc.Width + x];
                if (index == gcb.TransparentColor) continue;
                const GifColorType c = map->Colors[index];
                std::uint8_t* p = &screen.rgb[(static_cast<std::size_t>(im.ImageDesc.Top + y) * screen.width + im.ImageDesc.Left + x) * 3];
                p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue;
            }
        out.frames.push_back(screen);
        out.delays.push_back(gcb.DelayTime);
    }
    DGifCloseFile(gif, &err);
    return out;
}

// The picture the GIF shows at a time in hundredths of a second.
const RgbImage& ShownAt(const PlayedGif& gif, int cs) {
    std::size_t frame = 0;
    // The delays add up to the end time of each frame. With delays 10, 30, 20 and cs 35, the first
    // end time is 10, so frame 1 is reached; the next end time is 40, so frame 1 is returned.
    // Times past the end stay on the last frame, and at least one frame is needed.
    int until = gif.delays[0];
    while (cs >= until && frame + 1 < gif.frames.size()) until += gif.delays[++frame];
    return gif.frames[frame];
}

std::vector<JsonObject> Events(const std::string& path) {
    const auto events = ParseJsonLines(ReadFileText(path));
    EXPECT_TRUE(events) << "the log is not JSON Lines of flat objects";
    // A log that does not parse gives an empty list along with the failure.
    return events.value_or(std::vector<JsonObject>{});
}

TEST(RenderContract, BadOptionsGiveUsageAndStatusTwo) {
    // No arguments, mode 7, depth 12, and --frames without --every must each exit 2 with the usage
    // on standard error. --help and --version print to standard output and exit 0.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"--mode", "7"}, {"--mode", "1", "--depth", "12"}, {"--mode", "1", "--frames", "x"}}) {
        const ToolRun run = RunRender(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("usage: lumidrea-render"), std::string::npos) << run.err;
    }
    const ToolRun help = RunRender({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--mode N"), std::string::npos);
    const ToolRun version = RunRender({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "lumidrea-render 1.0.0\n");
}

TEST(RenderContract, FramesAreNumberedByTheirTime) {
    TempDir dir;
    // 1000 ms sampled every 250 ms gives snapshots at 0, 250, 500, 750 and 1000, written as
    // 000000.png to 000004.png and no further.
    const ToolRun run = RunRender({"--mode", "4", "--size", "320x240", "--ms", "1000", "--frames", dir / "f", "--every", "250"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (int k = 0; k <= 4; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "%06d.png", k);
        const RgbImage img = LoadPng(dir / ("f/" + std::string(name)));
        EXPECT_EQ(img.width, 320);
        EXPECT_EQ(img.height, 240);
    }
    EXPECT_FALSE(fs::exists(dir / "f/000005.png"));
}

// A desktop of four flat colours, so that every snapshot has few colours.
void WriteFlatDesktop(const std::string& path) {
    RgbImage desk;
    desk.width = 640;
    desk.height = 480;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            // q picks a quadrant: 0 top left, 1 top right, 2 bottom left, 3 bottom right.
            const int q = (x >= 320) + 2 * (y >= 240);
            const std::uint8_t c[4][3] = {{40, 90, 120}, {60, 120, 90}, {200, 200, 210}, {20, 30, 60}};
            desk.rgb.insert(desk.rgb.end(), c[q], c[q] + 3);
        }
    std::string why;
    ASSERT_TRUE(WritePng(path, desk, why)) << why;
}

TEST(RenderContract, GifPlaysTheSameSnapshotsAsTheFrames) {
    TempDir dir;
    WriteFlatDesktop(dir / "desk.png");
    const ToolRun run = RunRender({"--mode", "1", "--time", "77", "--ms", "3000", "--every", "100", "--frames", dir / "f",
                                   "--gif", dir / "a.gif", "--desktop", dir / "desk.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    const PlayedGif gif = PlayGif(dir / "a.gif");
    ASSERT_EQ(gif.width, 640);
    ASSERT_EQ(gif.height, 480);
    // Snapshots that did not change merge into the frame before, so count shown time instead.
    int total = 0;
    for (int d : gif.delays) total += d;
    EXPECT_EQ(total, 310);  // 31 snapshots, 0 to 3000 ms, each shown 100 ms
    ASSERT_FALSE(gif.frames.empty());
    // Snapshot k is taken at k * 100 ms, which is k * 10 hundredths of a second on the GIF's
    // clock.
    for (int k = 0; k <= 30; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "f/%06d.png", k);
        const RgbImage png = LoadPng(dir / name);
        // The fairy over a flat desktop uses few colours: the GIF keeps them exactly.
        EXPECT_EQ(png.rgb, ShownAt(gif, k * 10).rgb) << "snapshot " << k;
    }
}

TEST(RenderContract, GifOfManyColoursStaysClose) {
    TempDir dir;
    // 2000 ms every 500 ms gives five snapshots, and snapshot k falls at k * 50 hundredths.
    const ToolRun run = RunRender({"--mode", "3", "--time", "9", "--ms", "2000", "--every", "500", "--frames", dir / "f",
                                   "--gif", dir / "a.gif"});
    ASSERT_EQ(run.status, 0) << run.err;
    const PlayedGif gif = PlayGif(dir / "a.gif");
    ASSERT_GE(gif.frames.size(), 3u);
    for (int k = 0; k < 5; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "f/%06d.png", k);
        const RgbImage png = LoadPng(dir / name);
        const RgbImage& shown = ShownAt(gif, k * 50);
        double sum = 0;
        // Colour reduction may move values, but the mean difference per channel must stay below 2.
        for (std::size_t i = 0; i < png.rgb.size(); ++i) sum += std::abs(int(png.rgb[i]) - int(shown.rgb[i]));
        EXPECT_LT(sum / png.rgb.size(), 2.0) << "snapshot " << k;
    }
}

TEST(RenderContract, DesktopPixelsAtEveryDepth) {
    TempDir dir;
    RgbImage desk;
    desk.width = 4;
    desk.height = 1;
    desk.rgb = {200, 100, 50, 255, 255, 255, 1, 2, 3, 128, 64, 32};
    std::string why;
    ASSERT_TRUE(WritePng(dir / "desk.png", desk, why)) << why;
    // An empty folder as --data means the saver finds no pictures.
    fs::create_directory(dir / "empty");

    auto expand = [](int v, int bits) {
        // expand keeps the top bits and refills the low bits by repeating them. With 5 bits, 200
        // >> 3 = 25 and (25 << 3) | (25 >> 2) = 206. With 6 bits, 100 gives 25 and then 101.
        const int t = v >> (8 - bits);
        return bits == 5 ? (t << 3) | (t >> 2) : (t << 2) | (t >> 4);
    };
    struct Case {
        const char* depth;
        const char* format;
        int rBits, gBits, bBits;  // 8: kept exactly
    };
    // Depths 32 and 24 keep colours exactly whatever the format. Depth 16 keeps 5, 6, 5 bits with
    // 565 and 5 bits each with 555.
    const Case cases[] = {{"32", "565", 8, 8, 8}, {"24", "565", 8, 8, 8}, {"16", "565", 5, 6, 5}, {"16", "555", 5, 5, 5}};
    for (const Case& c : cases) {
        // The wandering saver with no data copies the desktop and shows it unchanged.
        const ToolRun run = RunRender({"--mode", "1", "--data", dir / "empty", "--size", "400x300", "--depth", c.depth, "--format",
                                       c.format, "--desktop", dir / "desk.png", "--ms", "100", "--out", dir / "out.png"});
        ASSERT_EQ(run.status, 0) << run.err;
        const RgbImage out = LoadPng(dir / "out.png");
        ASSERT_EQ(out.width, 400);
        for (int x = 0; x < 4; ++x) {
            const std::uint8_t* in = &desk.rgb[x * 3];
            const std::array<int, 3> want{c.rBits == 8 ? in[0] : expand(in[0], c.rBits), c.gBits == 8 ? in[1] : expand(in[1], c.gBits),
                                          c.bBits == 8 ? in[2] : expand(in[2], c.bBits)};
            EXPECT_EQ(PixelAt(out, x, 0), want) << c.depth << "/" << c.format << " pixel " << x;
        }
        // Past the 4 x 1 desktop, both a nearby pixel and the far corner of the 400 x 300 screen
        // are black.
        EXPECT_EQ(PixelAt(out, 5, 0), (std::array<int, 3>{0, 0, 0}));
        EXPECT_EQ(PixelAt(out, 399, 299), (std::array<int, 3>{0, 0, 0}));
    }
}

TEST(RenderContract, ProgramThatEndsItselfStillWritesTheScreenAndItsExit) {
    TempDir dir;
    // Animated savers cannot run on an 8-bit display: the program ends with -1 at once.
    const ToolRun run = RunRender({"--mode", "3", "--depth", "8", "--size", "320x240", "--out", dir / "o.png", "--log",
                                   dir / "l.jsonl", "--frames", dir / "f", "--every", "500"});
    // The exit code -1 arrives as status 255.
    EXPECT_EQ(run.status, 255);
    const RgbImage out = LoadPng(dir / "o.png");
    EXPECT_EQ(out.width, 320);
    // The program ends at once, so only the snapshot at time 0 exists. The log's last event is its
    // exit, at time 0 with code -1.
    EXPECT_TRUE(fs::exists(dir / "f/000000.png"));
    EXPECT_FALSE(fs::exists(dir / "f/000001.png"));
    const auto events = Events(dir / "l.jsonl");
    ASSERT_FALSE(events.empty());
    const JsonObject& last = events.back();
    EXPECT_EQ(last.at("event").text, "exit");
    EXPECT_EQ(last.at("code").number, -1);
    EXPECT_EQ(last.at("t").number, 0);
}

TEST(RenderContract, LogKeepsMessagesAndPresentsInOrder) {
    TempDir dir;
    fs::create_directory(dir / "empty");
    // The tile saver on an empty folder: every picture's load is reported while it starts.
    const ToolRun run = RunRender({"--mode", "0", "--data", dir / "empty", "--ms", "1200", "--log", dir / "l.jsonl"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto events = Events(dir / "l.jsonl");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().at("event").text, "message");
    // The first message names the first missing picture under the data folder, after a newline.
    EXPECT_EQ(events.front().at("text").text, "ファイルがありません\n" + dir / "empty/REVIEW00.JPG");
    EXPECT_EQ(events.front().at("caption").text, "エラー");
    EXPECT_EQ(events.front().at("icon").text, "none");
    std::int64_t t = 0;
    int messages = 0, presents = 0;
    bool presentSeen = false;
    // Times never go down, and every event must be a message or a present.
    for (const JsonObject& e : events) {
        EXPECT_GE(e.at("t").number, t);
        t = e.at("t").number;
        const std::string& kind = e.at("event").text;
        if (kind == "message") {
            ++messages;
            EXPECT_FALSE(presentSeen) << "all loads happen before the first paint";
        } else {
            ASSERT_EQ(kind, "present");
            presentSeen = true;
            ++presents;
            const JsonValue& rect = e.at("rect");
            // Each present's rect is either null or exactly four numbers.
            EXPECT_TRUE(rect.kind == JsonValue::Null || rect.items.size() == 4);
        }
    }
    // Seventeen pictures, each missing file told once.
    EXPECT_EQ(messages, 17);
    EXPECT_GT(presents, 0);
    EXPECT_NE(events.back().at("event").text, "exit") << "a run whose time ran out has no exit";
}

TEST(RenderContract, DataFolderWithOrWithoutSeparatorAndRepeatable) {
    TempDir dir;
    // The build's data folder ends in a slash. The bare spelling drops it, and both runs use the
    // same time, so their PNGs must match byte for byte.
    std::string data = LUMIDREA_BUILD_DATA_DIR;
    ASSERT_EQ(data.back(), '/');
    const std::string bare = data.substr(0, data.size() - 1);
    const ToolRun a = RunRender({"--mode", "0", "--data", data, "--time", "5", "--ms", "8700", "--out", dir / "a.png", "--log", dir / "a.jsonl"});
    const ToolRun b = RunRender({"--mode", "0", "--data", bare, "--time", "5", "--ms", "8700", "--out", dir / "b.png"});
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(a.err, "") << "no progress line and no warning when not on a terminal";
    EXPECT_EQ(ReadFileText(dir / "a.png"), ReadFileText(dir / "b.png"));
    // With the real data present, no picture is missing, so no message may appear.
    for (const JsonObject& e : Events(dir / "a.jsonl")) EXPECT_NE(e.at("event").text, "message");
    // From 8.5 s to 9 s the whole picture is on the screen: not the black of an empty one.
    const RgbImage out = LoadPng(dir / "a.png");
    EXPECT_NE(PixelAt(out, 320, 240), (std::array<int, 3>{0, 0, 0}));
}

}  // namespace
}  // namespace lumi::tooltest

namespace lumi::tooltest {
namespace {

// --scale auto shows what a user's screen shows: at 1280 x 960 each pixel of the 640 x 480 run
// doubled. Without --scale a big screen is the stage itself, as --scale 1 gives.
TEST(RenderContract, ScaleAutoDoublesTheStageAndTheDefaultIsScaleOne) {
    TempDir dir;
    const std::string data = LUMIDREA_BUILD_DATA_DIR;
    // Every run is mode 3 on the build data at time 5 for 2500 ms, and the extra options are
    // appended.
    const auto run = [&](std::vector<std::string> extra, const std::string& out) {
        std::vector<std::string> args{"--mode", "3", "--data", data, "--time", "5", "--ms", "2500", "--out", dir / out};
        args.insert(args.end(), extra.begin(), extra.end());
        const ToolRun r = RunRender(args);
        EXPECT_EQ(r.status, 0) << r.err;
    };
    run({}, "stage.png");
    run({"--size", "1280x960", "--scale", "auto"}, "auto.png");
    run({"--size", "1280x960"}, "default.png");
    run({"--size", "1280x960", "--scale", "1"}, "one.png");
    const RgbImage stage = LoadPng(dir / "stage.png");
    const RgbImage scaled = LoadPng(dir / "auto.png");
    ASSERT_EQ(scaled.width, 1280);
    ASSERT_EQ(scaled.height, 960);
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 1280; ++x) ASSERT_EQ(PixelAt(scaled, x, y), PixelAt(stage, x / 2, y / 2)) << x << "," << y;
    // The default must equal --scale 1 byte for byte and differ from auto.
    EXPECT_EQ(ReadFileText(dir / "default.png"), ReadFileText(dir / "one.png"));
    EXPECT_NE(ReadFileText(dir / "default.png"), ReadFileText(dir / "auto.png"));
}

}  // namespace
}  // namespace lumi::tooltest
