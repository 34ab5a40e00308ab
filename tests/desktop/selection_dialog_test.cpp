// The selection dialog (/c) of the real program in GTK, driven from the keyboard as a user would.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "desktop_harness.h"
#include "platform/desktop/dialog_toolkit.h"
#include "platform/core/settings_store.h"

namespace lumi::test {
namespace fs = std::filesystem;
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

// A choice that cannot be stored is told, with the file and the reason, and the dialog stays.
TEST(DesktopSelectionDialog, AChoiceThatCannotBeStoredIsToldAndTheDialogStays) {
    if (!HaveTool("xdotool") || !HaveTool("script") || !HaveTool("setpriv"))
        GTEST_SKIP() << "needs xdotool, script and setpriv";
    std::string why;
    auto x = Xvfb::Start(800, 600, 24, why);
    if (!x) GTEST_SKIP() << why;
    TempDir dir;
    const std::string settings = dir.File("settings.ini");
    WriteFile(settings, "[Settings]\nSaverNum=2\n");
    ASSERT_EQ(chmod(settings.c_str(), 0644), 0);
    // A folder this user may not write to: as root, the program runs as nobody.
    std::string command;
    std::string programPath = ProgramPath();
    if (geteuid() == 0) {
        ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
        // The build may lie below a folder only root may enter: nobody runs a copy of the
        // program and its dialog module from the test's folder.
        const fs::path bin = fs::path(dir.Path()) / "bin";
        const fs::path modules = bin / "lib" / "lumidrea" / "modules";
        const fs::path module = fs::path(programPath).parent_path() / "lib" / "lumidrea" / "modules" / kDialogToolkitModule;
        std::error_code ec;
        fs::create_directories(modules, ec);
        ASSERT_FALSE(ec) << ec.message();
        fs::copy_file(programPath, bin / "lumidrea", ec);
        ASSERT_FALSE(ec) << ec.message();
        fs::copy_file(module, modules / kDialogToolkitModule, ec);
        ASSERT_FALSE(ec) << module << ": " << ec.message();
        for (const fs::path& p : {bin, bin / "lib", bin / "lib" / "lumidrea", modules})
            ASSERT_EQ(chmod(p.c_str(), 0755), 0) << p;
        programPath = (bin / "lumidrea").string();
        command = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    } else {
        ASSERT_EQ(chmod(dir.Path().c_str(), 0555), 0);
    }
    command += "'" + programPath + "' /c";
    auto env = x->Env(settings);
    env["HOME"] = dir.Path();
    // On a terminal the message is written to stderr too, where the test reads it.
    auto program = Child::Start({"script", "-qec", command, "/dev/null"}, env);
    const auto dialog = x->WaitForWindow("ソラノハコ", 15s);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(x->WaitForFocus(*dialog, 5s));
    ASSERT_EQ(x->Run({"xdotool", "key", "Return"}), 0);
    const auto box = x->WaitForWindow("LUMIDREA", 10s);
    ASSERT_TRUE(box) << "no message box";
    ASSERT_TRUE(program->WaitForLine("LUMIDREA: 設定を保存できませんでした。", 10s));
    auto next = [&] {
        std::string line = program->ReadLine(5s).value_or("");
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
    };
    EXPECT_EQ(next(), settings);
    EXPECT_EQ(next(), "書き込みが許可されていません");
    ASSERT_TRUE(x->WaitForFocus(*box, 5s));
    ASSERT_EQ(x->Run({"xdotool", "key", "Return"}), 0);
    // The dialog comes back as the user left it; Escape ends the run without storing.
    const auto again = x->WaitForWindow("ソラノハコ", 10s);
    ASSERT_TRUE(again);
    ASSERT_TRUE(x->WaitForFocus(*again, 10s));
    EXPECT_EQ(program->WaitExit(500ms), std::nullopt);
    ASSERT_EQ(x->Run({"xdotool", "key", "Escape"}), 0);
    EXPECT_EQ(program->WaitExit(10s), 0);
    chmod(dir.Path().c_str(), 0755);
    EXPECT_EQ(IniSettingsStore(settings).ReadInt("SaverNum"), 2);
}

// OK writes through a linked settings file into its target and keeps the target's mode.
TEST(DesktopSelectionDialog, StoringKeepsALinkAndTheFilesMode) {
    if (!HaveTool("xdotool")) GTEST_SKIP() << "xdotool is not installed (apt-get install xdotool)";
    std::string why;
    auto x = Xvfb::Start(800, 600, 24, why);
    if (!x) GTEST_SKIP() << why;
    TempDir dir;
    const std::string target = dir.File("kept.ini");
    WriteFile(target, "; mine\n[Settings]\nSaverNum=3\n");
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    const std::string link = dir.File("settings.ini");
    ASSERT_EQ(symlink("kept.ini", link.c_str()), 0);
    auto program = Child::Start({ProgramPath(), "/c"}, x->Env(link));
    const auto dialog = x->WaitForWindow("ソラノハコ", 15s);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(x->WaitForFocus(*dialog, 5s));
    // The stored rose saver is checked: one down is the finger saver.
    ASSERT_EQ(x->Run({"xdotool", "key", "--delay", "50", "Tab", "Tab", "Down", "Tab", "Return"}), 0);
    EXPECT_EQ(program->WaitExit(10s), 0);
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(IniSettingsStore(target).ReadInt("SaverNum"), 4);
    EXPECT_NE(ReadFile(target).find("; mine"), std::string::npos);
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
