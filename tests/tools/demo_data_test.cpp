// The demo data: the same bytes at every build, every name the savers ask for, scenes that
// the engine reads whole, flights of exactly one cell, keys no display confuses, and tiles
// that are the pieces of the whole picture.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/anim_clip.h"
#include "engine/anim_scene.h"
#include "platform/core/file.h"
#include "platform/core/ini_file.h"
#include "platform/headless/headless_backend.h"
#include "tools/demo_data/demo_data.h"
#include "tools/demo_data/quantize.h"
#include "tools/demo_data/revue_scenes.h"
#include "tools/demo_data/wander_scenes.h"
// Last: the JPEG library defines TRUE and FALSE as macros.
#include <jpeglib.h>

namespace lumi::demo {
namespace {

namespace fs = std::filesystem;
// Names are appended to this path directly, so it must end with a separator.
const std::string kBuilt = LUMIDREA_BUILD_DATA_DIR;

std::vector<std::uint8_t> ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The names are sorted because directory iteration order is unspecified; only .cfg files count as
// scenes.
std::vector<std::string> SceneNames() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(kBuilt))
        if (e.path().extension() == ".cfg") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The clips of a scene as the engine loads them, with the number of sections the file holds.
struct LoadedScene {
    std::vector<std::unique_ptr<CAnimClip>> clips;
    int sections = 0;
    std::vector<HeadlessBackend::MessageRecord> messages;
};
// Scenes are loaded through the engine's clip reader with a headless backend installed, so any
// message the loader raises is recorded instead of shown. The first line must be the fixed header,
// the next non-empty line is passed over as the preamble, and clips are read until Load returns
// false.
LoadedScene LoadScene(const std::string& name) {
    LoadedScene out;
    HeadlessBackend backend;
    backend.Install();
    CStdioFile file;
    EXPECT_TRUE(file.Open(kBuilt + name, CFile::modeRead | CFile::typeText)) << name;
    std::string line;
    EXPECT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, "ReelComposer Motion Config File") << name;
    EXPECT_TRUE(ReadNextNonEmptyLine(&file, line));  // the preamble
    for (;;) {
        auto clip = std::make_unique<CAnimClip>();
        if (!clip->Load(&file, kBuilt, 32, nullptr)) break;
        out.clips.push_back(std::move(clip));
    }
    // Sections: lines naming a pack (the line after a blank one, or the first after the preamble).
    const std::string text = Text(ReadBytes(kBuilt + name));
    // Each occurrence of ".dat" counts one section, and stepping at past each match finds the
    // next; a scene naming three packs gives 3.
    for (std::size_t at = 0; (at = text.find(".dat", at)) != std::string::npos; ++at) ++out.sections;
    out.messages = backend.Messages();
    return out;
}

const DataSet& Generated() {
    // Built once on first use and shared by every test that calls this.
    static const DataSet data = BuildDemoData();
    return data;
}

TEST(DemoData, TheBuildMadeTheseVeryBytes) {
    const auto& files = Generated().Files();
    std::set<std::string> onDisk;
    // Both sides are sets of names, so an extra file on disk or a file the build did not write
    // breaks the equality.
    for (const auto& e : fs::directory_iterator(kBuilt)) onDisk.insert(e.path().filename().string());
    std::set<std::string> made;
    for (const auto& [name, bytes] : files) made.insert(name);
    EXPECT_EQ(onDisk, made);
    // The files are compared byte for byte against a fresh build, so the generator must give the
    // same output every time.
    for (const auto& [name, bytes] : files) EXPECT_TRUE(ReadBytes(kBuilt + name) == bytes) << name << " differs";
}

