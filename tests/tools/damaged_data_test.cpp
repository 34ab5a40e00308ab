// The demo data damaged as installations get damaged, run through lumidrea-render: each problem
// is told once, in its own words, with the file it is about on the second line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>

#include "json_lines.h"
#include "tool_runner.h"

namespace lumi::tooltest {
namespace {

namespace fs = std::filesystem;

// Expected captions and first message lines; kTitle is the caption for every damage except the
// tile saver's, and the missing-folder test also expects it.
constexpr char kTitle[] = "LUMIDREA";
constexpr char kErrorCaption[] = "エラー";
constexpr char kMissing[] = "ファイルがありません";
constexpr char kReadFailed[] = "ファイルの読み込みに失敗しました";
constexpr char kWrongType[] = "ファイルタイプが違います";

// The pack that the first clip of a scene file plays (its drift marker cut off).
std::string FirstPackOf(const std::string& scene) {
    // Binary mode keeps the '\r' of CRLF lines, and the loop strips it itself, so both line
    // endings give the same pack name.
    std::ifstream in(scene, std::ios::binary);
    std::string line;
    int nonEmpty = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        // Blank lines are skipped without being counted, so the third non-empty line is the first
        // clip's pack line however the file is spaced.
        if (++nonEmpty == 3) {  // after the header line and the preamble line
            // A comma and one character at the end form the marker, so "a.dat,1" becomes "a.dat";
            // a line without them is returned whole.
            if (line.size() >= 2 && line[line.size() - 2] == ',') line.resize(line.size() - 2);
            return line;
        }
    }
    // Reaching the end without a third non-empty line fails the current test without stopping it,
    // and returns an empty name.
    ADD_FAILURE() << "no pack line in " << scene;
    return {};
}

// The file can only be shortened. Because ASSERT returns only from CutTo, callers must check
// HasFatalFailure to stop.
void CutTo(const std::string& path, std::uintmax_t size) {
    ASSERT_LT(size, fs::file_size(path)) << path;
    fs::resize_file(path, size);
}

// A step line of the first clip, cut just after its first number: the file ends mid-step.
void CutMidStep(const std::string& scene) {
    const std::string text = ReadFileText(scene);
    const std::size_t loop = text.find("loop = ");
    ASSERT_NE(loop, std::string::npos) << scene;
    // The step line is the one right after the line holding "loop = ".
    const std::size_t step = text.find('\n', loop) + 1;
    const std::size_t blank = text.find(' ', step);
    ASSERT_NE(blank, std::string::npos);
    // Keeping everything up to and including the first space leaves the first number whole and
    // nothing after it, so a step "3 10 20" is cut to "3 ".
    CutTo(scene, blank + 1);
}

// One damage case. name labels the trace, mode and ms are passed as --mode and --ms, and text,
// caption and status are the expected first line, caption and exit status.
struct Damage {
    const char* name;
    int mode;
    const char* ms;
    // Damages the copied data folder; returns the file the message must name.
    std::function<std::string(const std::string& data)> apply;
    const char* text;  // the message's first line
    const char* caption;
    int status;
};

const Damage kDamages[] = {
    {"a missing picture, over two cycles of the tile saver", 0, "19000",
     [](const std::string& data) {
         fs::remove(data + "REVIEW05.JPG");
         return data + "REVIEW05.JPG";
     },
     kMissing, kErrorCaption, 0},
    {"a missing pack, asked for again at every scene change", 1, "3000",
     [](const std::string& data) {
         // The pack path is the data folder plus the pack named on the first clip line of 01.cfg,
         // so the message must name that joined path.
         const std::string pack = data + FirstPackOf(data + "01.cfg");
         fs::remove(pack);
         return pack;
     },
     kMissing, kTitle, 0},
    {"a pack cut in its header", 1, "3000",
     [](const std::string& data) {
         const std::string pack = data + FirstPackOf(data + "01.cfg");
         // Sixteen bytes stop inside the pack's 24-byte file header, before any frame record.
         CutTo(pack, 16);
         return pack;
     },
     kReadFailed, kTitle, 0},
    {"a pack cut in a record", 1, "3000",
     [](const std::string& data) {
         const std::string pack = data + FirstPackOf(data + "01.cfg");
         // This keeps the 24-byte file header, the first record's 8-, 14- and 40-byte headers, and
         // 100 more bytes, so the file ends inside that record.
         CutTo(pack, 24 + 8 + 14 + 40 + 100);
         return pack;
     },
     kReadFailed, kTitle, 0},
    {"random bytes in a pack", 3, "3000",
     [](const std::string& data) {
         const std::string pack = data + FirstPackOf(data + "bara1.cfg");
         // The fixed seed gives the same 4096 bytes on every run, so the expected outcome does not
         // vary.
         std::mt19937 random(14);
         std::string bytes(4096, '\0');
         for (char& c : bytes) c = static_cast<char>(random());
         std::ofstream(pack, std::ios::binary | std::ios::trunc) << bytes;
         return pack;
     },
     kWrongType, kTitle, 0},
    {"a scene cut mid-step", 3, "3000",
     [](const std::string& data) {
         CutMidStep(data + "bara1.cfg");
         return data + "bara1.cfg";
     },
     kReadFailed, kTitle, 0},
};

TEST(DamagedData, EachProblemIsToldOnceWithItsFile) {
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.name);
        TempDir dir;
        const std::string data = dir / "dat/";
        // Each case damages its own copy in a fresh temporary folder, so no case sees another's
        // damage. The trailing '/' lets file names be appended directly.
        fs::copy(LUMIDREA_BUILD_DATA_DIR, data, fs::copy_options::recursive);
        const std::string file = d.apply(data);
        // A failed ASSERT inside apply only returns from the helper; this line ends the whole test
        // instead of running the tool on data that was not damaged.
        if (::testing::Test::HasFatalFailure()) return;
        const ToolRun run =
            RunRender({"--mode", std::to_string(d.mode), "--data", data, "--ms", d.ms, "--log", dir / "l.jsonl"});
        EXPECT_EQ(run.status, d.status) << run.err;
        const auto events = ParseJsonLines(ReadFileText(dir / "l.jsonl"));
        ASSERT_TRUE(events);
        std::map<std::string, int> told;
        for (const JsonObject& e : *events) {
            if (e.at("event").text != "message") continue;
            // Messages are keyed by caption and text. A repeat raises the same key's count and any
            // other message adds a key, so the map below must hold only the expected key, counted
            // once.
            ++told[e.at("caption").text + " | " + e.at("text").text];
            // Every message, expected or not, must have a second line naming a file.
            EXPECT_NE(e.at("text").text.find('\n'), std::string::npos) << "no file named: " << e.at("text").text;
        }
        // The expected key is the caption, " | ", the first line, a newline, then the path that
        // apply returned.
        const std::string expected = std::string(d.caption) + " | " + d.text + "\n" + file;
        EXPECT_EQ(told, (std::map<std::string, int>{{expected, 1}}));
    }
}

