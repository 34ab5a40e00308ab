// The program's command line as a person at a terminal meets it: help, version, the switch that
// does nothing, and a run without a display.
#include <gtest/gtest.h>

#include "desktop_harness.h"

namespace lumi::test {
namespace {

// Runs the program with stderr joined to stdout; returns the exit code and every line.
struct Outcome {
    std::optional<int> code;
    std::vector<std::string> lines;
};
// The sh wrapper sends stderr to stdout, so both streams come back as one ordered list of lines.
Outcome RunJoined(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                  bool onTerminal = false) {
    std::vector<std::string> wrapper{"sh", "-c", "exec \"$@\" 2>&1", "sh"};
    std::vector<std::string> args = argv;
    // Replaces the wrapper with script, each argument in single quotes. -q keeps script quiet, -e
    // passes on the program's exit code, -c runs the command, and /dev/null discards the
    // typescript.
    if (onTerminal) {
        // script gives the program a terminal of its own (stdin, stdout and stderr).
        std::string command;
        for (const std::string& a : argv) command += "'" + a + "' ";
        wrapper.clear();
        args = {"script", "-qec", command, "/dev/null"};
    }
    auto child = Child::Start(args, env, wrapper);
    Outcome o;
    // A child that could not start leaves code empty, which callers test before using it.
    if (!child) return o;
    o.code = child->WaitExit(20s);
    // After the exit, drains the remaining output until a read waits 200 ms with no line.
    while (child->ReadLine(200ms)) {
    }
    for (std::string line : child->Lines()) {
        // Output through a terminal ends lines with CR LF, so the CR is dropped to compare with
        // piped output.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        o.lines.push_back(line);
    }
    return o;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

TEST(CommandLine, HelpAndVersionNeedNoDisplay) {
    TempDir dir;
    // An empty DISPLAY and a settings file in a temporary folder keep the run away from any
    // display and from the user's settings.
    const std::map<std::string, std::string> env{{"DISPLAY", ""}, {"LUMIDREA_SETTINGS", dir.File("s.ini")}};
    for (const char* help : {"--help", "-h"}) {
        const Outcome o = RunJoined({ProgramPath(), help}, env);
        EXPECT_EQ(o.code, 0) << help;
        const std::string text = Joined(o.lines);
        // rfind at position 0 tests that the text starts with the usage line.
        EXPECT_EQ(text.rfind("usage: lumidrea", 0), 0u) << text;
        for (const char* needed : {"/s", "/c", "/p WINDOW", "--root", "-window-id", "--mode N", "Data: "})
            EXPECT_NE(text.find(needed), std::string::npos) << needed;
        EXPECT_NE(text.find("here: " + dir.File("s.ini")), std::string::npos) << text;
    }
    const Outcome v = RunJoined({ProgramPath(), "--version"}, env);
    EXPECT_EQ(v.code, 0);
    EXPECT_EQ(v.lines, (std::vector<std::string>{"lumidrea 1.0.0"}));
}

TEST(CommandLine, WithoutADisplayTheRunFailsAndSaysSo) {
    TempDir dir;
    // An empty DISPLAY and :97, a server the test never starts, must both end with code 1 and one
    // line that names the cause.
    for (const char* display : {"", ":97"}) {
        SCOPED_TRACE(display);
        for (const char* road : {"/s", "/c", "/p"}) {
            std::vector<std::string> argv{ProgramPath(), road};
            if (std::string(road) == "/p") argv.push_back("1234");
            const Outcome o = RunJoined(argv, {{"DISPLAY", display}, {"LUMIDREA_SETTINGS", dir.File("s.ini")}});
            ASSERT_TRUE(o.code);
            EXPECT_EQ(*o.code, 1) << road;
            ASSERT_EQ(o.lines.size(), 1u) << Joined(o.lines);
            EXPECT_EQ(o.lines[0].rfind("lumidrea: ", 0), 0u) << o.lines[0];
            EXPECT_NE(o.lines[0].find(*display ? "cannot open the X display :97" : "no display"), std::string::npos)
                << o.lines[0];
        }
    }
}

// Under a real display these switches end start-up with code 0. Piped, nothing is printed; on a
// terminal one line says why.
TEST(CommandLine, ASwitchThatDoesNothingSaysWhyOnATerminalOnly) {
    if (!HaveTool("script")) GTEST_SKIP() << "script is not installed (util-linux)";
    std::string why;
    auto x = Xvfb::Start(640, 480, 24, why);
    if (!x) GTEST_SKIP() << why;
    TempDir dir;
    const std::string settings = dir.File("s.ini");
    struct Case {
        std::vector<std::string> args;
        std::string stored;
        std::string said;  // on a terminal
    };
    const Case cases[] = {
        {{"/x"}, "", "lumidrea: unknown switch '/x'; nothing to do (see lumidrea --help)"},
        {{"/S"}, "", "lumidrea: unknown switch '/S'; nothing to do (see lumidrea --help)"},
        {{"/s"}, "SaverNum=9\n", "lumidrea: SaverNum=9 in " + settings + " is not a saver number 0 to 4; nothing to run"},
        {{"/s"}, "SaverNum=1\nDemoSaverNum=7\n",
         "lumidrea: DemoSaverNum=7 in " + settings + " is not a saver number 0 to 4; nothing to run"},
        {{"/p"}, "", "lumidrea: /p needs the id of a window to preview in, not ''"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        // The settings file gets a [Settings] section before each case's stored lines.
        WriteFile(settings, "[Settings]\n" + c.stored);
        std::vector<std::string> argv{ProgramPath()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const Outcome piped = RunJoined(argv, x->Env(settings));
        EXPECT_EQ(piped.code, 0);
        EXPECT_TRUE(piped.lines.empty()) << Joined(piped.lines);
        const Outcome terminal = RunJoined(argv, x->Env(settings), true);
        EXPECT_EQ(terminal.code, 0);
        EXPECT_EQ(terminal.lines, std::vector<std::string>{c.said});
    }
}

}  // namespace
}  // namespace lumi::test