TEST(DemoData, EveryNameTheSaversAskFor) {
    std::vector<std::string> wanted = {"review.cfg", "conf.lst", "REVIEW.JPG"};
    for (int n = 1; n <= 4; ++n) wanted.push_back("bara" + std::to_string(n) + ".cfg");
    for (int n = 1; n <= 12; ++n) wanted.push_back("yubi" + std::to_string(n) + ".cfg");
    // These are the tile saver's sixteen tiles, REVIEW00.JPG to REVIEW15.JPG.
    for (int n = 0; n <= 15; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "REVIEW%02d.JPG", n);
        wanted.push_back(name);
    }
    for (const std::string& name : wanted) EXPECT_TRUE(fs::is_regular_file(kBuilt + name)) << name;
}

TEST(DemoData, ConfLstFillsEveryKeyWithAScene) {
    const IniFile ini = IniFile::Load(kBuilt + "conf.lst");
    std::set<int> moves;
    // Each key from 0 to keys-1 in the section must give a scene number n whose file is n in two
    // digits, so 7 gives "07.cfg".
    auto check = [&](const std::string& section, int keys) {
        for (int k = 0; k < keys; ++k) {
            const auto value = ini.Get(section, std::to_string(k));
            ASSERT_TRUE(value) << section << " " << k;
            const int n = std::atoi(value->c_str());
            ASSERT_GT(n, 0) << section << " " << k;  // 0 would be read as a failed lookup
            char name[16];
            std::snprintf(name, sizeof name, "%02d.cfg", n);
            EXPECT_TRUE(fs::is_regular_file(kBuilt + name)) << name;
            if (section == "MOVE") moves.insert(n);
        }
    };
    check("CONFIG", 46);
    check("MOVE", 8);
    // Eight keys with eight distinct values means no two directions share a flight scene.
    EXPECT_EQ(moves.size(), 8u) << "each direction has a flight of its own";
}

TEST(DemoData, EngineReadsEverySceneWhole) {
    for (const std::string& name : SceneNames()) {
        const LoadedScene s = LoadScene(name);
        // The streamed text is evaluated only when the expectation fails, so front() is read only
        // when messages is non-empty.
        EXPECT_TRUE(s.messages.empty()) << name << ": " << s.messages.front().text;
        // There must be one clip per pack-naming section; a loader that stops early or skips a
        // section leaves fewer clips than sections.
        EXPECT_EQ(static_cast<int>(s.clips.size()), s.sections) << name;
        for (const auto& clip : s.clips) {
            ASSERT_GT(clip->m_nSteps, 0) << name;
            for (const auto& step : clip->m_steps) {
                // Frames are numbered from 1, so 1 to GetFrameCount() is the valid range, and
                // every hold must be at least 1.
                EXPECT_GE(step.m_nFrame, 1) << name;
                EXPECT_LE(step.m_nFrame, clip->GetFrameCount()) << name;
                EXPECT_GE(step.m_nHold, 1) << name;
            }
        }
    }
}

// The finger and wandering savers move on when the last clip of a scene has finished.
TEST(DemoData, ScenesThatMustEndDoEnd) {
    std::vector<std::string> names;
    for (int n = 1; n <= 12; ++n) names.push_back("yubi" + std::to_string(n) + ".cfg");
    for (const std::string& name : SceneNames())
        if (std::isdigit(static_cast<unsigned char>(name[0]))) names.push_back(name);
    for (const std::string& name : names) {
        const LoadedScene s = LoadScene(name);
        ASSERT_FALSE(s.clips.empty()) << name;
        // If the last clip looped it would never finish, and the saver would never move on to the
        // next scene.
        EXPECT_FALSE(s.clips.back()->m_bLoop) << name;
    }
}

