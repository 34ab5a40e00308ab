// The worked example of docs/authoring.md, run as it stands: its shell blocks in order, with the
// built tools first on the path and a copy of the demo data as the folder to install into.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "engine/pack_writer.h"
#include "tool_runner.h"

namespace lumi::tooltest {
namespace {

namespace fs = std::filesystem;

// The ```sh blocks after the heading "## Worked example", up to the next heading of that level.
std::string WorkedExample(const std::string& guide) {
    std::istringstream in(guide);
    std::string line, script;
    bool inExample = false, inBlock = false;
    while (std::getline(in, line)) {
        if (!inBlock && line.rfind("## ", 0) == 0) inExample = line == "## Worked example";
        if (!inExample) continue;
        if (line == "```sh") inBlock = true;
        else if (inBlock && line == "```") inBlock = false;
        else if (inBlock) script += line + "\n";
    }
    return script;
}

TEST(AuthoringGuide, WorkedExampleRunsEndToEnd) {
    const std::string script = WorkedExample(ReadFileText(LUMIDREA_AUTHORING_GUIDE));
    ASSERT_NE(script.find("lumidrea-pack"), std::string::npos) << script;
    TempDir work, installed;
    fs::copy(LUMIDREA_BUILD_DATA_DIR, installed.Path(), fs::copy_options::recursive);
    ASSERT_TRUE(WriteText(work / "example.sh", script));
    const std::string tools = fs::path(LUMIDREA_CHECK_EXE).parent_path().string();
    const auto run = RunTool("/bin/bash", {"-c", "cd '" + work.Path() + "' && export PATH='" + tools + "':\"$PATH\" LUMIDREA_DATA='" +
                                                     installed.Path() + "' && bash -eu -o pipefail example.sh"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;

    // What each step promised is there.
    for (const char* file : {"wheel.dat", "wheel.gif", "roses.gif", "tiles.png", "mydata/bara2.cfg", "mydata/REVIEW07.JPG"})
        EXPECT_TRUE(fs::is_regular_file(work / file)) << file;
    EXPECT_NE(run.out.find("wheel.dat: 4 frames\nframe 1: 64 x 64"), std::string::npos) << run.out;
    EXPECT_EQ(ReadFileText(installed / "bara2.cfg"), ReadFileText(work / "wheel.cfg"));
    EXPECT_EQ(ReadFileText(installed / "wheel.dat"), ReadFileText(work / "wheel.dat"));
    const auto check = RunTool(LUMIDREA_CHECK_EXE, {installed.Path()});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_EQ(check.out.find("warning:"), std::string::npos) << check.out;
}

}  // namespace
}  // namespace lumi::tooltest
