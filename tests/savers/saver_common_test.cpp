#include <gtest/gtest.h>

#include "saver_fixtures.h"

namespace lumi::test {
namespace {

struct ModeCase {
    int mode;
    const char* name;
};
constexpr ModeCase kAnimated[] = {{1, "wander"}, {2, "revue"}, {3, "rose"}, {4, "finger"}};
constexpr ModeCase kAll[] = {{0, "tile"}, {1, "wander"}, {2, "revue"}, {3, "rose"}, {4, "finger"}};

TEST(Savers, AnimatedSaversOnAnEightBitDisplayEndWithMinusOne) {
    Installation inst;
    for (const ModeCase& c : kAnimated) {
        SaverRun run(c.mode, inst, 640, 480, PixelFormat::Indexed8());
        run.Backend().KeyAt(100);
        EXPECT_EQ(run.Run(1000), -1) << c.name;
        EXPECT_EQ(run.Backend().Now(), 0) << c.name;
        EXPECT_TRUE(run.Backend().Messages().empty()) << c.name;
    }
}

TEST(Savers, InputClosesEverySaverThroughItsBaseWindow) {
    Installation inst;
    struct Input {
        const char* what;
        std::function<void(HeadlessBackend&)> script;
        std::int64_t at;
    } inputs[] = {
        {"key", [](HeadlessBackend& b) { b.KeyAt(700); }, 700},
        {"button", [](HeadlessBackend& b) { b.ButtonAt(700); }, 700},
        {"moves", [](HeadlessBackend& b) { b.MoveAt(300, 100, 100); b.MoveAt(700, 104, 100); }, 700},
    };
    for (const ModeCase& c : kAll) {
        for (const Input& in : inputs) {
            SaverRun run(c.mode, inst);
            in.script(run.Backend());
            EXPECT_EQ(run.Run(5000), 0) << c.name << " " << in.what;
            EXPECT_FALSE(run.Backend().TimedOut()) << c.name << " " << in.what;
            EXPECT_EQ(run.Backend().Now(), in.at) << c.name << " " << in.what;
            EXPECT_TRUE(run.Backend().Windows().AllWindows().empty()) << c.name << " " << in.what;
        }
    }
}

}  // namespace
}  // namespace lumi::test
