#include <gtest/gtest.h>

#include <random>

#include "engine/pixel_copy.h"
#include "engine_fixtures.h"

namespace lumi {
namespace {

// A row of pixels where about half equal the key and many others differ from it in one byte
// only: the cases a compare of too few (or too many) bytes would get wrong.
std::vector<std::uint8_t> TrickyRow(int width, int bpp, const std::uint8_t* key, std::mt19937& rng) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * bpp);
    for (int i = 0; i < width; ++i) {
        std::uint8_t* p = row.data() + i * bpp;
        const unsigned kind = rng() % 4;
        for (int b = 0; b < bpp; ++b) p[b] = key[b];
        if (kind == 1) p[rng() % bpp] ^= static_cast<std::uint8_t>(1u << (rng() % 8));  // one byte off
        if (kind == 2)
            for (int b = 0; b < bpp; ++b) p[b] = static_cast<std::uint8_t>(rng());
    }
    return row;
}

// Runs of all-key and no-key pixels, so whole vector blocks take the skip and store paths.
std::vector<std::uint8_t> RunRow(int width, int bpp, const std::uint8_t* key, std::mt19937& rng) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * bpp);
    int i = 0;
    while (i < width) {
        const int run = 1 + static_cast<int>(rng() % 70);
        const bool keyed = rng() % 2;
        for (int k = 0; k < run && i < width; ++k, ++i)
            for (int b = 0; b < bpp; ++b)
                row[static_cast<std::size_t>(i) * bpp + b] = keyed ? key[b] : static_cast<std::uint8_t>(key[b] ^ 0x80);
    }
    return row;
}

TEST(KeyedRows, EveryKernelDrawsExactlyThePixelsOfThePlainRule) {
    const int widths[] = {1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 31, 33, 47, 49, 63, 65, 95, 127, 257};
    std::vector<CopyKernel> kernels{CopyKernel::Sse2};
    if (ProcessorHasAvx2()) kernels.push_back(CopyKernel::Avx2);
    std::mt19937 rng(12345);
    for (int bpp = 1; bpp <= 4; ++bpp) {
        std::uint8_t key[4];
        for (auto& k : key) k = static_cast<std::uint8_t>(rng());
        for (CopyKernel kernel : kernels) {
            const KeyedRowFn fast = KeyedRowFor(bpp, kernel);
            ASSERT_NE(fast, nullptr);
            for (int width : widths) {
                for (int pattern = 0; pattern < 2; ++pattern) {
                    for (bool whereEqual : {false, true}) {
                        SCOPED_TRACE(::testing::Message() << "bpp " << bpp << " kernel " << static_cast<int>(kernel)
                                                          << " width " << width << " pattern " << pattern
                                                          << " whereEqual " << whereEqual);
                        const auto src = pattern ? RunRow(width, bpp, key, rng) : TrickyRow(width, bpp, key, rng);
                        // Guard bytes on both sides must stay as they were.
                        std::vector<std::uint8_t> dst(src.size() + 64);
                        for (auto& b : dst) b = static_cast<std::uint8_t>(rng());
                        std::vector<std::uint8_t> expected = dst;
                        KeyedRowPlain(expected.data() + 32, src.data(), width, key, bpp, whereEqual);
                        fast(dst.data() + 32, src.data(), width, key, whereEqual);
                        EXPECT_EQ(dst, expected);
                    }
                }
            }
        }
    }
}

TEST(KeyedRows, ThePlainRuleSkipsKeyPixelsOrDrawsOnlyThem) {
    const std::uint8_t key[4] = {1, 2, 3, 4};
    const std::uint8_t src[12] = {1, 2, 3, 4, 1, 2, 3, 0, 9, 9, 9, 9};
    std::uint8_t dst[12] = {};
    KeyedRowPlain(dst, src, 3, key, 4, false);
    EXPECT_EQ(std::vector<std::uint8_t>(dst, dst + 12), (std::vector<std::uint8_t>{0, 0, 0, 0, 1, 2, 3, 0, 9, 9, 9, 9}));
    std::uint8_t dst2[12] = {};
    KeyedRowPlain(dst2, src, 3, key, 4, true);
    EXPECT_EQ(std::vector<std::uint8_t>(dst2, dst2 + 12), (std::vector<std::uint8_t>{1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// The surface copy as a whole: rows, pitches and clipping around the chosen kernel.
TEST(KeyedRows, SurfaceCopiesAtEveryDepthMatchThePlainRuleOnOddRectangles) {
    struct Case {
        PixelFormat format;
    } cases[] = {{PixelFormat::Indexed8()}, {PixelFormat::Rgb565()}, {PixelFormat::Bgr24()}, {PixelFormat::Xrgb32()}};
    std::mt19937 rng(99);
    for (const Case& c : cases) {
        const int bpp = c.format.BytesPerPixel();
        testing::EngineEnvOptions o;
        o.width = 101;
        o.height = 37;
        o.format = c.format;
        o.window = RECT{0, 0, 101, 37};
        testing::EngineEnv env(o);
        CDDrawDevice dev;
        ASSERT_TRUE(dev.Create(&env.window, 101, 37));
        const int w = 77, h = 23;
        const int pitch = (w * bpp + 3) & ~3;
        std::uint8_t key[4];
        for (auto& k : key) k = static_cast<std::uint8_t>(rng());
        std::vector<std::uint8_t> image(static_cast<std::size_t>(pitch) * h);
        for (int row = 0; row < h; ++row) {
            const auto r = TrickyRow(w, bpp, key, rng);
            std::copy(r.begin(), r.end(), image.begin() + row * pitch);
        }
        for (bool whereEqual : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "bits " << c.format.bits << " whereEqual " << whereEqual);
            DDSURFACEDESC d{};
            d.dwSize = kSurfaceDescSize;
            ASSERT_EQ(dev.m_pOffscreen->m_pSurface->Lock(nullptr, &d, 0, nullptr), DD_OK);
            auto* base = static_cast<std::uint8_t*>(d.lpSurface);
            for (std::size_t i = 0; i < static_cast<std::size_t>(d.lPitch) * 37; ++i) base[i] = static_cast<std::uint8_t>(rng());
            std::vector<std::uint8_t> expected(base, base + static_cast<std::size_t>(d.lPitch) * 37);
            const int pitchOut = d.lPitch;
            dev.m_pOffscreen->m_pSurface->Unlock(nullptr);
            // Top row of the picture is the last in memory; 31 x 19 pixels from (5, 3) go to (13, 11).
            const std::uint8_t* src = image.data() + static_cast<std::size_t>(h - 1 - 3) * pitch + 5 * bpp;
            for (int k = 0; k < 19; ++k)
                KeyedRowPlain(expected.data() + (11 + k) * pitchOut + 13 * bpp, src - k * pitch, 31, key, bpp, whereEqual);
            ASSERT_TRUE(dev.m_pOffscreen->CopyBits(src, 31, 19, pitch, 13, 11, key, c.format.bits, whereEqual));
            ASSERT_EQ(dev.m_pOffscreen->m_pSurface->Lock(nullptr, &d, 0, nullptr), DD_OK);
            base = static_cast<std::uint8_t*>(d.lpSurface);
            EXPECT_EQ(std::vector<std::uint8_t>(base, base + expected.size()), expected);
            dev.m_pOffscreen->m_pSurface->Unlock(nullptr);
        }
    }
}

}  // namespace
}  // namespace lumi
