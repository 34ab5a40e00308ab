// The selection dialog (/c) of the real program in GTK, driven from the keyboard as a user would.
#include <gtest/gtest.h>
#include <signal.h>

#include "desktop_harness.h"
#include "platform/core/settings_store.h"

namespace lumi::test {
namespace {

struct DialogCase {
    const char* name;
    std::optional<std::string> stored;  // SaverNum before
    std::vector<std::string> keys;      // after the dialog has the focus (on OK)
    std::optional<std::int32_t> after;  // SaverNum after
};

// Focus starts on OK; Tab goes to Cancel, then into the radio group at its checked button,
// where the arrows move the check; Tab from the group reaches OK again.
const DialogCase kCases[] = {
    {"choose the finger saver, OK", std::nullopt, {"Tab", "Tab", "Down", "Down", "Down", "Down", "Tab", "Return"}, 4},
    {"choose it, then Escape", std::nullopt, {"Tab", "Tab", "Down", "Down", "Down", "Down", "Escape"}, std::nullopt},
    {"choose it, then the cancel button", "2", {"Tab", "Tab", "Down", "Down", "Tab", "Tab", "Return"}, 2},
    {"the stored rose saver is checked: one down is the finger saver", "3", {"Tab", "Tab", "Down", "Tab", "Return"}, 4},
    {"nothing checked for a stored 7: OK stores -1", "7", {"Return"}, -1},
};

TEST(DesktopSelectionDialog, StoresTheChoiceOnOkOnly) {
    if (!HaveTool("xdotool")) GTEST_SKIP() << "xdotool is not installed (apt-get install xdotool)";
    for (const DialogCase& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string why;
        auto x = Xvfb::Start(800, 600, 24, why);
        if (!x) GTEST_SKIP() << why;
        TempDir dir;
        const std::string settings = dir.File("settings.ini");
        if (c.stored) WriteFile(settings, "[Settings]\nSaverNum=" + *c.stored + "\n");

        auto program = Child::Start({ProgramPath(), "/c"}, x->Env(settings));
        const auto dialog = x->WaitForWindow("ソラノハコ", 15s);
        ASSERT_TRUE(dialog) << "no dialog titled ソラノハコ";
        ASSERT_TRUE(x->WaitForFocus(*dialog, 5s));
        if (const char* shots = std::getenv("LUMIDREA_SCREENSHOTS"))
            x->Screenshot(std::string(shots) + "/selection-dialog.png");
        std::vector<std::string> cmd{"xdotool", "key", "--delay", "50"};
        cmd.insert(cmd.end(), c.keys.begin(), c.keys.end());
        ASSERT_EQ(x->Run(cmd), 0);
        EXPECT_EQ(program->WaitExit(10s), 0);
        IniSettingsStore store(settings);
        EXPECT_EQ(store.ReadInt("SaverNum"), c.after);
    }
}

TEST(DesktopSelectionDialog, NoArgumentShowsItTooAndAHostNumberGivesItNoOwner) {
    if (!HaveTool("xdotool")) GTEST_SKIP() << "xdotool is not installed (apt-get install xdotool)";
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"/c:1234"}}) {
        std::string why;
        auto x = Xvfb::Start(800, 600, 24, why);
        if (!x) GTEST_SKIP() << why;
        TempDir dir;
        std::vector<std::string> argv{ProgramPath()};
        argv.insert(argv.end(), args.begin(), args.end());
        auto program = Child::Start(argv, x->Env(dir.File("settings.ini")));
        const auto dialog = x->WaitForWindow("ソラノハコ", 15s);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(x->Title(*dialog), "ソラノハコ");
        EXPECT_EQ(x->TransientFor(*dialog), std::nullopt);
        ASSERT_TRUE(x->WaitForFocus(*dialog, 5s));
        ASSERT_EQ(x->Run({"xdotool", "key", "Escape"}), 0);
        EXPECT_EQ(program->WaitExit(10s), 0);
    }
}

TEST(DesktopSelectionDialog, TerminationCancelsIt) {
    std::string why;
    auto x = Xvfb::Start(800, 600, 24, why);
    if (!x) GTEST_SKIP() << why;
    TempDir dir;
    const std::string settings = dir.File("settings.ini");
    auto program = Child::Start({ProgramPath(), "/c"}, x->Env(settings));
    ASSERT_TRUE(x->WaitForWindow("ソラノハコ", 15s));
    kill(program->Pid(), SIGTERM);
    EXPECT_EQ(program->WaitExit(1s), 0);
    EXPECT_EQ(IniSettingsStore(settings).ReadInt("SaverNum"), std::nullopt);
}

}  // namespace
}  // namespace lumi::test
