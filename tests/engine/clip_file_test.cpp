/*
 * Tests how CAnimClip::Load reads one clip section from a text file: a pack line (with an optional
 * drift marker), a "loop = " line, then five-number step lines with LOOP/LOOPEND repeat blocks,
 * ending at an empty line or at the end of the file. Each case builds a fresh EngineEnv, writes
 * the frame packs with WritePacks, feeds the text through LoadSection, and compares steps, flags,
 * frame count, the line left unread and the message boxes the environment recorded. The FramePack
 * tests damage pack bytes or inject read and image faults, then check which message is shown and
 * that the failed clip is left empty.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "engine/anim_clip.h"
#include "engine_fixtures.h"
#include "platform/core/file.h"

namespace lumi {
namespace {
using test::Colour;
using test::EngineEnv;
using test::GradientFrame;

// Each expected message is one of these texts, followed by a newline and the full path of the file
// at fault.
constexpr char kWrongType[] = "ファイルタイプが違います";
constexpr char kReadFailed[] = "ファイルの読み込みに失敗しました";
constexpr char kNoMemory[] = "メモリが足りません";
constexpr char kMissing[] = "ファイルがありません";

using StepTuple = std::tuple<int, int, int, int, int>;  // frame, x, y, aux, hold

// Steps are flattened in the order frame, x, y, aux, hold, so that whole step lists compare in one
// EXPECT_EQ and print readably on a mismatch.
std::vector<StepTuple> Steps(const CAnimClip& clip) {
    std::vector<StepTuple> out;
    for (const auto& s : clip.m_steps) out.emplace_back(s.m_nFrame, s.m_x, s.m_y, s.m_nAux, s.m_nHold);
    return out;
}

// The data folder of the grammar cases: a three-frame pack under several names.
void WritePacks(EngineEnv& env) {
    // The three frames have different sizes so that a frame lookup can tell them apart; the header
    // values 7, 8, 9 are checked by ThePackHeaderAndFramesAreRead.
    const std::vector<PackFrame> three{GradientFrame(4, 4), GradientFrame(5, 3), GradientFrame(2, 2)};
    ASSERT_TRUE(WriteFramePack(env.DataFile("walk.dat"), three, {7, 8, 9}));
    // It has two frames, so the "comma last" case expecting 2 frames shows the comma was kept in
    // the name and not read as a drift marker.
    ASSERT_TRUE(WriteFramePack(env.DataFile("walk.dat,"), {GradientFrame(3, 3), GradientFrame(3, 3)}));
    // A pack named with three blanks and one frame, used by the case that expects a line of blanks
    // to be a pack name with 1 frame.
    ASSERT_TRUE(WriteFramePack(env.DataFile("   "), {GradientFrame(3, 3)}));
    // A pack with no frames: loading a section that names it still succeeds, with a frame count of
    // 0.
    ASSERT_TRUE(WriteFramePack(env.DataFile("empty.dat"), {}));
    std::filesystem::create_directories(env.data.Path() / "sub");
    // This copy backs the case whose pack line uses a backslash and upper-case letters.
    ASSERT_TRUE(WriteFramePack((env.data.Path() / "sub" / "walk.dat").string(), three));
}

// What one load returned, plus where it left the file.
struct Loaded {
    BOOL ok;
    std::string nextLine;  // the line the file stands before afterwards
};

// Load is called with the data folder, depth 32 and the optional offset; one more line is then
// read so that tests see exactly where Load stopped. When Load used up the file, nextLine stays
// empty, matching the cases' default "next".
Loaded LoadSection(EngineEnv& env, CAnimClip& clip, const std::string& text, const POINT* offset = nullptr) {
    WriteText(env.DataFile("section.txt"), text);
    CStdioFile file;
    EXPECT_TRUE(file.Open(env.DataFile("section.txt"), CFile::typeText));
    Loaded r;
    r.ok = clip.Load(&file, env.DataDir(), 32, offset);
    file.ReadString(r.nextLine);
    return r;
}

TEST(ClipSection, GrammarCases) {
    // Worked example for the "LOOP 3" case: the block P, Q repeats three times, then R follows,
    // giving 7 steps.
    const StepTuple P{1, 0, 0, 0, 4}, Q{2, 5, 6, 0, 1}, R{3, 0, 0, 9, 10};
    // Unset fields default to a successful load with no drift, no loop, 3 frames (walk.dat) and no
    // line left after the section.
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        std::vector<StepTuple> steps;
        BOOL drift = FALSE;
        BOOL loop = FALSE;
        int frames = 3;
        std::string next = "";
    } cases[] = {
        {"drift marker", "walk.dat,1\nloop = 1\n1 0 0 0 4\n", true, {P}, TRUE, TRUE},
        {"drift marker, any last character", "walk.dat,x\nloop = 0\n1 0 0 0 4\n", true, {P}, TRUE},
        {"a comma last is part of the name", "walk.dat,\nloop = 0\n1 0 0 0 4\n", true, {P}, FALSE, FALSE, 2},
        {"loop line with a trailing blank", "walk.dat\nloop = 1 \n1 0 0 0 4\n", false, {}},
        {"loop line without blanks", "walk.dat\nloop=1\n1 0 0 0 4\n", false, {}},
        {"loop line in another case", "walk.dat\nLoop = 1\n1 0 0 0 4\n", false, {}},
        {"empty lines before the pack and loop lines", "\n\nwalk.dat\n\n\nloop = 0\n1 0 0 0 4\n", true, {P}},
        {"an empty line after the loop line ends the section", "walk.dat\nloop = 0\n\n1 0 0 0 4\n", true, {}, FALSE,
         FALSE, 3, "1 0 0 0 4"},
        {"the section ends at an empty line", "walk.dat\nloop = 0\n1 0 0 0 4\n\nnext.dat\n", true, {P}, FALSE, FALSE,
         3, "next.dat"},
        {"the section ends at the end of the file", "walk.dat\nloop = 0\n1 0 0 0 4", true, {P}},
        {"Windows line ends", "walk.dat\r\nloop = 1\r\n1 0 0 0 4\r\n\r\nnext\r\n", true, {P}, FALSE, TRUE, 3, "next"},
        {"LOOP 3", "walk.dat\nloop = 0\nLOOP 3\n1 0 0 0 4\n2 5 6 0 1\nLOOPEND\n3 0 0 9 10\n", true,
         {P, Q, P, Q, P, Q, R}},
        {"LOOP 0 appends nothing", "walk.dat\nloop = 0\nLOOP 0\n1 0 0 0 4\nLOOPEND\n3 0 0 9 10\n", true, {R}},
        {"LOOP -2 appends nothing", "walk.dat\nloop = 0\nLOOP -2\n1 0 0 0 4\nLOOPEND\n3 0 0 9 10\n", true, {R}},
        {"an empty LOOP block", "walk.dat\nloop = 0\nLOOP 5\nLOOPEND\n3 0 0 9 10\n", true, {R}},
        {"a LOOP block first and last", "walk.dat\nloop = 0\nLOOP 2\n2 5 6 0 1\nLOOPEND\n", true, {Q, Q}},
        {"any word starting LOOP opens a block", "walk.dat\nloop = 0\nLOOPING 2\n2 5 6 0 1\nLOOPEND\n", true, {Q, Q}},
        {"two blocks", "walk.dat\nloop = 0\nLOOP 1\n1 0 0 0 4\nLOOPEND\nLOOP 2\n2 5 6 0 1\nLOOPEND\n", true, {P, Q, Q}},
        {"trailing words after five numbers", "walk.dat\nloop = 0\n3 -40 -7 0 2 anything\n", true, {{3, -40, -7, 0, 2}}},
        {"signs and tabs", "walk.dat\nloop = 0\n+3\t-40  -0 -1 2\n", true, {{3, -40, 0, -1, 2}}},
        {"a line of blanks is a pack name", "   \nloop = 0\n1 0 0 0 4\n", true, {P}, FALSE, FALSE, 1},
        {"a pack without frames", "empty.dat\nloop = 0\n1 0 0 0 4\n", true, {P}, FALSE, FALSE, 0},
        {"backslashes and letter case from Windows", "sub\\WALK.DAT\nloop = 0\n1 0 0 0 4\n", true, {P}},
        {"a missing pack", "none.dat\nloop = 0\n1 0 0 0 4\n", false, {}},
        {"no pack line", "\n\n", false, {}},
        {"no loop line", "walk.dat\n\n", false, {}},
        {"LOOP block not closed before an empty line", "walk.dat\nloop = 0\nLOOP 2\n1 0 0 0 4\n\nLOOPEND\n", false, {}},
        {"LOOP block not closed at the end", "walk.dat\nloop = 0\nLOOP 2\n1 0 0 0 4\n", false, {}},
        {"a step line with four numbers", "walk.dat\nloop = 0\n1 0 0 4\n", false, {}},
        {"a step line with a word among the numbers", "walk.dat\nloop = 0\n1 0 x 0 4\n", false, {}},
        {"a step line out of range", "walk.dat\nloop = 0\n1 0 0 0 99999999999\n", false, {}},
        {"a line of blanks among the steps", "walk.dat\nloop = 0\n1 0 0 0 4\n  \n", false, {}},
        {"LOOP without a count", "walk.dat\nloop = 0\nLOOP\n1 0 0 0 4\nLOOPEND\n", false, {}},
        {"LOOPEND outside a block", "walk.dat\nloop = 0\n1 0 0 0 4\nLOOPEND\n", false, {}},
        {"a LOOP line inside a block", "walk.dat\nloop = 0\nLOOP 2\nLOOP 3\nLOOPEND\n", false, {}},
        {"a block repeated past any sensible size", "walk.dat\nloop = 0\nLOOP 2000000000\n1 0 0 0 4\nLOOPEND\n",
         false, {}},
    };
    // A fresh environment per case keeps files and recorded messages from leaking between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineEnv env;
        WritePacks(env);
        CAnimClip clip;
        const Loaded r = LoadSection(env, clip, c.text);
        EXPECT_EQ(r.ok, c.ok ? TRUE : FALSE);
        EXPECT_EQ(Steps(clip), c.steps);
        // The step count field must agree with the vector's size.
        EXPECT_EQ(clip.m_nSteps, static_cast<int>(c.steps.size()));
        // A section that fails says why once, naming the file: its pack is missing, or the
        // config file is damaged. A file with no section left ends the list without a word.
        std::vector<std::string> told;
        // A missing pack is reported with its own path under the data folder; "no pack line"
        // expects no message at all; every other failure names section.txt as the damaged file.
        if (!c.ok && std::string(c.name) == "a missing pack")
            told = {std::string(kMissing) + "\n" + env.DataDir() + "none.dat"};
        else if (!c.ok && std::string(c.name) != "no pack line")
            told = {std::string(kReadFailed) + "\n" + env.DataFile("section.txt")};
        EXPECT_EQ(env.MessageTexts(), told);
        if (c.ok) {
            EXPECT_EQ(clip.m_bDrift, c.drift);
            EXPECT_EQ(clip.m_bLoop, c.loop);
            EXPECT_EQ(clip.GetFrameCount(), c.frames);
            EXPECT_EQ(r.nextLine, c.next);
            // After a successful load the current step is the first one, or nullptr when no steps
            // were read.
            EXPECT_EQ(clip.GetCurrentStep(), c.steps.empty() ? nullptr : &clip.m_steps[0]);
            EXPECT_EQ(clip.m_nCurStep, 0);
        } else {
            // A failed load leaves no frames and no current step.
            EXPECT_EQ(clip.GetFrameCount(), 0);
            EXPECT_EQ(clip.GetCurrentStep(), nullptr);
        }
    }
}

// The offset {100, 20} is added to each step's x and y: 10 becomes 110 and 30, and -1, -2 become
// 99 and 18. Each repeat of a LOOP block is a separate step object, and every tick starts at 0.
TEST(ClipSection, ThePlacementOffsetMovesEveryStepAndLoopCopiesAreSeparateSteps) {
    EngineEnv env;
    WritePacks(env);
    CAnimClip clip;
    const POINT offset{100, 20};
    ASSERT_TRUE(LoadSection(env, clip, "walk.dat\nloop = 0\n3 10 10 0 5\nLOOP 2\n1 -1 -2 7 1\nLOOPEND\n", &offset).ok);
    EXPECT_EQ(Steps(clip), (std::vector<StepTuple>{{3, 110, 30, 0, 5}, {1, 99, 18, 7, 1}, {1, 99, 18, 7, 1}}));
    EXPECT_NE(&clip.m_steps[1], &clip.m_steps[2]);
    for (const auto& s : clip.m_steps) EXPECT_EQ(s.m_nTick, 0);

    // Without an offset the coordinates stay as written.
    CAnimClip plain;
    ASSERT_TRUE(LoadSection(env, plain, "walk.dat\nloop = 0\n3 10 10 0 5\n").ok);
    EXPECT_EQ(Steps(plain), (std::vector<StepTuple>{{3, 10, 10, 0, 5}}));
}

TEST(ClipSection, ThePackHeaderAndFramesAreRead) {
    EngineEnv env;
    WritePacks(env);
    CAnimClip clip;
    ASSERT_TRUE(LoadSection(env, clip, "walk.dat\nloop = 0\n1 0 0 0 1\n").ok);
    // The magic, frame count and the three header values come from the pack; the depth is the 32
    // that LoadSection passes.
    EXPECT_EQ(clip.m_strMagic, "SANIMEV1");
    EXPECT_EQ(clip.m_nFrames, 3);
    EXPECT_EQ(clip.m_nPackInfo, (std::array<std::int32_t, 3>{7, 8, 9}));
    EXPECT_EQ(clip.m_nDepth, 32);
    // Frame numbers count from 1: frame 2 is the 5x3 frame, while 0 and 4 lie outside the three
    // frames and give nullptr.
    ASSERT_NE(clip.FindFrame(2), nullptr);
    EXPECT_EQ(clip.FindFrame(2)->m_pInfo->biWidth, 5);
    EXPECT_EQ(clip.FindFrame(2)->m_nBitCount, 32);
    EXPECT_EQ(clip.FindFrame(0), nullptr);
    EXPECT_EQ(clip.FindFrame(4), nullptr);

    // Loading again, and failing, leaves nothing of the first load.
    EXPECT_FALSE(LoadSection(env, clip, "walk.dat\nloop = 2\n").ok);
    // A failed second load clears both the frames and the steps of the first.
    EXPECT_EQ(clip.GetFrameCount(), 0);
    EXPECT_TRUE(clip.m_steps.empty());
}

TEST(FramePack, BrokenPacksFailTheClipWithTheirMessages) {
    const auto record1 = BuildFrameRecord(GradientFrame(4, 4));
    // The header takes 24 bytes, so this is the offset where the second record starts; second + 5
    // then falls inside that record's lengths.
    const std::int64_t second = 24 + static_cast<std::int64_t>(record1.size());
    struct Case {
        const char* name;
        // Each case builds its pack bytes; failReadsAfter is the byte count after which reads of
        // bad.dat fail, or -1 for no read fault.
        std::vector<std::uint8_t> (*pack)();
        std::int64_t failReadsAfter;
        std::vector<std::string> messages;
    } cases[] = {
        {"another magic", [] { auto p = BuildFramePack({GradientFrame(4, 4)}); p[7] = '2'; return p; }, -1, {kWrongType}},
        {"shorter than the magic", [] { return std::vector<std::uint8_t>{'S', 'A', 'N', 'I'}; }, -1, {kWrongType}},
        {"an empty file", [] { return std::vector<std::uint8_t>{}; }, -1, {kWrongType}},
        {"ends inside the header", [] { auto p = BuildFramePack({}); p.resize(14); return p; }, -1, {kReadFailed}},
        // A damaged record is a damaged file, not a lack of memory.
        {"a record not starting with BM", [] { auto p = BuildFramePack({GradientFrame(4, 4)}); p[24 + 8] = 'X'; return p; },
         -1, {kReadFailed}},
        {"fewer records than counted", [] { auto p = BuildFramePack({GradientFrame(4, 4), GradientFrame(4, 4)}); p[8] = 3; return p; },
         -1, {kReadFailed}},
        {"a record with 257 colours", [] { auto p = BuildFramePack({GradientFrame(4, 4)}); p[24 + 54] = 1; p[24 + 55] = 1; return p; },
         -1, {kReadFailed}},
        {"read error in the magic", [] { return BuildFramePack({GradientFrame(4, 4)}); }, 3, {kReadFailed}},
        {"read error in the header", [] { return BuildFramePack({GradientFrame(4, 4)}); }, 13, {kReadFailed}},
        {"read error in a record's lengths",
         [] { return BuildFramePack({GradientFrame(4, 4), GradientFrame(4, 4)}); }, second + 5, {kReadFailed}},
        {"read error in a record's picture", [] { return BuildFramePack({GradientFrame(4, 4)}); }, 24 + 8 + 30, {kReadFailed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineEnv env;
        ASSERT_TRUE(WriteBytes(env.DataFile("bad.dat"), c.pack()));
        // The fault only affects bad.dat, so section.txt is still read normally.
        if (c.failReadsAfter >= 0) env.backend.faults.reads.FailAfter(c.failReadsAfter, "bad.dat");
        CAnimClip clip;
        EXPECT_FALSE(LoadSection(env, clip, "bad.dat\nloop = 0\n1 0 0 0 1\n").ok);
        std::vector<std::string> told;
        for (const std::string& m : c.messages) told.push_back(m + "\n" + env.DataFile("bad.dat"));
        EXPECT_EQ(env.MessageTexts(), told);
        // Every message box uses the same caption and the OK button with an exclamation icon.
        for (const auto& m : env.backend.Messages()) {
            EXPECT_EQ(m.caption, "LUMIDREA");
            EXPECT_EQ(m.type, MB_OK | MB_ICONEXCLAMATION);
        }
        // Whatever failed, the clip is left with no frames and no steps.
        EXPECT_EQ(clip.GetFrameCount(), 0);
        EXPECT_TRUE(clip.m_steps.empty());
    }

    // Only memory that cannot be had is a lack of memory.
    EngineEnv env;
    ASSERT_TRUE(WriteFramePack(env.DataFile("good.dat"), {GradientFrame(4, 4)}));
    // Making the first image allocation fail is the only case that produces kNoMemory; the damaged
    // records above give kReadFailed instead.
    env.backend.faults.images.Fail(0);
    CAnimClip clip;
    EXPECT_FALSE(LoadSection(env, clip, "good.dat\nloop = 0\n1 0 0 0 1\n").ok);
    EXPECT_EQ(env.MessageTexts(), std::vector<std::string>{std::string(kNoMemory) + "\n" + env.DataFile("good.dat")});
}

TEST(FramePack, ReadNextNonEmptyLineSkipsEmptyLinesOnly) {
    EngineEnv env;
    // ReadNextNonEmptyLine skips only truly empty lines: a line of blanks is returned as it is,
    // and after "x" only empty lines remain, so the third call returns false.
    WriteText(env.DataFile("lines.txt"), "\n\n  \n\nx\n\n");
    CStdioFile file;
    ASSERT_TRUE(file.Open(env.DataFile("lines.txt")));
    std::string line;
    ASSERT_TRUE(ReadNextNonEmptyLine(&file, line));
    EXPECT_EQ(line, "  ");
    ASSERT_TRUE(ReadNextNonEmptyLine(&file, line));
    EXPECT_EQ(line, "x");
    EXPECT_FALSE(ReadNextNonEmptyLine(&file, line));
}

}  // namespace
}  // namespace lumi
