/*
 * Checks how ParseHackOptions turns command-line arguments and one environment value into a hack's
 * options, how ParseWindowId reads a window id, and how ModeOverrideSettings answers one setting
 * itself while passing everything else to the store it wraps. The first test runs a table of cases
 * and compares active, window and mode for each. The second looks only at whether any warnings
 * come back.
 */
#include <gtest/gtest.h>

#include "platform/desktop/hack_options.h"

namespace lumi {
namespace {

TEST(HackOptions, RecognisesTheWaysXscreensaverStartsAHack) {
    struct Case {
        std::vector<std::string> args;
        // The environment value given as ParseHackOptions' second argument; nullptr means there is
        // none.
        const char* env;
        bool active;
        // Expected 0 when neither the arguments nor the environment name a window.
        unsigned long window;
        std::optional<int> mode;
    };
    const Case cases[] = {
        {{"lumidrea", "/s"}, nullptr, false, 0, std::nullopt},
        {{"lumidrea", "--root"}, nullptr, true, 0, std::nullopt},
        {{"lumidrea", "-root", "--mode", "3"}, nullptr, true, 0, 3},
        {{"lumidrea", "-window-id", "0x2a00007"}, nullptr, true, 0x2a00007, std::nullopt},
        {{"lumidrea", "--window-id", "44040199"}, nullptr, true, 44040199, std::nullopt},
        // The daemon's window from the environment, hex or decimal; a named window wins.
        {{"lumidrea", "-root"}, "0x400001", true, 0x400001, std::nullopt},
        {{"lumidrea"}, "4194305", true, 4194305, std::nullopt},
        {{"lumidrea", "-window-id", "77"}, "0x400001", true, 77, std::nullopt},
        // --mode alone is no hack; a bad mode is dropped with a warning.
        {{"lumidrea", "--mode", "2"}, nullptr, false, 0, std::nullopt},
        {{"lumidrea", "--root", "--mode", "7"}, nullptr, true, 0, std::nullopt},
        {{"lumidrea", "--root", "--mode"}, nullptr, true, 0, std::nullopt},
        // Arguments after the switch are not looked at as a switch.
        {{"lumidrea", "/p", "1234"}, nullptr, false, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        // Labels each failure with its arguments and environment value, with "-" when there is
        // none.
        SCOPED_TRACE(testing::PrintToString(c.args) + " env " + (c.env ? c.env : "-"));
        const HackOptions o = ParseHackOptions(c.args, c.env);
        EXPECT_EQ(o.active, c.active);
        EXPECT_EQ(o.window, c.window);
        EXPECT_EQ(o.mode, c.mode);
    }
}

TEST(HackOptions, WarnsAboutWhatItCannotUse) {
    // An out-of-range mode, a missing id, an unreadable id and an unreadable environment value
    // each leave at least one warning.
    EXPECT_FALSE(ParseHackOptions({"x", "--root", "--mode", "9"}, nullptr).warnings.empty());
    EXPECT_FALSE(ParseHackOptions({"x", "-window-id"}, nullptr).warnings.empty());
    EXPECT_FALSE(ParseHackOptions({"x", "-window-id", "zz"}, nullptr).warnings.empty());
    EXPECT_FALSE(ParseHackOptions({"x"}, "junk").warnings.empty());
    // A valid mode together with a readable environment value gives no warnings at all.
    EXPECT_TRUE(ParseHackOptions({"x", "--root", "--mode", "4"}, "0x10").warnings.empty());
}

TEST(HackOptions, WindowIdsAreHexWithPrefixOrDecimal) {
    EXPECT_EQ(ParseWindowId("0x1e00004"), 0x1e00004ul);
    EXPECT_EQ(ParseWindowId("0X1E00004"), 0x1e00004ul);
    EXPECT_EQ(ParseWindowId("31457284"), 31457284ul);
    // Rejected: empty, a lone zero, a bare prefix, a sign, spaces around the number, exponent
    // form, a non-hex digit and an eleven-digit decimal.
    for (const char* bad : {"", "0", "0x", "-5", " 12", "12 ", "1e3", "0x1g", "99999999999"})
        EXPECT_EQ(ParseWindowId(bad), std::nullopt) << bad;
}

TEST(HackOptions, ModeOverrideAnswersTheDemoValueOnly) {
    MemorySettingsStore inner;
    inner.SetString("SaverNum", "1");
    inner.SetString("DemoSaverNum", "2");
    inner.SetString("AppDir", "/opt/x");
    // Wraps inner with mode 4. Reading DemoSaverNum gives 4 although inner holds 2. SaverNum and
    // AppDir come from inner, and writes reach inner.
    ModeOverrideSettings s(inner, 4);
    EXPECT_EQ(s.ReadInt("DemoSaverNum"), 4);
    EXPECT_EQ(s.ReadInt("SaverNum"), 1);
    EXPECT_EQ(s.ReadString("AppDir"), "/opt/x");
    EXPECT_TRUE(s.WriteInt("SaverNum", 3));
    EXPECT_EQ(inner.ReadInt("SaverNum"), 3);
}

}  // namespace
}  // namespace lumi
