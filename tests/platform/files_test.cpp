/*
 * Tests the file, profile-string, INI and settings-store layers against real files, plus the
 * command-line splitter. The TempDir fixture gives each test a fresh folder that it removes
 * afterwards, and its Write helper creates files there. Tests that need to inject read faults, or
 * to collect the messages shown to the user, install a HeadlessBackend. The settings tests use
 * POSIX calls (chmod, chown, umask, symlinks, setenv) to check that modes, owners and links
 * survive a write.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/app.h"
#include "platform/core/file.h"
#include "platform/core/ini_file.h"
#include "platform/core/settings_store.h"
#include "platform/headless/headless_backend.h"

namespace lumi {
namespace {
namespace fs = std::filesystem;

// Fixture giving each test its own folder under the system temp directory, named by process id and
// test name so that concurrent test processes and different tests never share one.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("lumidrea-test-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears a folder left by an earlier run with the same process id and test name, so every
        // test starts from an empty folder.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Creates any parent folders, so names like "cfg/settings.ini" work. The stream is binary so
    // that "\r\n" reaches the file unchanged, which the line-ending cases depend on.
    std::string Write(const std::string& name, const std::string& content) {
        const fs::path p = dir / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }
    fs::path dir;
};

using Files = TempDir;

// The last line has no newline but is still returned; only the read after it fails.
TEST_F(Files, ReadStringDropsLineEndsAndStopsAtTheEnd) {
    const std::string path = Write("lines.txt", "first\r\nsecond\nlast-no-newline");
    CStdioFile f;
    ASSERT_TRUE(f.Open(path));
    std::string line;
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_EQ(line, "first");
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_EQ(line, "second");
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_EQ(line, "last-no-newline");
    EXPECT_FALSE(f.ReadString(line));
}

TEST_F(Files, ReadsFailingMidwayRaiseTheFileException) {
    const std::string path = Write("data.bin", std::string(100, 'x'));
    char buf[64];
    {
        CFile f;
        ASSERT_TRUE(f.Open(path));
        EXPECT_EQ(f.Read(buf, 64), 64u);
        EXPECT_EQ(f.Read(buf, 64), 36u);  // a short read at the end is no error
    }
    // The backend is installed only after the first block, so those reads run with no fault rule.
    HeadlessBackend backend;
    backend.Install();
    const std::string other = Write("other.txt", "a\nb\n");
    // The second file named so breaks after 10 bytes; files named otherwise and later are untouched.
    backend.faults.reads.FailAfter(10, "data.bin", 1);
    // Each round opens other.txt and then data.bin, so only the second opening of data.bin (round
    // 1) is hit. It reads 8 bytes fine, then the next 8 would pass byte 10 and throw. Rounds 0 and
    // 2 read 8 then 64 of the 100 bytes.
    for (int open = 0; open < 3; ++open) {
        SCOPED_TRACE(open);
        CStdioFile text;
        ASSERT_TRUE(text.Open(other));
        std::string line;
        EXPECT_TRUE(text.ReadString(line));
        CFile f;
        ASSERT_TRUE(f.Open(path));
        EXPECT_EQ(f.Read(buf, 8), 8u);
        if (open == 1) {
            EXPECT_THROW(f.Read(buf, 8), CFileException);
            EXPECT_THROW(f.Read(buf, 1), CFileException);  // and stays broken
        } else {
            EXPECT_EQ(f.Read(buf, 64), 64u);
        }
    }
}

TEST_F(Files, NamesFromWindowsFindTheirFiles) {
    Write("Dat/Bara1.CFG", "x");
    // A Windows-style name, with a backslash and different case, still finds "Dat/Bara1.CFG";
    // GetFilePath reports the name as spelled on disk.
    const std::string asWritten = (dir / "dat\\bara1.cfg").string();
    CFile f;
    ASSERT_TRUE(f.Open(asWritten));
    EXPECT_EQ(fs::path(f.GetFilePath()).filename(), "Bara1.CFG");
    EXPECT_FALSE(f.Open((dir / "dat/missing.cfg").string()));
    EXPECT_FALSE(f.Open(dir.string()));  // a folder is not a file
}

using Ini = TempDir;

// The cases show that section and key match regardless of case, that spaces around keys and values
// and the quotes around a value are dropped, and that the first of two keys differing only in case
// wins. A missing key, section or file gives the default.
TEST_F(Ini, ReadsLikeTheProfileFunctions) {
    const std::string path = Write("conf.lst",
                                   "; comment\n[CONFIG]\n0 = 12 \n 1=\"7\"\nKEY=first\nkey=second\n"
                                   "[Move]\n3=  -4x\n[other]\n0=99\n");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"CONFIG", "0", "12"}, {"config", "1", "7"}, {"CONFIG", "key", "first"},
        {"MOVE", "3", "-4x"},  {"MOVE", "9", "ERR"},  {"missing", "0", "ERR"},
    };
    for (const Case& c : cases) EXPECT_EQ(GetPrivateProfileString(c.section, c.key, "ERR", path), c.expected) << c.key;
    EXPECT_EQ(GetPrivateProfileString("CONFIG", "0", "ERR", (dir / "none.lst").string()), "ERR");
    // A buffer of 2 leaves room for one character and the terminator, so "12" becomes "1".
    EXPECT_EQ(GetPrivateProfileString("CONFIG", "0", "ERR", path, 2), "1");  // the buffer bounds the value
}

// The expected texts show that Parse and Text turn "\r\n" into "\n" and end the text with a
// newline. A replaced line loses its surrounding spaces.
TEST_F(Ini, SettingAValueKeepsEveryOtherLine) {
    struct Case {
        const char* name;
        const char* before;
        const char* section;
        const char* key;
        const char* after;
    } cases[] = {
        {"replaces the first match in place", "; mine\r\n[S]\r\n a = 1 \r\nA=2\r\n\r\n[T]\r\nb=3", "s", "A",
         "; mine\n[S]\na=9\nA=2\n\n[T]\nb=3\n"},
        {"adds after the section's last key, before the empty lines", "[S]\na=1\n\n\n[T]\nb=3\n", "S", "c",
         "[S]\na=1\nc=9\n\n\n[T]\nb=3\n"},
        {"adds the section at the end", "[S]\na=1", "New", "k", "[S]\na=1\n[New]\nk=9\n"},
        {"starts an empty file", "", "S", "a", "[S]\na=9\n"},
        {"keys before any section belong to the nameless one", "a=1\n[S]\n", "", "a", "a=9\n[S]\n"},
    };
    for (const Case& c : cases) {
        IniFile ini = IniFile::Parse(c.before);
        ini.Set(c.section, c.key, "9");
        EXPECT_EQ(ini.Text(), c.after) << c.name;
        EXPECT_EQ(ini.Get(c.section, c.key), "9") << c.name;
    }
}

TEST_F(Ini, TheReaderHoldsWhatTheLinesSayNotOneRecordPerLine) {
    // Sixteen mebibytes of empty lines, then the one key: the parser is not bounded by the file
    // size, and empty lines must not cost it anything beyond their bytes.
    std::string text(std::size_t{16} << 20, '\n');
    text += "[CONFIG]\r\n0 = 12\r\n";
    const IniFile ini = IniFile::Parse(text);
    EXPECT_EQ(ini.Get("config", "0"), "12");
    // Both "\r\n" line ends lose their '\r', so the text is exactly 2 bytes shorter.
    EXPECT_EQ(ini.Text().size(), text.size() - 2);  // line ends without their carriage returns
}

TEST_F(Ini, FilesLongerThanOneMebibyteAreNotReadAndTheUserIsToldWhichOnce) {
    HeadlessBackend backend;
    backend.Install();
    const std::string key = "[CONFIG]\n0=5\n";
    // Builds a file of exactly total bytes with the key at its end, so "fits" sits at
    // kMaxTextFileBytes and "over" is one byte past it.
    auto padded = [&](std::size_t total) { return std::string(total - key.size(), '\n') + key; };
    const std::string fits = Write("fits.lst", padded(kMaxTextFileBytes));
    const std::string over = Write("over.lst", padded(kMaxTextFileBytes + 1));
    const std::string huge = Write("huge.lst", padded(std::size_t{16} << 20));
    EXPECT_EQ(GetPrivateProfileString("CONFIG", "0", "ERR", fits), "5");
    EXPECT_TRUE(backend.Messages().empty());
    for (int read = 0; read < 3; ++read) {
        EXPECT_EQ(GetPrivateProfileString("CONFIG", "0", "ERR", over), "ERR");
        EXPECT_EQ(GetPrivateProfileString("CONFIG", "0", "ERR", huge), "ERR");
    }
    // Three rounds of reads on each oversized file gave one message per file, not one per read.
    ASSERT_EQ(backend.Messages().size(), 2u);
    EXPECT_EQ(backend.Messages()[0].text, "ファイルが大きすぎます（1 MiB まで）\n" + over);
    EXPECT_EQ(backend.Messages()[1].text, "ファイルが大きすぎます（1 MiB まで）\n" + huge);
    // A new run tells again.
    TheTooLongFileNotices().Reset();
    EXPECT_EQ(GetPrivateProfileString("CONFIG", "0", "ERR", over), "ERR");
    ASSERT_EQ(backend.Messages().size(), 3u);
    EXPECT_EQ(backend.Messages()[2].text, backend.Messages()[0].text);

    // A settings file that long reads as absent, and a write leaves it as it was.
    const std::string settings = Write("settings.ini", "[Settings]\nSaverNum=2\n" + std::string(kMaxTextFileBytes, '\n'));
    IniSettingsStore store(settings);
    EXPECT_FALSE(store.ReadInt("SaverNum"));
    EXPECT_FALSE(store.WriteInt("SaverNum", 3));
    EXPECT_EQ(store.LastWriteFailure().reason, StoreFailure::TooLarge);
    EXPECT_EQ(store.LastWriteFailure().where, settings);
    // The file is 22 bytes of header and key plus kMaxTextFileBytes newlines, so it is over the
    // limit; its unchanged size shows the refused write did not touch it. It adds one notice.
    EXPECT_EQ(fs::file_size(settings), kMaxTextFileBytes + 22);
    EXPECT_EQ(backend.Messages().size(), 4u);
}

using Settings = TempDir;

// A store whose folder does not exist reads every value as absent.
TEST_F(Settings, MissingOrMalformedValuesReadAsAbsent) {
    IniSettingsStore missing((dir / "none" / "settings.ini").string());
    EXPECT_FALSE(missing.ReadInt("SaverNum"));
    EXPECT_FALSE(missing.ReadString("AppDir"));

    const std::string path = Write("settings.ini",
                                   "[settings]\nsavernum = 3 \nDemoSaverNum=abc\nAppDir= /opt/lumidrea/ \n"
                                   "garbage line\n[Other]\nSaverNum=4\n");
    IniSettingsStore store(path);
    // The value comes from "[settings]", not "[Other]": section and key match regardless of case,
    // and the value is trimmed.
    EXPECT_EQ(store.ReadInt("SaverNum"), 3);
    EXPECT_FALSE(store.ReadInt("DemoSaverNum"));
    EXPECT_EQ(store.ReadString("AppDir"), "/opt/lumidrea/");

    const char* malformed[] = {"", "-", "3x", "1 2", "99999999999", "0x10"};
    // ParseSettingInt rejects an empty string, a lone sign, trailing characters, inner spaces,
    // values beyond int and hex; it accepts surrounding spaces and a plus sign.
    for (const char* text : malformed) EXPECT_FALSE(ParseSettingInt(text)) << text;
    EXPECT_EQ(ParseSettingInt(" -1 "), -1);
    EXPECT_EQ(ParseSettingInt("+4"), 4);
}

TEST_F(Settings, WritesReplaceTheFileWholeAndKeepOtherValues) {
    const std::string path = Write("cfg/settings.ini", "# mine\n[Settings]\nAppDir=/srv/saver\nSaverNum=1\n");
    IniSettingsStore store(path);
    ASSERT_TRUE(store.WriteInt("SaverNum", 4));
    ASSERT_TRUE(store.WriteInt("DemoSaverNum", -1));
    EXPECT_EQ(store.ReadInt("SaverNum"), 4);
    EXPECT_EQ(store.ReadInt("DemoSaverNum"), -1);
    EXPECT_EQ(store.ReadString("AppDir"), "/srv/saver");
    // The store replaces the file whole, yet the comment line and the other keys survive, and no
    // ".tmp" file is left beside it.
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("# mine"), std::string::npos);

    // A store whose folder cannot be made fails the write, says where and why, and leaves
    // nothing behind.
    Write("blocker", "a file, not a folder");
    // "blocker" is a regular file, so the folder for the store cannot be created; the failure
    // names that folder.
    IniSettingsStore blocked((dir / "blocker" / "settings.ini").string());
    EXPECT_FALSE(blocked.WriteInt("SaverNum", 2));
    EXPECT_EQ(blocked.LastWriteFailure().reason, StoreFailure::Other);
    EXPECT_EQ(blocked.LastWriteFailure().where, (dir / "blocker").string());
    EXPECT_FALSE(blocked.LastWriteFailure().detail.empty());
}

// The file as the user keeps it: a link stays a link (its target takes the value), the mode and
// the owner stay, and nothing of the write is left beside it.
TEST_F(Settings, AWriteKeepsTheFileAsTheUserHasIt) {
    const std::string real = Write("store/real.ini", "[Settings]\nSaverNum=1\n");
    fs::create_directories(dir / "cfg");
    // The link chain is settings.ini to hop.ini to ../store/real.ini, so the write has to follow
    // two links to reach the real file.
    fs::create_symlink("../store/real.ini", dir / "cfg" / "hop.ini");
    fs::create_symlink("hop.ini", dir / "cfg" / "settings.ini");  // a link to a link
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        // Only root may give a file away, so the owner check runs only as root.
        ASSERT_EQ(::chown(real.c_str(), 65534, 65534), 0);
    }

    IniSettingsStore store((dir / "cfg" / "settings.ini").string());
    ASSERT_TRUE(store.WriteInt("SaverNum", 3));
    EXPECT_TRUE(fs::is_symlink(dir / "cfg" / "settings.ini"));
    EXPECT_TRUE(fs::is_symlink(dir / "cfg" / "hop.ini"));
    EXPECT_EQ(IniSettingsStore(real).ReadInt("SaverNum"), 3);
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
    for (const fs::path& folder : {dir / "cfg", dir / "store"}) {
        std::size_t files = 0;
        // A temporary file is recognised by a name starting with '.'.
        for (const auto& e : fs::directory_iterator(folder)) files += e.path().filename().string()[0] == '.';
        EXPECT_EQ(files, 0u) << "a temporary file is left in " << folder;
    }

    // A link to a file not there yet makes it, with the usual mode; the link stays.
    fs::create_symlink("later.ini", dir / "cfg" / "dangling.ini");
    // With umask 022, a newly made file is expected to get mode 0644 (0666 masked).
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(IniSettingsStore((dir / "cfg" / "dangling.ini").string()).WriteInt("SaverNum", 2));
    ::umask(mask);
    EXPECT_TRUE(fs::is_symlink(dir / "cfg" / "dangling.ini"));
    ASSERT_EQ(::stat((dir / "cfg" / "later.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    // A folder this user may not write to: the write fails with the reason, the file stays.
    if (!root) {
        // Skipped as root, since root ignores folder permissions. The folder's mode is restored
        // afterwards so that TearDown can remove it.
        ASSERT_EQ(::chmod((dir / "store").c_str(), 0555), 0);
        EXPECT_FALSE(store.WriteInt("SaverNum", 4));
        EXPECT_EQ(store.LastWriteFailure().reason, StoreFailure::NotPermitted);
        EXPECT_EQ(store.LastWriteFailure().where, real);
        EXPECT_EQ(IniSettingsStore(real).ReadInt("SaverNum"), 3);
        ::chmod((dir / "store").c_str(), 0755);
    }
}

// The path comes from LUMIDREA_SETTINGS if set, otherwise from XDG_CONFIG_HOME, otherwise from
// HOME/.config. HOME is put back afterwards.
TEST_F(Settings, DefaultPathFollowsTheEnvironment) {
    ::setenv("LUMIDREA_SETTINGS", "/tmp/x/settings.ini", 1);
    EXPECT_EQ(IniSettingsStore::DefaultPath(), "/tmp/x/settings.ini");
    ::unsetenv("LUMIDREA_SETTINGS");
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(IniSettingsStore::DefaultPath(), "/cfg/lumidrea/settings.ini");
    ::unsetenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    const std::string oldHome = home ? home : "";
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(IniSettingsStore::DefaultPath(), "/home/u/.config/lumidrea/settings.ini");
    ::setenv("HOME", oldHome.c_str(), 1);
}

// Whitespace separates arguments and double quotes group them. Two backslashes before a quote give
// one backslash and the quote still toggles, while a backslash-quote gives a literal quote. "\"\""
// gives one empty argument and an empty line gives none.
TEST(CommandLine, SplitsAsTheRunTimeLibraryDoes) {
    struct Case {
        const char* line;
        std::vector<std::string> args;
    } cases[] = {
        {"saver.scr /s", {"saver.scr", "/s"}},
        {"  a   b\t c ", {"a", "b", "c"}},
        {"\"C:\\Program Files\\x.scr\" /p 1234", {"C:\\Program Files\\x.scr", "/p", "1234"}},
        {"a\\\\\"b c\"", {"a\\b c"}},
        {"a\\\"b", {"a\"b"}},
        {"\"\"", {""}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

}  // namespace
}  // namespace lumi
