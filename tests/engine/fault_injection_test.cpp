// A read error at each record of a frame pack, met while a scene loads: the clips before the
// broken one stay and are prepared, the list ends there with the messages of a broken record,
// and nothing of the broken clip is left behind.
#include <gtest/gtest.h>

#include "engine/anim_scene.h"
#include "engine_fixtures.h"
#include "platform/core/gdi.h"

namespace lumi {
namespace {
using test::Colour;
using test::EngineEnv;

constexpr char kReadFailed[] = "ファイルの読み込みに失敗しました";

TEST(FaultInjection, AReadErrorAtEachRecordOfAPackEndsTheSceneThere) {
    const std::vector<RGBQUAD> colours{Colour(0, 0, 0), Colour(255, 0, 0), Colour(0, 255, 0)};
    std::vector<PackFrame> frames;
    for (std::uint8_t c = 0; c < 3; ++c) frames.push_back(SolidPackFrame(6 + c, 5, colours, 1 + c % 2));
    // Where each record starts in the pack; the last entry is the pack's end.
    std::vector<std::int64_t> starts{24};
    for (const PackFrame& f : frames) starts.push_back(starts.back() + static_cast<std::int64_t>(BuildFrameRecord(f).size()));

    struct Place {
        const char* name;
        std::int64_t offset;  // from the record's start; -1: its last byte
        std::vector<std::string> messages;
    };
    // Wherever the read fails, the pack is told once as a file that could not be read.
    const Place places[] = {
        {"its first number", 0, {kReadFailed}},
        {"its length", 5, {kReadFailed}},
        {"its file header", 8, {kReadFailed}},
        {"its information header", 8 + 14 + 20, {kReadFailed}},
        {"its last row", -1, {kReadFailed}},
    };
    for (std::size_t record = 0; record < frames.size(); ++record) {
        for (const Place& place : places) {
            SCOPED_TRACE("record " + std::to_string(record + 1) + ", " + place.name);
            EngineEnv env;
            {
                // Clips of one pack share it, read once: the second clip shows a pack of its own.
                ASSERT_TRUE(WriteBytes(env.DataFile("walk.dat"), BuildFramePack(frames)));
                ASSERT_TRUE(WriteBytes(env.DataFile("walk2.dat"), BuildFramePack(frames)));
                WriteText(env.DataFile("scene.cfg"),
                          "ReelComposer Motion Config File\nscene\n\n"
                          "walk.dat\nloop = 1\n1 0 0 0 1\n2 10 0 0 1\n\n"
                          "walk2.dat\nloop = 1\n3 20 0 0 1\n\n"
                          "walk.dat\nloop = 1\n1 30 0 0 1\n");
                CAnimScene scene{env.DataDir()};
                ASSERT_TRUE(scene.Create(&env.window, 640, 480));
                CClientDC dc(&env.window);
                CBitmap bitmap;
                ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 640, 480));
                ASSERT_TRUE(scene.SetBackground(&bitmap));

                // The second clip's pack breaks.
                env.backend.faults.reads.FailAfter(
                    place.offset >= 0 ? starts[record] + place.offset : starts[record + 1] - 1, ".dat", 1);
                EXPECT_TRUE(scene.LoadMotion(env.DataFile("scene.cfg"), nullptr));
                std::vector<std::string> told;
                for (const std::string& m : place.messages) told.push_back(m + "\n" + env.DataFile("walk2.dat"));
                EXPECT_EQ(env.MessageTexts(), told);
                ASSERT_EQ(scene.m_clips.size(), 1u);
                EXPECT_EQ(scene.m_clips[0]->GetFrameCount(), 3);
                // The clip that stayed plays.
                const RECT changed = scene.Advance();
                EXPECT_EQ(changed, (RECT{0, 0, 17, 5}));
                scene.Compose(nullptr);
            }
            EXPECT_GT(env.backend.faults.images.Count(), 0u);
            EXPECT_EQ(env.backend.faults.images.Live(), 0);
        }
    }
}

}  // namespace
}  // namespace lumi
