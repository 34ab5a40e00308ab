/*
 * Tests how the program decides its start-up: how a switch is matched, and which road (configure,
 * preview, run or end) the arguments lead to. It also covers how the two saver-number settings
 * give the mode and how the chosen mode is opened through a table handed to CSaverApp.
 * DecideStartup takes the two settings as callbacks, so the decision tests feed fixed numbers
 * without a store. The later tests use the headless backend's memory settings, and the last checks
 * what the usage text names.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "app/saver_app.h"
#include "app/usage.h"
#include "platform/headless/headless_backend.h"

namespace lumi {
namespace {

// Only the first character after one optional / or - counts, and case matters. /screen and sx
// match s; /S and --s do not; a lone / or an empty string has no letter to match.
TEST(MatchSwitch, ReadsTheLetterAfterAnOptionalSlashOrDash) {
    struct Case {
        const char* argument;
        const char* letter;
        BOOL match;
    } cases[] = {
        {"/s", "s", TRUE},   {"-s", "s", TRUE},     {"s", "s", TRUE},   {"/screen", "s", TRUE},
        {"sx", "s", TRUE},   {"/S", "s", FALSE},    {"/P", "p", FALSE}, {"/c:1234", "c", TRUE},
        {"/", "s", FALSE},   {"", "s", FALSE},      {"/a", "s", FALSE}, {"\x82\xa0", "s", FALSE},  // double-byte first character
        {"--s", "s", FALSE}, {"/p", "p", TRUE},
    };
    for (const Case& c : cases) EXPECT_EQ(MatchSwitch(c.argument, c.letter), c.match) << c.argument;
}

// With no switch the program configures. /p takes its host from the next argument, read from
// leading digits after blanks and a sign, so '  +77xyz' gives 77. A missing number or 0 ends
// start-up for lack of a host window.
TEST(DecideStartup, RoadsFromTheArguments) {
    using R = StartupDecision;
    struct Case {
        std::vector<std::string> args;
        R::Road road;
        std::int32_t handle;
        R::Why why = R::Chosen;  // of an End road
    } cases[] = {
        {{"lumidrea"}, R::Configure, 0},
        {{"lumidrea", "/c:1234"}, R::Configure, 0},
        {{"lumidrea", "c"}, R::Configure, 0},
        {{"lumidrea", "/p", "1234"}, R::Preview, 1234},
        {{"lumidrea", "/p", "  +77xyz"}, R::Preview, 77},
        {{"lumidrea", "/p"}, R::End, 0, R::NoHostWindow},
        {{"lumidrea", "/p", "0"}, R::End, 0, R::NoHostWindow},
        {{"lumidrea", "/s"}, R::Run, 0},
        {{"lumidrea", "-s"}, R::Run, 0},
        {{"lumidrea", "/S"}, R::End, 0, R::UnknownSwitch},
        {{"lumidrea", "/P", "5"}, R::End, 0, R::UnknownSwitch},
        {{"lumidrea", "/a"}, R::End, 0, R::UnknownSwitch},
        {{"lumidrea", "\x82\xa0"}, R::End, 0, R::UnknownSwitch},
    };
    for (const Case& c : cases) {
        // Both settings report -1, which the mode test shows leads to mode 0.
        const StartupDecision d = DecideStartup(c.args, [] { return -1; }, [] { return -1; });
        EXPECT_EQ(d.road, c.road) << c.args.back();
        EXPECT_EQ(d.why, c.why) << c.args.back();
        if (c.road == R::Preview) {
            EXPECT_EQ(d.hostHandle, c.handle);
        }
    }
}

// A DemoSaverNum of 0 or more wins, and a negative one falls back to SaverNum, so -1 and -1 run
// mode 0 and -5 with 2 runs 2. A value above 4 ends start-up with that value and marks its source:
// 7 with 3 ends as demo, while -1 with 5 ends as SaverNum.
TEST(DecideStartup, ModeFromTheTwoSettings) {
    using R = StartupDecision;
    struct Case {
        int demo, saver;
        R::Road road;
        int mode;         // Run: the mode; End: the value out of range
        bool fromDemo;    // End: the value is DemoSaverNum's
    } cases[] = {
        {-1, -1, R::Run, 0, false}, {-1, 3, R::Run, 3, false}, {2, 4, R::Run, 2, false},
        {7, 3, R::End, 7, true},    {-1, 5, R::End, 5, false}, {-1, 7, R::End, 7, false},
        {0, 4, R::Run, 0, false},   {-5, 2, R::Run, 2, false},
    };
    for (const Case& c : cases) {
        const StartupDecision d =
            DecideStartup({"x", "/s"}, [&] { return c.demo; }, [&] { return c.saver; });
        EXPECT_EQ(d.road, c.road) << c.demo << "," << c.saver;
        EXPECT_EQ(d.mode, c.mode) << c.demo << "," << c.saver;
        if (c.road == R::End) {
            EXPECT_EQ(d.why, R::ModeOutOfRange) << c.demo << "," << c.saver;
            EXPECT_EQ(d.modeIsDemo, c.fromDemo) << c.demo << "," << c.saver;
        }
    }
}

// A table of three modes whose openers only note what they were asked and open nothing.
struct Opened {
    int mode = -1;
    std::string dataDir;
};
// Global because the openers are plain functions in a constexpr table and can capture nothing;
// each case resets it first.
Opened s_opened;
// The mode is fixed in each instance, so the entry that gets called shows which index the app
// picked.
template <int Mode>
CWnd* NoteOpening(const std::string& dataDir) {
    s_opened = Opened{Mode, dataDir};
    // Returning nullptr opens no window, which the test checks by finding m_pMainWnd still null.
    return nullptr;
}
constexpr OpenSaverFn kThreeModes[] = {NoteOpening<0>, NoteOpening<1>, NoteOpening<2>};

TEST(Startup, OpensTheChosenModeThroughTheTableItWasHandedWithTheDataFolder) {
    namespace fs = std::filesystem;
    // The folder name ends in the process id. Inside it, dat makes a found data folder and empty
    // is an installation without one.
    const fs::path install = fs::temp_directory_path() / ("lumidrea-startup-" + std::to_string(::getpid()));
    fs::create_directories(install / "dat");
    fs::create_directories(install / "empty");
    const std::string saver = install.string();
    // Without AppDir the mode opens with an empty data folder and nothing is checked. With AppDir
    // the folder is AppDir plus /dat/, and a missing dat is told once with exit code 1 before any
    // mode opens. Mode 4 passes the decision but lies beyond this three-entry table, so nothing
    // opens.
    struct Case {
        const char* saverNum;
        std::optional<std::string> appDir;
        int opened;  // -1: nothing
        std::string dataDir;
        int exitCode;
        const char* told;  // the one message, or none
    } cases[] = {
        {"2", saver, 2, saver + "/dat/", 0, nullptr},
        {"0", std::nullopt, 0, "", 0, nullptr},
        {"4", saver, -1, "", 0, nullptr},  // a mode the table does not have ends start-up silently
        // An installation without its data folder: told once, with the folder, and no saver opens.
        {"1", saver + "/empty", -1, "", 1, "データフォルダがありません\n"},
        {"1", saver + "/none", -1, "", 1, "データフォルダがありません\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.saverNum) + " " + c.appDir.value_or("-"));
        HeadlessBackend b;
        b.Install();
        b.MemorySettings().SetString("SaverNum", c.saverNum);
        if (c.appDir) b.MemorySettings().SetString("AppDir", *c.appDir);
        s_opened = Opened{};
        CSaverApp app(kThreeModes);
        EXPECT_EQ(b.RunProgram([&] { return app.Run({"lumidrea", "/s"}); }), c.exitCode);
        EXPECT_EQ(s_opened.mode, c.opened);
        EXPECT_EQ(s_opened.dataDir, c.dataDir);
        EXPECT_EQ(app.m_pMainWnd, nullptr);
        if (c.told) {
            ASSERT_EQ(b.Messages().size(), 1u);
            // The message text is followed directly by the missing folder's path.
            EXPECT_EQ(b.Messages()[0].text, c.told + *c.appDir + "/dat/");
            EXPECT_EQ(b.Messages()[0].caption, "LUMIDREA");
            EXPECT_EQ(app.MissingDataFolder(), *c.appDir + "/dat/");
        } else {
            EXPECT_TRUE(b.Messages().empty());
            EXPECT_EQ(app.MissingDataFolder(), "");
        }
    }
    fs::remove_all(install);
}

// Each call reads the store at that moment, so changing a value between calls changes the result
// without a new app. Absent values give -1 and an empty data folder.
TEST(Settings, OperationsReadTheStoreAfreshWithTheirDefaults) {
    HeadlessBackend b;
    b.Install();
    CSaverApp app(SaverModes());
    MemorySettingsStore& s = b.MemorySettings();
    EXPECT_EQ(app.ReadSaverNum(), -1);
    EXPECT_EQ(app.ReadDemoSaverNum(), -1);
    // Seeded with junk to show that GetDataDir overwrites it with empty when no AppDir is stored.
    std::string dir = "junk";
    app.GetDataDir(dir);
    EXPECT_EQ(dir, "");

    struct Case {
        const char* stored;
        const char* appDir;
        const char* dataDir;
    } cases[] = {
        {"/opt/saver", "/opt/saver/", "/opt/saver/dat/"},
        {"/opt/saver/", "/opt/saver/", "/opt/saver/dat/"},
        {"", "/", "/dat/"},
    };
    // ReadAppDir adds a trailing slash when it is missing, so an empty value becomes '/', and
    // GetDataDir appends dat/ to that.
    for (const Case& c : cases) {
        s.SetString("AppDir", c.stored);
        app.ReadAppDir(dir);
        EXPECT_EQ(dir, c.appDir);
        app.GetDataDir(dir);
        EXPECT_EQ(dir, c.dataDir);
    }
    // An override takes precedence over AppDir and also gains the trailing slash.
    app.OverrideDataDir("/elsewhere/data");
    app.GetDataDir(dir);
    EXPECT_EQ(dir, "/elsewhere/data/");

    EXPECT_TRUE(app.WriteSaverNum(3));
    EXPECT_EQ(app.ReadSaverNum(), 3);
    s.SetString("DemoSaverNum", "-1");
    EXPECT_EQ(app.ReadDemoSaverNum(), -1);
    // A value that is not a number reads as -1.
    s.SetString("SaverNum", "abc");
    EXPECT_EQ(app.ReadSaverNum(), -1);
    // A write that the store refuses comes back as false.
    s.writable = false;
    EXPECT_FALSE(app.WriteSaverNum(2));
}

// --help tells every setting the program reads and every switch it takes.
TEST(Usage, NamesEverySettingAndSwitch) {
    // The settings path and data text given here must reappear after "here: " and "Data: ".
    const std::string usage = ProgramUsage("/home/u/.config/lumidrea/settings.ini", "/opt/lumidrea/dat/ (dat below AppDir)");
    for (const char* name : {"SaverNum=", "DemoSaverNum=", "AppDir=", "Scale=", "/s", "/c", "/p", "--root", "-window-id",
                             "--mode", "--help", "--version"})
        EXPECT_NE(usage.find(name), std::string::npos) << name;
    // Where this run keeps its settings and finds its data.
    EXPECT_NE(usage.find("here: /home/u/.config/lumidrea/settings.ini\n"), std::string::npos);
    EXPECT_NE(usage.find("Data: /opt/lumidrea/dat/ (dat below AppDir)\n"), std::string::npos);
}

}  // namespace
}  // namespace lumi
