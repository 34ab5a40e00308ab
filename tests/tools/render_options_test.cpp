// The command line of lumidrea-render: what it accepts, its defaults, and what it refuses.
#include <gtest/gtest.h>

#include "tools/render/render_options.h"

namespace lumi::render {
namespace {

TEST(RenderOptions, DefaultsWithOnlyTheMode) {
    // The result carries options only on success and an error text otherwise.
    const auto p = ParseRenderOptions({"--mode", "3"});
    ASSERT_TRUE(p.options) << p.error;
    const RenderOptions& o = *p.options;
    EXPECT_EQ(o.mode, 3);
    EXPECT_EQ(o.width, 640);
    EXPECT_EQ(o.height, 480);
    EXPECT_EQ(o.depth, 32);
    EXPECT_FALSE(o.format555);
    EXPECT_EQ(o.scale, 1);
    // time stays unset rather than taking a default value.
    EXPECT_FALSE(o.time.has_value());
    EXPECT_EQ(o.ms, 10000);
    EXPECT_TRUE(o.dataDir.empty());
    EXPECT_TRUE(o.out.empty() && o.framesDir.empty() && o.gif.empty() && o.log.empty() && o.desktop.empty());
    EXPECT_FALSE(o.reads);
}

TEST(RenderOptions, EveryOptionTakesItsValue) {
    // Every option is given with its value as a separate argument, and --reads takes none.
    const auto p = ParseRenderOptions({"--mode", "1", "--data", "/d/dat", "--size", "800x600", "--depth", "16", "--format",
                                       "555", "--time", "123", "--ms", "2500", "--desktop", "d.png", "--out", "o.png",
                                       "--frames", "fr", "--gif", "g.gif", "--every", "40", "--log", "l.jsonl", "--reads"});
    ASSERT_TRUE(p.options) << p.error;
    const RenderOptions& o = *p.options;
    EXPECT_EQ(o.mode, 1);
    EXPECT_EQ(o.dataDir, "/d/dat");
    EXPECT_EQ(o.width, 800);
    EXPECT_EQ(o.height, 600);
    EXPECT_EQ(o.depth, 16);
    EXPECT_TRUE(o.format555);
    EXPECT_EQ(o.time, 123);
    EXPECT_EQ(o.ms, 2500);
    EXPECT_EQ(o.desktop, "d.png");
    EXPECT_EQ(o.out, "o.png");
    EXPECT_EQ(o.framesDir, "fr");
    EXPECT_EQ(o.gif, "g.gif");
    EXPECT_EQ(o.every, 40);
    EXPECT_EQ(o.log, "l.jsonl");
    EXPECT_TRUE(o.reads);
}

TEST(RenderOptions, ValuesAfterAnEqualsSign) {
    // The form --name=value is accepted too, and a run time of 0 ms is allowed.
    const auto p = ParseRenderOptions({"--mode=4", "--size=320x200", "--ms=0"});
    ASSERT_TRUE(p.options) << p.error;
    EXPECT_EQ(p.options->mode, 4);
    EXPECT_EQ(p.options->width, 320);
    EXPECT_EQ(p.options->height, 200);
    EXPECT_EQ(p.options->ms, 0);
}

TEST(RenderOptions, ScaleIsAWholeFactorOrAuto) {
    const struct {
        const char* value;
        int scale;
    } cases[] = {{"1", 1}, {"4", 4}, {"8", 8}, {"auto", 0}};
    for (const auto& c : cases) {
        const auto p = ParseRenderOptions({"--mode", "3", "--scale", c.value});
        ASSERT_TRUE(p.options) << p.error;
        EXPECT_EQ(p.options->scale, c.scale) << c.value;
    }
}

TEST(RenderOptions, SceneWithoutAMode) {
    // --scene stands in place of --mode, which stays at -1. The background takes an optional # and
    // hex digits in either case and is stored as 0xRRGGBB.
    const auto p = ParseRenderOptions({"--scene", "my.cfg", "--background=#1A2b3C"});
    ASSERT_TRUE(p.options) << p.error;
    EXPECT_EQ(p.options->scene, "my.cfg");
    EXPECT_EQ(p.options->background, 0x1A2B3Cu);
    EXPECT_EQ(p.options->mode, -1);
    const auto plain = ParseRenderOptions({"--scene", "my.cfg"});
    ASSERT_TRUE(plain.options) << plain.error;
    // Without --background the optional stays empty.
    EXPECT_FALSE(plain.options->background);
}

TEST(RenderOptions, RefusesWhatIsNotInTheContract) {
    struct Case {
        std::vector<std::string> args;
        const char* why;
    };
    // Options depend on one another: --every needs --frames or --gif and they need it, --reads
    // needs --log and takes no value, and --background needs --scene. "Auto" is refused because
    // the case of auto matters.
    const Case cases[] = {
        {{}, "no mode"},
        {{"--size", "640x480"}, "no mode"},
        {{"--mode", "5"}, "mode above 4"},
        {{"--mode", "-1"}, "negative mode"},
        {{"--mode", "two"}, "mode not a number"},
        {{"--mode", "3x"}, "trailing text"},
        {{"--mode"}, "missing value"},
        {{"--mode", "1", "--depth", "15"}, "depth not 8, 16, 24, 32"},
        {{"--mode", "1", "--format", "556"}, "format not 565 or 555"},
        {{"--mode", "1", "--size", "640"}, "size without height"},
        {{"--mode", "1", "--size", "0x480"}, "zero width"},
        {{"--mode", "1", "--size", "-5x480"}, "negative width"},
        {{"--mode", "1", "--time", "-3"}, "negative time"},
        {{"--mode", "1", "--ms", "1.5"}, "fractional ms"},
        {{"--mode", "1", "--frames", "dir"}, "frames without every"},
        {{"--mode", "1", "--gif", "a.gif"}, "gif without every"},
        {{"--mode", "1", "--every", "100"}, "every without frames or gif"},
        {{"--mode", "1", "--frames", "d", "--every", "0"}, "every of zero"},
        {{"--mode", "1", "--speed", "2"}, "unknown option"},
        {{"--mode", "1", "extra"}, "stray argument"},
        {{"--mode", "1", "--out", ""}, "empty file name"},
        {{"--mode", "3", "--scene", "a.cfg"}, "mode and scene together"},
        {{"--mode", "3", "--background", "102030"}, "background without scene"},
        {{"--scene", "a.cfg", "--background", "10203"}, "background of five digits"},
        {{"--scene", "a.cfg", "--background", "red"}, "background not a colour"},
        {{"--scene", ""}, "empty scene name"},
        {{"--mode", "3", "--scale", "0"}, "scale of zero"},
        {{"--mode", "3", "--scale", "9"}, "scale above 8"},
        {{"--mode", "3", "--scale", "Auto"}, "scale neither a number nor auto"},
        {{"--mode", "3", "--reads"}, "reads without a log"},
        {{"--mode", "3", "--log", "l.jsonl", "--reads=yes"}, "reads with a value"},
    };
    for (const Case& c : cases) {
        const auto p = ParseRenderOptions(c.args);
        EXPECT_FALSE(p.options) << c.why;
        // Every refusal must come with a message as well as no options.
        EXPECT_FALSE(p.error.empty()) << c.why;
    }
}

TEST(RenderOptions, UsageNamesEveryOption) {
    // The usage text must mention every option the parser accepts.
    const std::string usage = RenderUsage();
    for (const char* option : {"--mode", "--scene", "--background", "--data", "--size", "--depth", "--format", "--scale", "--time", "--ms",
                               "--desktop", "--out", "--frames", "--every", "--gif", "--log", "--reads"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace lumi::render