TEST(DemoData, FlightsCarryTheFairyExactlyOneCell) {
    const IniFile ini = IniFile::Load(kBuilt + "conf.lst");
    // Direction d turns clockwise from up: 0 is (0,-1), 2 is (1,0), 4 is (0,1) and 6 is (-1,0),
    // with the diagonals in between.
    static const int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    static const int kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    for (int d = 0; d < 8; ++d) {
        char name[16];
        std::snprintf(name, sizeof name, "%02d.cfg", std::atoi(ini.Get("MOVE", std::to_string(d))->c_str()));
        const LoadedScene s = LoadScene(name);
        ASSERT_FALSE(s.clips.empty()) << name;
        // The fairy's path is the last clip of the scene.
        const auto& fairy = s.clips.back()->m_steps;
        EXPECT_EQ(fairy.front().m_x, kFairyRestX) << name;
        EXPECT_EQ(fairy.front().m_y, kFairyRestY) << name;
        // A cell is 100 wide and 40 tall, so direction 3 must end at the rest point plus (100,
        // 40).
        EXPECT_EQ(fairy.back().m_x, kFairyRestX + kDx[d] * 100) << name;
        EXPECT_EQ(fairy.back().m_y, kFairyRestY + kDy[d] * 40) << name;
    }
    // Staying in the cell, she begins and ends at rest, so scenes join without a jump.
    for (int k = 0; k < 46; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "%02d.cfg", std::atoi(ini.Get("CONFIG", std::to_string(k))->c_str()));
        const LoadedScene s = LoadScene(name);
        ASSERT_FALSE(s.clips.empty()) << name;
        const auto& fairy = s.clips.back()->m_steps;
        EXPECT_EQ(fairy.front().m_x, kFairyRestX) << name;
        EXPECT_EQ(fairy.front().m_y, kFairyRestY) << name;
        EXPECT_EQ(fairy.back().m_x, kFairyRestX) << name;
        EXPECT_EQ(fairy.back().m_y, kFairyRestY) << name;
    }
}

TEST(DemoData, RevueSpotlightsDriftInsideTheBox) {
    const LoadedScene s = LoadScene("review.cfg");
    int drifting = 0;
    for (const auto& clip : s.clips) {
        // Only drifting clips are held to the box, and at least one must exist so the check cannot
        // pass vacuously.
        if (!clip->m_bDrift) continue;
        ++drifting;
        for (const auto& step : clip->m_steps) {
            // Stage-relative drift box: -360 <= x < -120, -480 <= y < -120.
            EXPECT_GE(step.m_x, -360);
            EXPECT_LT(step.m_x, -120);
            EXPECT_GE(step.m_y, -480);
            EXPECT_LT(step.m_y, -120);
        }
    }
    EXPECT_GE(drifting, 1);
}