TEST(DamagedData, AMissingDataFolderIsToldOnceAndEndsTheRun) {
    for (const int mode : {0, 1, 3}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        const std::string data = dir / "nowhere/";
        const ToolRun run = RunRender({"--mode", std::to_string(mode), "--data", data, "--log", dir / "l.jsonl"});
        EXPECT_EQ(run.status, 1) << run.err;
        const auto events = ParseJsonLines(ReadFileText(dir / "l.jsonl"));
        ASSERT_TRUE(events);
        // There must be exactly two events, the message and then the exit record; nothing is
        // played once the folder is found missing.
        ASSERT_EQ(events->size(), 2u);
        // The second line is the data path exactly as passed, trailing slash included.
        EXPECT_EQ(events->front().at("text").text, "データフォルダがありません\n" + data);
        EXPECT_EQ(events->front().at("caption").text, kTitle);
        EXPECT_EQ(events->back().at("event").text, "exit");
        EXPECT_EQ(events->back().at("code").number, 1);
    }
}

TEST(DamagedData, TheDataAsBuiltTellsNothing) {
    // Nothing above may come from data that is whole: every mode plays it without a word.
    for (const int mode : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        // No --data is passed here, unlike in the damage cases; every one of the five modes must
        // run to status 0.
        const ToolRun run = RunRender({"--mode", std::to_string(mode), "--ms", "3000", "--log", dir / "l.jsonl"});
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string log = ReadFileText(dir / "l.jsonl");
        // The raw log is searched for the quoted word, so any message event fails the test even if
        // the log does not parse; the first 400 characters are shown.
        EXPECT_EQ(log.find("\"message\""), std::string::npos) << log.substr(0, 400);
    }
}

}  // namespace
}  // namespace lumi::tooltest
