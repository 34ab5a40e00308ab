// lumidrea-check: the demo data checks clean; each broken folder of the table gives its
// file:line message and the exit status says whether anything is wrong.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "engine/pack_writer.h"
#include "platform/headless/headless_backend.h"
#include "tool_runner.h"
#include "tools/check/data_check.h"
#include "tools/demo_data/jpeg_encode.h"

namespace lumi::check {
namespace {

namespace fs = std::filesystem;
using tooltest::RunTool;
using tooltest::TempDir;

// The built demo folder, which every CheckFolder copies and which the clean test checks as it is.
const std::string kDemo = LUMIDREA_BUILD_DATA_DIR;
const std::string kHeader = "ReelComposer Motion Config File\r\nmy scene\r\n\r\n";

// The demo data with an author's scene and two-frame pack beside it.
class CheckFolder {
public:
    // Each instance copies the demo into its own directory, so one case's damage never reaches
    // another. It then adds two.dat, a pack of two 8 x 8 frames whose pixel 0 uses palette index
    // 0, the magenta entry.
    CheckFolder() {
        fs::copy(kDemo, m_dir.Path(), fs::copy_options::recursive);
        const std::vector<RGBQUAD> colours{{255, 0, 255, 0}, {0, 0, 200, 0}};
        PackFrame a = SolidPackFrame(8, 8, colours, 1), b = SolidPackFrame(8, 8, colours, 1);
        a.pixels[0] = b.pixels[0] = 0;
        EXPECT_TRUE(WriteFramePack(m_dir / "two.dat", {a, b}));
    }
    std::string Path() const { return m_dir.Path(); }
    std::string operator/(const std::string& name) const { return m_dir / name; }
    // Writes text into the folder's own copy, leaving kDemo untouched.
    void Write(const std::string& name, const std::string& text) const { ASSERT_TRUE(lumi::WriteText(m_dir / name, text)); }

private:
    TempDir m_dir;
};

// The checker runs with a headless backend installed for the length of the call.
std::vector<Finding> Check(const std::string& dir) {
    HeadlessBackend backend;
    backend.Install();
    return CheckDataFolder(dir);
}

// Formats findings the way the command line does, for example "author.cfg:7: error: ..." so that
// failure output can be compared with the tool's own.
std::string Describe(const std::vector<Finding>& all) {
    std::string s;
    for (const Finding& f : all)
        s += f.file + ":" + std::to_string(f.line) + ": " + (f.severity == Severity::Error ? "error: " : "warning: ") +
             f.message + "\n";
    return s;
}

TEST(Check, DemoDataIsClean) {
    const std::vector<Finding> all = Check(kDemo);
    EXPECT_TRUE(all.empty()) << Describe(all);
    const auto run = RunTool(LUMIDREA_CHECK_EXE, {kDemo});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
}

// One damaged folder: breakIt changes a fresh copy, and the test expects one finding in file at
// line, with that severity and a message containing says.
struct BrokenCase {
    const char* what;
    std::function<void(const CheckFolder&)> breakIt;
    const char* file;
    // 0 stands for findings about a whole file, such as a pack, a picture or a missing scene.
    int line;
    Severity severity;
    const char* says;  // part of the message
};

// Replaces author.cfg with the header followed by clipText, so line numbers count from 4 as
// described at kHeader.
void Scene(const CheckFolder& f, const std::string& clipText) { f.Write("author.cfg", kHeader + clipText); }

// A 6 x 6 frame in a colour a 16-bit display cannot tell from its magenta key, the key at the
// top-left, and one pixel of the key's own colour under another index.
void NearKeyPack(const CheckFolder& f) {
    // Palette index 1 is near the key and index 2 is the key colour itself. Of the 36 pixels,
    // pixel 0 (the key) and pixel 7 (the key colour under index 2) are set apart, which leaves the
    // 34 near-key pixels the table expects.
    PackFrame frame = SolidPackFrame(6, 6, {{255, 0, 255, 0}, {250, 2, 250, 0}, {255, 0, 255, 0}}, 1);
    frame.pixels[0] = 0;
    frame.pixels[7] = 2;
    ASSERT_TRUE(WriteFramePack(f / "near.dat", {frame}));
    Scene(f, "near.dat\nloop = 1\n1 0 0 0 4\n");
}

const BrokenCase kBroken[] = {
    {"header with a trailing blank", [](const CheckFolder& f) { f.Write("author.cfg", "ReelComposer Motion Config File \nx\n"); },
     "author.cfg", 1, Severity::Error, "has blanks or other bytes around it"},
    {"step of four numbers", [](const CheckFolder& f) { Scene(f, "two.dat\nloop = 1\n1 0 0 0 4\n2 0 0 4\n"); },
     "author.cfg", 7, Severity::Error, "needs five numbers (frame x y value hold), this one has 4"},
    {"number out of range", [](const CheckFolder& f) { Scene(f, "two.dat\nloop = 1\n1 0 0 0 99999999999\n"); },
     "author.cfg", 6, Severity::Error, "hold number is out of range"},
    {"empty line among the steps", [](const CheckFolder& f) { Scene(f, "two.dat\nloop = 1\n1 0 0 0 4\n\n2 0 0 0 4\n"); },
     "author.cfg", 8, Severity::Error, "taken for the next clip's pack line"},
    {"LOOP without a count", [](const CheckFolder& f) { Scene(f, "two.dat\nloop = 1\nLOOP\n1 0 0 0 4\nLOOPEND\n"); },
     "author.cfg", 6, Severity::Error, "needs a repeat count"},
    {"LOOPEND missing", [](const CheckFolder& f) { Scene(f, "two.dat\nloop = 1\nLOOP 3\n1 0 0 0 4\n\ntwo.dat\n"); },
     "author.cfg", 8, Severity::Error, "\"LOOPEND\" is missing"},
    {"LOOP inside a block", [](const CheckFolder& f) { Scene(f, "two.dat\nloop = 1\nLOOP 3\n1 0 0 0 4\nLOOP 2\nLOOPEND\n"); },
     "author.cfg", 8, Severity::Error, "blocks do not nest"},
    {"stray LOOPEND", [](const CheckFolder& f) { Scene(f, "two.dat\nloop = 1\n1 0 0 0 4\nLOOPEND\n"); },
     "author.cfg", 7, Severity::Error, "\"LOOPEND\" without a LOOP line"},
    {"wrong loop line", [](const CheckFolder& f) { Scene(f, "two.dat\nloop=1\n1 0 0 0 4\n"); },
     "author.cfg", 5, Severity::Error, "must be exactly \"loop = 0\" or \"loop = 1\", not \"loop=1\""},
    {"missing pack", [](const CheckFolder& f) { Scene(f, "\n\nnothere.dat\nloop = 1\n1 0 0 0 4\n"); },
     "author.cfg", 6, Severity::Error, "frame pack \"nothere.dat\" cannot be opened"},
    {"not a pack", [](const CheckFolder& f) { f.Write("text.dat", "hello"); Scene(f, "text.dat,1\nloop = 1\n1 0 0 0 4\n"); },
     "author.cfg", 4, Severity::Error, "\"text.dat\" is not a frame pack"},
    {"pack cut inside a record",
     [](const CheckFolder& f) { fs::resize_file(f / "two.dat", fs::file_size(f / "two.dat") - 10); Scene(f, "two.dat\nloop = 1\n1 0 0 0 4\n"); },
     "author.cfg", 4, Severity::Error, "frame 2 of 2 in the frame pack \"two.dat\": the record's length reaches past the end"},
    {"frame beyond the pack", [](const CheckFolder& f) { Scene(f, "two.dat\nloop = 1\nLOOP 2\n1 0 0 0 4\n3 0 0 0 4\nLOOPEND\n"); },
     "author.cfg", 8, Severity::Error, "frame 3 is not in \"two.dat\", which holds 2 frames"},
    {"hold of 0", [](const CheckFolder& f) { Scene(f, "two.dat\nloop = 1\n1 0 0 0 4\n2 0 0 0 0\n"); },
     "author.cfg", 7, Severity::Warning, "a hold of 0 lasts one tick"},
    {"a clip standing still", [](const CheckFolder& f) { Scene(f, "two.dat\nloop = 1\n1 5 5 0 4\n1 5 5 0 9\n"); },
     "author.cfg", 4, Severity::Warning, "never moves nor changes frame over its 2 steps"},
    {"a clip without steps", [](const CheckFolder& f) { Scene(f, "two.dat\nloop = 1\n\n1 5 5 0 4\n"); },
     "author.cfg", 5, Severity::Warning, "no steps"},
    {"frame larger than the screen",
     [](const CheckFolder& f) {
         // A width of 700 is larger than the 640 x 480 screen, while 10 rows fit, so only the
         // width is reported.
         ASSERT_TRUE(WriteFramePack(f / "big.dat", {SolidPackFrame(700, 10, {{0, 0, 0, 0}, {9, 9, 9, 0}}, 1)}));
         Scene(f, "big.dat\nloop = 1\n1 0 0 0 4\n");
     },
     "author.cfg", 4, Severity::Warning, "frame 1 of \"big.dat\" is 700 x 10, larger than the 640 x 480 screen"},
    {"colours a 16-bit display takes for the key",
     NearKeyPack,
     "near.dat", 0, Severity::Warning, "frame 1: 34 pixels have colours a 16-bit display cannot tell from the key"},
    {"the key colour under another index",
     NearKeyPack,
     "near.dat", 0, Severity::Warning, "frame 1: 1 pixels have the key colour"},
    {"pack line taken for the preamble", [](const CheckFolder& f) { f.Write("author.cfg", "ReelComposer Motion Config File\ntwo.dat\nloop = 1\n1 0 0 0 4\n"); },
     "author.cfg", 2, Severity::Warning, "looks like a pack line"},
    {"a rose scene missing", [](const CheckFolder& f) { fs::remove(f / "bara3.cfg"); },
     "bara3.cfg", 0, Severity::Error, "missing: the rose saver plays it"},
    {"conf.lst lacks a key",
     [](const CheckFolder& f) {
         std::string conf = "[CONFIG]\n";
         for (int k = 0; k < 46; ++k)
             if (k != 5) conf += std::to_string(k) + "=1\n";
         f.Write("conf.lst", conf + "[MOVE]\n0=2\n1=2\n2=2\n3=2\n4=2\n5=2\n6=2\n7=x\n");
     },
     "conf.lst", 1, Severity::Error, "[CONFIG] lacks the key 5"},
    {"conf.lst value not a number",
     [](const CheckFolder& f) {
         std::string conf = "[CONFIG]\n";
         for (int k = 0; k < 46; ++k) conf += std::to_string(k) + "=1\n";
         f.Write("conf.lst", conf + "[MOVE]\n0=2\n1=2\n2=2\n3=2\n4=2\n5=2\n6=2\n7=x\n");
     },
     "conf.lst", 56, Severity::Error, "\"x\" is not a scene number"},
    {"conf.lst names a scene that is not there",
     [](const CheckFolder& f) {
         std::string conf = "[CONFIG]\n";
         for (int k = 0; k < 46; ++k) conf += std::to_string(k) + "=" + (k == 9 ? "77" : "1") + "\n";
         f.Write("conf.lst", conf + "[MOVE]\n0=2\n1=2\n2=2\n3=2\n4=2\n5=2\n6=2\n7=2\n");
     },
     "77.cfg", 0, Severity::Error, "missing: the wandering saver"},
    {"tile of the wrong size",
     [](const CheckFolder& f) {
         const auto jpeg = demo::EncodeJpeg(std::vector<std::uint8_t>(100 * 80 * 3, 128), 100, 80, 90);
         ASSERT_TRUE(WriteBytes(f / "REVIEW03.JPG", jpeg));
     },
     "REVIEW03.JPG", 0, Severity::Error, "is 100 x 80; the tile saver lays it as 160 x 120"},
    {"whole picture cut short",
     [](const CheckFolder& f) { fs::resize_file(f / "REVIEW.JPG", fs::file_size(f / "REVIEW.JPG") / 2); },
     "REVIEW.JPG", 0, Severity::Warning, "JPEG warning"},
    {"whole picture not a picture", [](const CheckFolder& f) { f.Write("REVIEW.JPG", "not a picture at all"); },
     "REVIEW.JPG", 0, Severity::Error, "cannot be read"},
};

// Each case gets a fresh folder, and SCOPED_TRACE labels any failure with the case's name.
TEST(Check, BrokenFoldersAreFoundAtTheirLine) {
    for (const BrokenCase& c : kBroken) {
        SCOPED_TRACE(c.what);
        CheckFolder folder;
        c.breakIt(folder);
        const std::vector<Finding> all = Check(folder.Path());
        bool found = false;
        // One finding must match the file, line and severity exactly and contain the expected
        // text.
        for (const Finding& f : all)
            if (f.file == c.file && f.line == c.line && f.severity == c.severity && f.message.find(c.says) != std::string::npos)
                found = true;
        EXPECT_TRUE(found) << "expected " << c.file << ":" << c.line << ": " << c.says << "\ngot:\n" << Describe(all);
        // Nothing else of the folder is blamed.
        for (const Finding& f : all)
            EXPECT_TRUE(f.file == c.file || f.file == "author.cfg" || std::string(c.file) == "conf.lst" ||
                        std::string(c.file) == "77.cfg")
                << Describe(all);
    }
}

// Errors give status 1 and print the folder path in front of file:line, both as text and as JSON.
TEST(Check, CommandLineReportsCompilerStyleAndJson) {
    CheckFolder folder;
    Scene(folder, "two.dat\nloop = 1\n1 0 0 0 4\n2 0 0 4\n");
    const auto text = RunTool(LUMIDREA_CHECK_EXE, {folder.Path()});
    EXPECT_EQ(text.status, 1);
    EXPECT_NE(text.out.find(folder.Path() + "/author.cfg:7: error: a step line needs five numbers"), std::string::npos) << text.out;
    const auto json = RunTool(LUMIDREA_CHECK_EXE, {"--json", folder.Path()});
    EXPECT_EQ(json.status, 1);
    EXPECT_NE(json.out.find("\"clean\": false"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("{\"file\": \"author.cfg\", \"line\": 7, \"severity\": \"error\""), std::string::npos) << json.out;

    // Warnings alone leave the status at 0.
    Scene(folder, "two.dat\nloop = 1\n1 0 0 0 4\n2 0 0 0 0\n");
    const auto warned = RunTool(LUMIDREA_CHECK_EXE, {folder.Path()});
    EXPECT_EQ(warned.status, 0) << warned.out << warned.err;
    EXPECT_NE(warned.out.find("author.cfg:7: warning:"), std::string::npos) << warned.out;

    // An unknown option gives 2, while a folder that does not exist gives 1, the same as an error.
    EXPECT_EQ(RunTool(LUMIDREA_CHECK_EXE, {"--nonsense"}).status, 2);
    EXPECT_EQ(RunTool(LUMIDREA_CHECK_EXE, {folder / "nothing-here"}).status, 1);
}

}  // namespace
}  // namespace lumi::check