// Every frame of every pack: its key (the top-left pixel's colour) differs from each other
// colour of its table on 16-bit displays too, so no drawn pixel turns transparent by accident.
TEST(DemoData, KeyColoursStayApartOnEveryDisplay) {
    for (const auto& e : fs::directory_iterator(kBuilt)) {
        if (e.path().extension() != ".dat") continue;
        const std::vector<std::uint8_t> b = ReadBytes(e.path());
        ASSERT_GE(b.size(), 24u);
        ASSERT_EQ(std::string(b.begin(), b.begin() + 8), "SANIMEV1");
        // Reads a little-endian 32-bit value at a byte offset.
        auto le32 = [&](std::size_t at) { return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 | std::uint32_t(b[at + 3]) << 24; };
        // After the 8-byte magic, the frame count sits at offset 8, and the first record starts at
        // 24.
        const std::uint32_t frames = le32(8);
        std::size_t at = 24;
        for (std::uint32_t f = 0; f < frames; ++f) {
            // Each record has an 8-byte head with its length at +4, then 14 bytes, then a 40-byte
            // info block holding the width at +4, the height at +8 and the colour count at +32,
            // then the colour table and the rows.
            const std::uint32_t len = le32(at + 4);
            const std::size_t info = at + 8 + 14;
            const int w = static_cast<int>(le32(info + 4)), h = static_cast<int>(le32(info + 8));
            const std::uint32_t colours = le32(info + 32);
            ASSERT_LE(colours, 256u) << e.path();
            const std::size_t table = info + 40, rows = table + colours * 4;
            // Each pixel is one byte and each row is padded to a multiple of 4, so a width of 161
            // gives 164.
            const std::size_t rowBytes = (static_cast<std::size_t>(w) + 3) & ~std::size_t{3};
            // len counts everything after the record's 8-byte head, so the parts must add up to
            // len + 8.
            ASSERT_EQ(8 + 14 + 40 + colours * 4 + rowBytes * h, len + 8) << e.path();
            // Rows are stored bottom row first.
            const int keyIndex = b[rows + rowBytes * (h - 1)];  // top-left: first pixel of the last row
            // Table entries are stored blue, green, red, then a reserved byte.
            const Rgb8 key{b[table + keyIndex * 4 + 2], b[table + keyIndex * 4 + 1], b[table + keyIndex * 4]};
            for (std::uint32_t i = 0; i < colours; ++i) {
                if (static_cast<int>(i) == keyIndex) continue;
                const Rgb8 c{b[table + i * 4 + 2], b[table + i * 4 + 1], b[table + i * 4]};
                EXPECT_FALSE(SameOn16Bit(c, key)) << e.path() << " frame " << f << " entry " << i;
                EXPECT_EQ(b[table + i * 4 + 3], 0) << "reserved bytes count on 32-bit displays";
            }
            // The next record starts 8 + len bytes on; after the last frame, at must land exactly
            // on the end of the file.
            at += 8 + len;
        }
        EXPECT_EQ(at, b.size()) << e.path();
    }
}

// pub comes first so that the pointer libjpeg passes to error_exit can be cast back to the whole
// struct to reach jump.
struct ErrorExit {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// 8-bit RGB, rows top first.
std::vector<std::uint8_t> DecodeJpeg(const std::string& path, int& w, int& h) {
    std::vector<std::uint8_t> out;
    // The pointer is volatile so it can still be used after longjmp returns to setjmp.
    std::FILE* volatile fp = std::fopen(path.c_str(), "rb");
    if (!fp) return out;
    jpeg_decompress_struct cinfo;
    ErrorExit err;
    cinfo.err = jpeg_std_error(&err.pub);
    // libjpeg's default error exit ends the process; this replaces it with a jump back to the
    // setjmp below.
    err.pub.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<ErrorExit*>(c->err)->jump, 1); };
    // On any decoding error the decoder is destroyed, the file is closed and an empty vector is
    // returned; w and h are not reset.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::fclose(fp);
        return {};
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, fp);
    jpeg_read_header(&cinfo, TRUE);
    // Asks for RGB output whatever colour space the file stores.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    w = static_cast<int>(cinfo.output_width), h = static_cast<int>(cinfo.output_height);
    out.resize(static_cast<std::size_t>(w) * h * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Each scanline is written straight into its row of out, three bytes per pixel.
        JSAMPROW row = &out[static_cast<std::size_t>(cinfo.output_scanline) * w * 3];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(fp);
    return out;
}

TEST(DemoData, TilesAreTheSixteenPiecesOfTheWholePicture) {
    int w = 0, h = 0;
    const auto whole = DecodeJpeg(kBuilt + "REVIEW.JPG", w, h);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    for (int i = 0; i < 16; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "REVIEW%02d.JPG", i);
        int tw = 0, th = 0;
        const auto tile = DecodeJpeg(kBuilt + name, tw, th);
        ASSERT_EQ(tw, 160) << name;
        ASSERT_EQ(th, 120) << name;
        // Tiles run left to right, then top to bottom, in a 4 by 4 grid, so tile 6 is at (320,
        // 120).
        const int left = (i % 4) * 160, top = (i / 4) * 120;
        double diff = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                for (int k = 0; k < 3; ++k)
                    diff += std::abs(int(tile[(y * 160 + x) * 3 + k]) - int(whole[((top + y) * 640 + left + x) * 3 + k]));
        // Both are encoded from the same picture; only the encoding's small losses differ.
        EXPECT_LT(diff / (160 * 120 * 3), 2.5) << name;
    }
}

