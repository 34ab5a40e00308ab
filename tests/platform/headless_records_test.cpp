// The simulated screen's records of messages and screen updates: a long run keeps a bounded tail
// of each, the latest ones, while the counts cover the whole run.
#include <gtest/gtest.h>

#include "platform/headless/headless_backend.h"

namespace lumi {
namespace {

TEST(HeadlessRecords, ALongRunKeepsTheLatestRecordsAndCountsThemAll) {
    for (const std::size_t limit : {std::size_t{1}, std::size_t{4}, std::size_t{100}}) {
        SCOPED_TRACE(limit);
        HeadlessBackend::Options options;
        options.recordLimit = limit;
        HeadlessBackend backend(options);
        for (int n = 0; n < 250; ++n) {
            const RECT r{n, 0, n + 1, 1};
            backend.ScreenUpdated(&r, ScreenUpdate::Present);
            backend.MessageBox(kNoWindow, std::to_string(n), "", MB_OK);
            EXPECT_LE(backend.Updates().size(), 2 * limit);
            EXPECT_LE(backend.Messages().size(), 2 * limit);
            EXPECT_GE(backend.Updates().size(), std::min<std::size_t>(n + 1, limit));
        }
        EXPECT_EQ(backend.UpdateCount(), 250u);
        EXPECT_EQ(backend.MessageCount(), 250u);
        EXPECT_EQ(backend.Updates().back().area->left, 249);
        EXPECT_EQ(backend.Messages().back().text, "249");
        // The tail is in order and ends with the latest.
        const auto& updates = backend.Updates();
        for (std::size_t i = 1; i < updates.size(); ++i) EXPECT_EQ(updates[i].area->left, updates[i - 1].area->left + 1);
        backend.ClearRecords();
        EXPECT_EQ(backend.UpdateCount(), 0u);
        EXPECT_TRUE(backend.Messages().empty());
    }
}

}  // namespace
}  // namespace lumi
