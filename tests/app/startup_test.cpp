#include <gtest/gtest.h>

#include "app/saver_app.h"
#include "app/usage.h"
#include "platform/headless/headless_backend.h"

namespace lumi {
namespace {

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

TEST(DecideStartup, RoadsFromTheArguments) {
    using R = StartupDecision;
    struct Case {
        std::vector<std::string> args;
        R::Road road;
        std::int32_t handle;
    } cases[] = {
        {{"lumidrea"}, R::Configure, 0},
        {{"lumidrea", "/c:1234"}, R::Configure, 0},
        {{"lumidrea", "c"}, R::Configure, 0},
        {{"lumidrea", "/p", "1234"}, R::Preview, 1234},
        {{"lumidrea", "/p", "  +77xyz"}, R::Preview, 77},
        {{"lumidrea", "/p"}, R::End, 0},
        {{"lumidrea", "/p", "0"}, R::End, 0},
        {{"lumidrea", "/s"}, R::Run, 0},
        {{"lumidrea", "-s"}, R::Run, 0},
        {{"lumidrea", "/S"}, R::End, 0},
        {{"lumidrea", "/P", "5"}, R::End, 0},
        {{"lumidrea", "/a"}, R::End, 0},
        {{"lumidrea", "\x82\xa0"}, R::End, 0},
    };
    for (const Case& c : cases) {
        const StartupDecision d = DecideStartup(c.args, [] { return -1; }, [] { return -1; });
        EXPECT_EQ(d.road, c.road) << c.args.back();
        if (c.road == R::Preview) {
            EXPECT_EQ(d.hostHandle, c.handle);
        }
    }
}

TEST(DecideStartup, ModeFromTheTwoSettings) {
    struct Case {
        int demo, saver;
        StartupDecision::Road road;
        int mode;
    } cases[] = {
        {-1, -1, StartupDecision::Run, 0}, {-1, 3, StartupDecision::Run, 3}, {2, 4, StartupDecision::Run, 2},
        {7, 3, StartupDecision::End, 0},   {-1, 5, StartupDecision::End, 0}, {-1, 7, StartupDecision::End, 0},
        {0, 4, StartupDecision::Run, 0},   {-5, 2, StartupDecision::Run, 2},
    };
    for (const Case& c : cases) {
        const StartupDecision d =
            DecideStartup({"x", "/s"}, [&] { return c.demo; }, [&] { return c.saver; });
        EXPECT_EQ(d.road, c.road) << c.demo << "," << c.saver;
        if (c.road == StartupDecision::Run) {
            EXPECT_EQ(d.mode, c.mode) << c.demo << "," << c.saver;
        }
    }
}

// A table of three modes whose openers only note what they were asked and open nothing.
struct Opened {
    int mode = -1;
    std::string dataDir;
};
Opened s_opened;
template <int Mode>
CWnd* NoteOpening(const std::string& dataDir) {
    s_opened = Opened{Mode, dataDir};
    return nullptr;
}
constexpr OpenSaverFn kThreeModes[] = {NoteOpening<0>, NoteOpening<1>, NoteOpening<2>};

TEST(Startup, OpensTheChosenModeThroughTheTableItWasHandedWithTheDataFolder) {
    struct Case {
        const char* saverNum;
        const char* appDir;
        int opened;  // -1: nothing
        const char* dataDir;
    } cases[] = {
        {"2", "/opt/saver", 2, "/opt/saver/dat/"},
        {"0", nullptr, 0, ""},
        {"4", "/opt/saver", -1, ""},  // a mode the table does not have ends start-up silently
    };
    for (const Case& c : cases) {
        HeadlessBackend b;
        b.Install();
        b.MemorySettings().SetString("SaverNum", c.saverNum);
        if (c.appDir) b.MemorySettings().SetString("AppDir", c.appDir);
        s_opened = Opened{};
        CSaverApp app(kThreeModes);
        EXPECT_EQ(b.RunProgram([&] { return app.Run({"lumidrea", "/s"}); }), 0) << c.saverNum;
        EXPECT_EQ(s_opened.mode, c.opened) << c.saverNum;
        EXPECT_EQ(s_opened.dataDir, c.dataDir) << c.saverNum;
        EXPECT_EQ(app.m_pMainWnd, nullptr);
    }
}

TEST(Settings, OperationsReadTheStoreAfreshWithTheirDefaults) {
    HeadlessBackend b;
    b.Install();
    CSaverApp app(SaverModes());
    MemorySettingsStore& s = b.MemorySettings();
    EXPECT_EQ(app.ReadSaverNum(), -1);
    EXPECT_EQ(app.ReadDemoSaverNum(), -1);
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
    for (const Case& c : cases) {
        s.SetString("AppDir", c.stored);
        app.ReadAppDir(dir);
        EXPECT_EQ(dir, c.appDir);
        app.GetDataDir(dir);
        EXPECT_EQ(dir, c.dataDir);
    }
    app.OverrideDataDir("/elsewhere/data");
    app.GetDataDir(dir);
    EXPECT_EQ(dir, "/elsewhere/data/");

    EXPECT_TRUE(app.WriteSaverNum(3));
    EXPECT_EQ(app.ReadSaverNum(), 3);
    s.SetString("DemoSaverNum", "-1");
    EXPECT_EQ(app.ReadDemoSaverNum(), -1);
    s.SetString("SaverNum", "abc");
    EXPECT_EQ(app.ReadSaverNum(), -1);
    s.writable = false;
    EXPECT_FALSE(app.WriteSaverNum(2));
}

// --help tells every setting the program reads and every switch it takes.
TEST(Usage, NamesEverySettingAndSwitch) {
    const std::string usage = ProgramUsage();
    for (const char* name : {"SaverNum=", "DemoSaverNum=", "AppDir=", "Scale=", "/s", "/c", "/p", "--root", "-window-id",
                             "--mode", "--help"})
        EXPECT_NE(usage.find(name), std::string::npos) << name;
}

}  // namespace
}  // namespace lumi
