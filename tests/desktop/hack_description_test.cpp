// lumidrea.xml, the hack description xscreensaver-settings reads: its command line must be one
// the program takes as a hack, and its choices must name the five savers in order.
#include <gtest/gtest.h>

#include <regex>

#include "desktop_harness.h"
#include "platform/desktop/hack_options.h"

namespace lumi::test {
namespace {

TEST(HackDescription, ItsArgumentsStartEachSaverAsAHack) {
    const std::string xml = ReadFile(LUMIDREA_HACK_XML);
    ASSERT_FALSE(xml.empty());
    EXPECT_NE(xml.find("<screensaver name=\"lumidrea\""), std::string::npos);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(xml, m, std::regex("<command arg=\"([^\"]*)\"/>")));
    const std::string command = m[1];

    std::vector<std::optional<int>> modes;
    const std::regex option("<option id=\"[a-z]+\"[^>]*?(arg-set=\"([^\"]*)\")?\\s*/>");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), option); it != std::sregex_iterator(); ++it) {
        std::vector<std::string> args{"lumidrea", command};
        std::istringstream extra((*it)[2].str());
        for (std::string word; extra >> word;) args.push_back(word);
        const HackOptions o = ParseHackOptions(args, nullptr);
        EXPECT_TRUE(o.active) << it->str();
        EXPECT_TRUE(o.warnings.empty()) << it->str();
        modes.push_back(o.mode);
    }
    const std::vector<std::optional<int>> expected{std::nullopt, 0, 1, 2, 3, 4};
    EXPECT_EQ(modes, expected);
}

}  // namespace
}  // namespace lumi::test
