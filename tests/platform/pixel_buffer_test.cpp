#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/core/pixels.h"

namespace lumi {
namespace {

// Pixels start on a cache line whatever the allocator gives, come zeroed, and a buffer whose
// memory is taken hands over its pixels from the start of that memory (the taker frees it).
TEST(PixelBuffer, PixelsStartOnACacheLineAndTakenMemoryStartsWithThem) {
    const struct {
        int width, height;
        PixelFormat format;
    } cases[] = {{3, 2, PixelFormat::Xrgb32()}, {5, 7, PixelFormat::Bgr24()}, {640, 480, PixelFormat::Rgb565()},
                 {1920, 1080, PixelFormat::Xrgb32()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " at " << c.format.bits);
        PixelBuffer buffer(c.width, c.height, c.format);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.Bits()) % 64, 0u);
        const std::size_t bytes = static_cast<std::size_t>(buffer.Pitch()) * static_cast<std::size_t>(buffer.Height());
        std::vector<std::uint8_t> written(bytes);
        for (std::size_t i = 0; i < bytes; ++i) {
            EXPECT_EQ(buffer.Bits()[i], 0) << i;
            if (buffer.Bits()[i] != 0) break;
            written[i] = static_cast<std::uint8_t>(i * 7 + 3);
        }
        std::copy(written.begin(), written.end(), buffer.Bits());
        std::uint8_t* taken = buffer.ReleaseMemory();
        ASSERT_NE(taken, nullptr);
        EXPECT_TRUE(buffer.Empty());
        EXPECT_TRUE(std::equal(written.begin(), written.end(), taken));
        std::free(taken);
    }
}

}  // namespace
}  // namespace lumi
