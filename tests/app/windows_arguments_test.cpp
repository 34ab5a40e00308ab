/*
 * Checks how host-style arguments are rewritten before start-up. The switch letter is lowered, a
 * :number suffix becomes its own argument, and something that is not a known switch, like /a:12,
 * stays whole. DialogOwnerOf then reads a number only after /c, as unsigned 32-bit decimal. Empty,
 * non-digit, negative or overflowing text such as 4294967296 gives 0.
 */
#include <gtest/gtest.h>

#include "app/windows/windows_arguments.h"

namespace lumi {
namespace {

using Args = std::vector<std::string>;

TEST(WindowsArguments, HostFormsBecomeTheSwitchAndItsNumber) {
    struct Case {
        Args given;
        Args normalised;
        std::uint32_t dialogOwner;
    } cases[] = {
        {{"x", "/S"}, {"x", "/s"}, 0},
        {{"x", "/p:1234"}, {"x", "/p", "1234"}, 0},
        {{"x", "/P", "1234"}, {"x", "/p", "1234"}, 0},
        {{"x", "/c:4660"}, {"x", "/c", "4660"}, 4660},
        {{"x", "-C:4660"}, {"x", "-c", "4660"}, 4660},
        {{"x", "/c", "4294967295"}, {"x", "/c", "4294967295"}, 4294967295u},
        {{"x", "/c:"}, {"x", "/c", ""}, 0},
        {{"x", "/c:12ab"}, {"x", "/c", "12ab"}, 0},
        {{"x", "/c:4294967296"}, {"x", "/c", "4294967296"}, 0},
        {{"x", "/c:-5"}, {"x", "/c", "-5"}, 0},
        {{"x", "/c"}, {"x", "/c"}, 0},
        {{"x", "/s:12"}, {"x", "/s", "12"}, 0},
        {{"x", "/a:12"}, {"x", "/a:12"}, 0},
        {{"x"}, {"x"}, 0},
    };
    for (const Case& c : cases) {
        const Args got = NormaliseWindowsArguments(c.given);
        EXPECT_EQ(got, c.normalised) << c.given.back();
        EXPECT_EQ(DialogOwnerOf(got), c.dialogOwner) << c.given.back();
    }
}

}  // namespace
}  // namespace lumi
