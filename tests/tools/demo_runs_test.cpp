// The demo data driving each saver through its paths, run by lumidrea-render as a user would:
// the rose scenes switch, finger and wandering scenes end and follow one another, the revue
// changes its pace at its spotlights' turns, and the tile saver finds every picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "json_lines.h"
#include "tool_runner.h"

namespace lumi::tooltest {
namespace {

struct ModeRun {
    std::vector<JsonObject> events;
    int status = -1;
};

ModeRun RunMode(int mode, int ms, int time) {
    TempDir dir;
    const ToolRun r = RunRender({"--mode", std::to_string(mode), "--ms", std::to_string(ms), "--time", std::to_string(time),
                                 "--log", dir / "l.jsonl", "--reads"});
    ModeRun out;
    out.status = r.status;
    EXPECT_EQ(r.err, "");
    out.events = ParseJsonLines(ReadFileText(dir / "l.jsonl")).value_or(std::vector<JsonObject>{});
    return out;
}

bool WholeScreen(const JsonObject& e) {
    const JsonValue& r = e.at("rect");
    return r.kind == JsonValue::Null || r.items == std::vector<std::int64_t>{0, 0, 640, 480};
}

// Scenes loaded after the first: reads of a scene file, `prefix` and a number then ".cfg".
int LaterSceneLoads(const ModeRun& run, const std::string& prefix) {
    int loads = 0;
    for (const JsonObject& e : run.events) {
        if (e.at("event").text != "read" || e.at("t").number == 0) continue;
        const std::string& file = e.at("file").text;
        if (file.size() <= prefix.size() + 4 || file.rfind(prefix, 0) != 0 || !file.ends_with(".cfg")) continue;
        const std::string number = file.substr(prefix.size(), file.size() - prefix.size() - 4);
        loads += std::all_of(number.begin(), number.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
    }
    return loads;
}

void ExpectNoMessages(const ModeRun& run) {
    for (const JsonObject& e : run.events)
        EXPECT_NE(e.at("event").text, "message") << e.at("text").text;
}

TEST(DemoRuns, RosesSwitchEveryTenSeconds) {
    const ModeRun run = RunMode(3, 21000, 4);
    ASSERT_EQ(run.status, 0);
    ExpectNoMessages(run);
    std::set<std::int64_t> switches;
    for (const JsonObject& e : run.events)
        if (e.at("event").text == "present" && WholeScreen(e) && e.at("t").number > 0) switches.insert(e.at("t").number);
    EXPECT_EQ(switches, (std::set<std::int64_t>{10000, 20000}));
}

TEST(DemoRuns, FingerScenesEndAndFollowOneAnother) {
    const ModeRun run = RunMode(4, 60000, 1);
    ASSERT_EQ(run.status, 0);
    ExpectNoMessages(run);
    EXPECT_GE(LaterSceneLoads(run, "yubi"), 10) << "each scene lasts a few seconds";
}

TEST(DemoRuns, TheFairyIdlesAndFliesFromCellToCell) {
    for (int time : {11, 222}) {
        const ModeRun run = RunMode(1, 60000, time);
        ASSERT_EQ(run.status, 0);
        ExpectNoMessages(run);
        std::int64_t left = 1 << 30, right = -(1 << 30), top = 1 << 30, bottom = -(1 << 30);
        for (const JsonObject& e : run.events) {
            if (e.at("event").text != "present") continue;
            // The first paint shows the whole screen, in pieces where rows stand for the desktop.
            if (WholeScreen(e) || e.at("t").number == 0) continue;
            const auto& r = e.at("rect").items;
            left = std::min(left, r[0]), top = std::min(top, r[1]), right = std::max(right, r[2]), bottom = std::max(bottom, r[3]);
        }
        EXPECT_GE(LaterSceneLoads(run, ""), 15) << "time " << time;
        // Over a minute she visits more than one cell: what changed spans more than a cell.
        EXPECT_GT(right - left, 140) << "time " << time;
        EXPECT_GT(bottom - top, 60) << "time " << time;
    }
}

TEST(DemoRuns, RevueChangesItsPaceWhenTheSpotlightsTurn) {
    // The drift velocity is drawn at random; with these starting times it is not one of the
    // rare near-still ones, under which turns come seldom whatever the data.
    for (int time : {1, 3, 700}) {
        const ModeRun run = RunMode(2, 30000, time);
        ASSERT_EQ(run.status, 0);
        ExpectNoMessages(run);
        std::set<std::int64_t> times;
        for (const JsonObject& e : run.events)
            if (e.at("event").text == "present") times.insert(e.at("t").number);
        std::set<std::int64_t> periods;
        std::int64_t last = -1;
        for (std::int64_t t : times) {
            if (last >= 0) periods.insert(t - last);
            last = t;
        }
        EXPECT_TRUE(periods.count(500)) << "it starts at 500 ms a frame";
        EXPECT_GE(periods.size(), 5u) << "time " << time << ": the pace changes at the turns";
    }
}

TEST(DemoRuns, TileSaverFindsEveryPicture) {
    const ModeRun run = RunMode(0, 20000, 8);
    ASSERT_EQ(run.status, 0);
    ExpectNoMessages(run);
    EXPECT_GT(run.events.size(), 30u);
}

}  // namespace
}  // namespace lumi::tooltest
