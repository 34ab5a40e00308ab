#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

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

// A fill that writes only rows not already of its value gives the pixels a fill gives, and never
// writes a row that holds them: here such rows lie in memory that cannot be written at all.
TEST(PixelBuffer, FillChangingWritesOnlyTheRowsThatDoNotHoldTheValue) {
    const long page = sysconf(_SC_PAGESIZE);
    const int width = static_cast<int>(page / 4), height = 4;  // one page a row at 32 bits
    auto* memory = static_cast<std::uint8_t*>(
        mmap(nullptr, static_cast<std::size_t>(page) * height, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(memory, MAP_FAILED);
    PixelBuffer pixels = PixelBuffer::Wrap(memory, width, height, static_cast<int>(page), PixelFormat::Xrgb32());
    // Row 0 holds the value, row 1 only partly (inside the rectangle), row 2 outside it, row 3
    // (zero, as fresh memory) holds it and is read-only.
    constexpr std::uint32_t kValue = 0;
    pixels.Fill(0, 1, width, 2, 0x00FF0000);
    pixels.Fill(0, 1, 5, 2, kValue);
    pixels.SetPixel(width - 1, 2, 0x0000FF00);
    ASSERT_EQ(mprotect(memory + 3 * page, static_cast<std::size_t>(page), PROT_READ), 0);
    ASSERT_EQ(mprotect(memory, static_cast<std::size_t>(page), PROT_READ), 0);

    pixels.FillChanging(0, 0, width - 1, height, kValue);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(pixels.GetPixel(x, y), x == width - 1 && y == 1   ? 0x00FF0000u
                                             : x == width - 1 && y == 2 ? 0x0000FF00u
                                                                        : kValue)
                << x << "," << y;
    munmap(memory, static_cast<std::size_t>(page) * height);
}

}  // namespace
}  // namespace lumi