TEST(DemoDataPalette, KeyFirstAndNoColourPassesForIt) {
    // Pixel (0,0) is never set, so it forms the transparent top-left corner that must become the
    // key.
    Canvas c(8, 2);
    // Colours close to the key (magenta) and a transparent corner.
    c.At(1, 0) = Opaque(250, 2, 252);
    c.At(2, 0) = Opaque(255, 3, 250);
    c.At(3, 0) = Opaque(10, 200, 30);
    c.At(4, 0) = Rgba{255, 255, 255, 0.3f};  // too thin: transparent
    c.At(5, 0) = Rgba{255, 255, 255, 0.6f};  // blended with the matte
    c.At(0, 1) = Opaque(0, 0, 255);
    FrameStyle style;
    // With a black matte, the 60% white pixel blends to about 0.6 × 255 = 153.
    style.matte = Rgb8{0, 0, 0};
    const auto frames = ToPackFrames({c}, style);
    ASSERT_EQ(frames.size(), 1u);
    const PackFrame& f = frames[0];
    ASSERT_LE(f.colors.size(), 256u);
    EXPECT_EQ(f.colors[0].rgbRed, 255);
    EXPECT_EQ(f.colors[0].rgbGreen, 0);
    EXPECT_EQ(f.colors[0].rgbBlue, 255);
    EXPECT_EQ(f.pixels[0], 0);  // top-left: the key
    // At alpha 0.3 the pixel counts as transparent, so it takes the key's index 0.
    EXPECT_EQ(f.pixels[4], 0);
    // The two near-magenta colours, the green and the blended white must all get an index other
    // than the key's.
    for (int x : {1, 2, 3, 5}) EXPECT_NE(f.pixels[x], 0) << x;
    // Once reduced to 16 bits, no table entry other than index 0 may match the key.
    for (std::size_t i = 1; i < f.colors.size(); ++i) {
        const Rgb8 c8{f.colors[i].rgbRed, f.colors[i].rgbGreen, f.colors[i].rgbBlue};
        EXPECT_FALSE(SameOn16Bit(c8, style.key)) << i;
    }
    const RGBQUAD grey = f.colors[f.pixels[5]];
    EXPECT_NEAR(grey.rgbRed, 153, 8);  // 60 % white over black
    const RGBQUAD green = f.colors[f.pixels[3]];
    EXPECT_NEAR(green.rgbGreen, 200, 8);
    EXPECT_NEAR(green.rgbRed, 10, 8);
}

TEST(DemoDataPalette, ManyColoursShareOneTableAndStayClose) {
    std::vector<Canvas> frames;
    for (int f = 0; f < 3; ++f) {
        Canvas c(64, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if (x || y) c.At(x, y) = Opaque(x * 4.0f, y * 4.0f, f * 100.0f);
        frames.push_back(c);
    }
    const auto packed = ToPackFrames(frames, FrameStyle{});
    ASSERT_EQ(packed.size(), 3u);
    for (int f = 0; f < 3; ++f) {
        // Every frame must have the same table size, as one shared table implies.
        EXPECT_EQ(packed[f].colors.size(), packed[0].colors.size());
        double err = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 1; x < 64; ++x) {
                const RGBQUAD q = packed[f].colors[packed[f].pixels[y * 64 + x]];
                err += std::abs(q.rgbRed - x * 4) + std::abs(q.rgbGreen - y * 4) + std::abs(q.rgbBlue - f * 100);
            }
        // The mean absolute error per channel must stay under 10 across the 64 × 63 pixels
        // compared.
        EXPECT_LT(err / (64 * 63 * 3), 10.0) << "frame " << f;
    }
}

}  // namespace
}  // namespace lumi::demo
