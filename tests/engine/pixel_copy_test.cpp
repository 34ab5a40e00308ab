/*
 * Checks key-colour copies of pixel rows and of whole pictures by one method: fill the destination
 * with random or known bytes, build the expected result by applying `KeyedRowPlain` to a copy, run
 * the code under test, and compare whole buffers so stray writes show too. The SIMD row kernels
 * are checked on generated rows, in guarded buffers and flush against no-access pages. Surface
 * copies are checked through the offscreen surface of a `CDDrawDevice`. `KeyRuns` is checked as it
 * splits rows, and frames are drawn from their runs in each kept form: rows and runs, runs only,
 * built in one pass, stencil only.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#if defined(__unix__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "engine/key_runs.h"
#include "engine/pixel_copy.h"
#include "platform/core/ddraw.h"
#include "engine_fixtures.h"

namespace lumi {
namespace {

// A row of pixels where about half equal the key and many others differ from it in one byte
// only: the cases a compare of too few (or too many) bytes would get wrong.
std::vector<std::uint8_t> TrickyRow(int width, int bpp, const std::uint8_t* key, std::mt19937& rng) {
    // Rows are packed with no padding: `width * bpp` bytes, `bpp` bytes per pixel.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * bpp);
    for (int i = 0; i < width; ++i) {
        std::uint8_t* p = row.data() + i * bpp;
        // `rng() % 4` gives four kinds. Kinds 0 and 3 leave the pixel equal to the key, so about
        // half the pixels are key-coloured.
        const unsigned kind = rng() % 4;
        for (int b = 0; b < bpp; ++b) p[b] = key[b];
        // One bit of one random byte is flipped, so the pixel differs from the key in exactly one
        // byte. A compare that skips that byte would take it for the key.
        if (kind == 1) p[rng() % bpp] ^= static_cast<std::uint8_t>(1u << (rng() % 8));  // one byte off
        // Random bytes can by chance equal the key; the plain rule decides such pixels either way.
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
        // Runs of 1 to 70 pixels can span a whole 64-lane block, so every kernel meets blocks that
        // are all key or all other.
        const int run = 1 + static_cast<int>(rng() % 70);
        // Each run picks its kind on its own, so two runs in a row can be of the same kind and
        // merge.
        const bool keyed = rng() % 2;
        for (int k = 0; k < run && i < width; ++k, ++i)
            for (int b = 0; b < bpp; ++b)
                row[static_cast<std::size_t>(i) * bpp + b] = keyed ? key[b] : static_cast<std::uint8_t>(key[b] ^ 0x80);
    }
    return row;
}

// Widths on both sides of every vector size (4 to 64 lanes), so each kernel's whole blocks and
// each length of tail are drawn.
const int kRowWidths[] = {1,  2,  3,  5,  7,  8,  9,  15, 16,  17,  31,  32,
                          33, 47, 49, 63, 64, 65, 95, 127, 128, 129, 257};

// SSE2 is always tested; AVX2 and AVX-512 kernels are tested only when the processor reports them,
// so a run covers just what this machine can execute.
std::vector<CopyKernel> KernelsOnThisProcessor() {
    std::vector<CopyKernel> kernels{CopyKernel::Sse2};
    if (ProcessorHasAvx2()) kernels.push_back(CopyKernel::Avx2);
    if (ProcessorHasAvx512()) kernels.push_back(CopyKernel::Avx512);
    return kernels;
}

TEST(KeyedRows, EveryKernelDrawsExactlyThePixelsOfThePlainRule) {
    std::mt19937 rng(12345);
    for (int bpp = 1; bpp <= 4; ++bpp) {
        std::uint8_t key[4];
        for (auto& k : key) k = static_cast<std::uint8_t>(rng());
        for (CopyKernel kernel : KernelsOnThisProcessor()) {
            // The kernel is chosen by depth and instruction set. The returned function takes no
            // `bpp`, so the depth is fixed in the function that comes back.
            const KeyedRowFn fast = KeyedRowFor(bpp, kernel);
            ASSERT_NE(fast, nullptr);
            for (int width : kRowWidths) {
                for (int pattern = 0; pattern < 2; ++pattern) {
                    for (bool whereEqual : {false, true}) {
                        SCOPED_TRACE(::testing::Message() << "bpp " << bpp << " kernel " << static_cast<int>(kernel)
                                                          << " width " << width << " pattern " << pattern
                                                          << " whereEqual " << whereEqual);
                        // Pattern 0 gives the one-byte-off cases; pattern 1 gives long runs. One
                        // seeded generator makes every run of the test draw the same rows.
                        const auto src = pattern ? RunRow(width, bpp, key, rng) : TrickyRow(width, bpp, key, rng);
                        // Guard bytes on both sides must stay as they were.
                        std::vector<std::uint8_t> dst(src.size() + 64);
                        for (auto& b : dst) b = static_cast<std::uint8_t>(rng());
                        std::vector<std::uint8_t> expected = dst;
                        // The row sits 32 bytes into a buffer 64 bytes longer than it, leaving 32
                        // guard bytes on each side. With width 1 and bpp 1 the buffer is 65 bytes
                        // and the row is byte 32. The whole-buffer compare catches any write into
                        // either guard.
                        KeyedRowPlain(expected.data() + 32, src.data(), width, key, bpp, whereEqual);
                        fast(dst.data() + 32, src.data(), width, key, whereEqual);
                        EXPECT_EQ(dst, expected);
                    }
                }
            }
        }
    }
}

#if defined(__unix__)
// One read-write page between two pages with no access: a row laid flush against either end
// faults if a kernel reads or writes past it (guard bytes only catch stray writes).
class GuardedPage {
public:
    // Three pages are reserved with no access; only the middle one is opened below.
    GuardedPage() : size_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
        void* p = mmap(nullptr, 3 * size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // On failure `base_` stays null, so `Ok()` is false and the test's assertion stops it.
        if (p == MAP_FAILED) return;
        base_ = static_cast<std::uint8_t*>(p);
        // Only the middle page becomes readable and writable. If that fails, all three pages are
        // released so the destructor has nothing to unmap.
        if (mprotect(base_ + size_, size_, PROT_READ | PROT_WRITE) != 0) {
            munmap(base_, 3 * size_);
            base_ = nullptr;
        }
    }
    ~GuardedPage() {
        if (base_) munmap(base_, 3 * size_);
    }
    GuardedPage(const GuardedPage&) = delete;
    GuardedPage& operator=(const GuardedPage&) = delete;
    bool Ok() const { return base_ != nullptr; }
    std::uint8_t* Begin() const { return base_ + size_; }
    // One past the open page. A row ending here has its last byte on the last usable byte.
    std::uint8_t* End() const { return base_ + 2 * size_; }

private:
    std::size_t size_;
    std::uint8_t* base_ = nullptr;
};

TEST(KeyedRows, NoKernelReadsOrWritesPastEitherEndOfTheRow) {
    GuardedPage srcPage, dstPage;
    ASSERT_TRUE(srcPage.Ok() && dstPage.Ok());
    std::mt19937 rng(777);
    for (int bpp = 1; bpp <= 4; ++bpp) {
        std::uint8_t key[4];
        for (auto& k : key) k = static_cast<std::uint8_t>(rng());
        for (CopyKernel kernel : KernelsOnThisProcessor()) {
            const KeyedRowFn fast = KeyedRowFor(bpp, kernel);
            for (int width : kRowWidths) {
                const std::size_t bytes = static_cast<std::size_t>(width) * bpp;
                for (bool atEnd : {false, true}) {
                    for (bool whereEqual : {false, true}) {
                        SCOPED_TRACE(::testing::Message() << "bpp " << bpp << " kernel " << static_cast<int>(kernel)
                                                          << " width " << width << " atEnd " << atEnd
                                                          << " whereEqual " << whereEqual);
                        // When `atEnd` is set, the row ends exactly at the page's end; otherwise
                        // it starts at the page's start. With width 257 and bpp 4 the 1028 bytes
                        // start at `End() - 1028`. Any access one byte beyond lands on a no-access
                        // page and crashes the test instead of failing an expectation.
                        std::uint8_t* src = atEnd ? srcPage.End() - bytes : srcPage.Begin();
                        std::uint8_t* dst = atEnd ? dstPage.End() - bytes : dstPage.Begin();
                        const auto row = TrickyRow(width, bpp, key, rng);
                        std::copy(row.begin(), row.end(), src);
                        for (std::size_t b = 0; b < bytes; ++b) dst[b] = static_cast<std::uint8_t>(rng());
                        // Only the row's bytes are copied, because the guard here is the page
                        // protection and not spare bytes.
                        std::vector<std::uint8_t> expected(dst, dst + bytes);
                        KeyedRowPlain(expected.data(), src, width, key, bpp, whereEqual);
                        fast(dst, src, width, key, whereEqual);
                        EXPECT_EQ(std::vector<std::uint8_t>(dst, dst + bytes), expected);
                    }
                }
            }
        }
    }
}
#endif

// Key {1,2,3,4}: pixel 0 is the key, pixel 1 differs only in its last byte, and pixel 2 differs in
// every byte. With `whereEqual` false only pixels 1 and 2 are written; with it true only pixel 0
// is.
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
        test::EngineEnvOptions o;
        o.width = 101;
        o.height = 37;
        o.format = c.format;
        o.window = RECT{0, 0, 101, 37};
        test::EngineEnv env(o);
        CDDrawDevice dev;
        ASSERT_TRUE(dev.Create(&env.window, 101, 37));
        const int w = 77, h = 23;
        // Source rows are padded to a multiple of 4 bytes. For example, 77 pixels at 3 bytes is
        // 231 bytes, which rounds up to 232.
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
            // The whole surface, `lPitch` times 37 rows, gets random bytes, so any write outside
            // the target rectangle changes the compare.
            for (std::size_t i = 0; i < static_cast<std::size_t>(d.lPitch) * 37; ++i) base[i] = static_cast<std::uint8_t>(rng());
            std::vector<std::uint8_t> expected(base, base + static_cast<std::size_t>(d.lPitch) * 37);
            // Expected rows are placed with the surface's own pitch, which can be wider than 101
            // pixels times `bpp`.
            const int pitchOut = d.lPitch;
            dev.m_pOffscreen->m_pSurface->Unlock(nullptr);
            // Top row of the picture is the last in memory; 31 x 19 pixels from (5, 3) go to (13, 11).
            const std::uint8_t* src = image.data() + static_cast<std::size_t>(h - 1 - 3) * pitch + 5 * bpp;
            for (int k = 0; k < 19; ++k)
                KeyedRowPlain(expected.data() + (11 + k) * pitchOut + 13 * bpp, src - k * pitch, 31, key, bpp, whereEqual);
            // `CopyBits` gets the top row's address, a positive pitch, the size 31 x 19, the
            // target (13, 11) and the depth in bits. The expected buffer assumes it steps back one
            // pitch for each row it draws.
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

namespace lumi {
namespace {

TEST(KeyRunIndex, RowsSplitIntoAlternatingRunsKeyFirstAndShortRunsAreLeftToTheCompare) {
    // 1-byte pixels, key 0. Rows in memory order.
    const int width = 64;
    // Four rows of 64 one-byte pixels, all zero and therefore all key to start with.
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(width) * 4, 0);
    for (int x = 5; x < 30; ++x) bits[x] = 7;                       // row 0: 5 key, 25 other, 34 key
    for (int x = 0; x < width; ++x) bits[width + x] = 3;            // row 1: no key at all
    // row 2: all key
    for (int x = 0; x < width; x += 2) bits[3 * width + x] = 9;     // row 3: alternating pixels
    const std::uint8_t key = 0;
    KeyRuns runs;
    // The arguments are: width 64, height 4, row pitch 64, 1 byte per pixel, key 0.
    ASSERT_TRUE(BuildKeyRuns(runs, bits.data(), width, 4, width, 1, &key));
    auto row = [&](int r) {
        return std::vector<std::uint16_t>(runs.RunsOf(r), runs.RunsOf(r) + runs.RunCount(r));
    };
    // Run lengths alternate starting with a key run, and they sum to the row's width: 5 + 25 + 34
    // = 64.
    EXPECT_EQ(row(0), (std::vector<std::uint16_t>{5, 25, 34}));
    // A row that starts with other pixels begins with a zero-length key run, which keeps the
    // alternation key-first.
    EXPECT_EQ(row(1), (std::vector<std::uint16_t>{0, 64}));
    EXPECT_EQ(row(2), (std::vector<std::uint16_t>{64}));
    // Alternating pixels would need 64 one-pixel runs; the row gets no runs at all and is left to
    // the per-pixel compare.
    EXPECT_EQ(runs.RunCount(3), 0u);
    // `Matches` checks both the key's bytes and its size: a different byte fails, and so does a
    // length of 2.
    EXPECT_TRUE(runs.Matches(&key, 1));
    const std::uint8_t other = 1;
    EXPECT_FALSE(runs.Matches(&other, 1));
    EXPECT_FALSE(runs.Matches(&key, 2));
}

// Frames drawn through their key runs, clipped any way, give the pixels of the plain rule.
TEST(KeyRunIndex, DrawsByRunsMatchThePlainRuleAtEveryDepth) {
    const PixelFormat formats[] = {PixelFormat::Indexed8(), PixelFormat::Rgb565(), PixelFormat::Rgb555(),
                                   PixelFormat::Bgr24(), PixelFormat::Xrgb32()};
    const struct {
        RECT area;
        POINT pos;
    } draws[] = {
        {{0, 0, 160, 120}, {10, 7}},     {{0, 0, 160, 120}, {-13, -9}},  {{0, 0, 160, 120}, {120, 90}},
        {{31, 20, 58, 77}, {17, 11}},    {{40, 0, 41, 120}, {20, 5}},    {{0, 0, 160, 120}, {-60, 40}},
    };
    // An ellipse of colours over the key (index 0), with a hole and a few lone key pixels.
    PackFrame f;
    f.width = 83;
    f.height = 61;
    for (int i = 0; i < 6; ++i)
        f.colors.push_back(test::Colour(static_cast<std::uint8_t>(i * 40), static_cast<std::uint8_t>(200 - i * 30),
                                           static_cast<std::uint8_t>(i * 17 + 3)));
    // Index 6 repeats the colour of index 0. After conversion two indexes give the key's colour,
    // and runs must treat both as key.
    f.colors.push_back(f.colors[0]);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            // The ellipse is centred at (41, 30) with half-axes 38 and 27. Points with d ≤ 0.05
            // form the key-coloured hole in the middle.
            const double dx = (x - 41.0) / 38.0, dy = (y - 30.0) / 27.0;
            const double d = dx * dx + dy * dy;
            std::uint8_t v = d <= 1.0 && d > 0.05 ? static_cast<std::uint8_t>(1 + (x / 9 + y / 7) % 5) : 0;
            // Lone key pixels fall where (7x + 13y) is a multiple of 97; (0, 0) is one of them.
            if ((x * 7 + y * 13) % 97 == 0) v = 0;
            if (y % 10 == 5) v = (x + y) % 3 == 0 ? 0 : static_cast<std::uint8_t>(1 + x % 5);  // short runs: compared
            if (y % 10 == 8 && x % 11 == 0) v = 6;  // a second index of the key's colour
            f.pixels.push_back(v);
        }
    for (const PixelFormat& format : formats) {
        test::EngineEnvOptions o;
        o.width = 160;
        o.height = 120;
        o.format = format;
        o.window = RECT{0, 0, 160, 120};
        test::EngineEnv env(o);
        CDDrawDevice dev;
        ASSERT_TRUE(dev.Create(&env.window, 160, 120));
        CFrameImage frame;
        // The record built from `f` is written to f.bin and read back at the format's depth; at
        // depth 8 it keeps its indexes and is not converted.
        ASSERT_TRUE(test::ReadRecord(env.DataFile("f.bin"), BuildFrameRecord(f), format.bits, frame));
        if (format.bits != 8) {
            ASSERT_TRUE(frame.ConvertForDisplay(dev.m_pPrimary));
        }
        // The same frame keeping only what keyed draws read (not possible at depth 8: no runs are made there).
        CFrameImage runsOnly;
        ASSERT_TRUE(test::ReadRecord(env.DataFile("f.bin"), BuildFrameRecord(f), format.bits, runsOnly));
        if (format.bits != 8) {
            ASSERT_TRUE(runsOnly.ConvertForDisplay(dev.m_pPrimary));
        }
        EXPECT_EQ(runsOnly.KeepOnlyKeyedDraw(), format.bits != 8);
        // And the same made in one pass, one row at a time: what it keeps is what the two steps keep.
        CFrameImage onePass;
        ASSERT_TRUE(test::ReadRecord(env.DataFile("f.bin"), BuildFrameRecord(f), format.bits, onePass));
        std::vector<CFrameImage*> drawnFrames{&frame, &runsOnly};
        if (format.bits != 8) {
            // `ConvertForKeyedDraw` converts and builds the runs row by row. The test expects it
            // to leave a frame that draws from runs only and holds as many bytes as the two-step
            // frame.
            ASSERT_TRUE(onePass.ConvertForKeyedDraw(dev.m_pPrimary));
            EXPECT_TRUE(onePass.DrawsFromRunsOnly());
            EXPECT_EQ(onePass.HeldBytes(), runsOnly.HeldBytes());
            // And where its keyed draws write is what the rows gave.
            for (BOOL whereEqual : {FALSE, TRUE}) {
                // The bands a keyed draw writes, for each `whereEqual`, must match rectangle for
                // rectangle, compared byte by byte.
                const DrawnAreas* a = frame.Drawn(whereEqual);
                const DrawnAreas* b = onePass.Drawn(whereEqual);
                ASSERT_TRUE(a && b);
                ASSERT_EQ(a->count, b->count);
                for (int k = 0; k < a->count; ++k)
                    EXPECT_TRUE(std::memcmp(&a->rects[k], &b->rects[k], sizeof(RECT)) == 0) << "band " << k;
            }
            drawnFrames.push_back(&onePass);
        }
        // And the same kept for stencil draws alone: its packed pixels go, the stencil draws the
        // same pixels, a key-transparent draw draws nothing.
        CFrameImage stencilOnly;
        ASSERT_TRUE(test::ReadRecord(env.DataFile("f.bin"), BuildFrameRecord(f), format.bits, stencilOnly));
        if (format.bits != 8) {
            ASSERT_TRUE(stencilOnly.ConvertForKeyedDraw(dev.m_pPrimary));
            // Dropping the packed pixels leaves the stencil data only, so the frame must hold
            // fewer bytes than `onePass`.
            ASSERT_TRUE(stencilOnly.KeepOnlyStencilDraw());
            EXPECT_LT(stencilOnly.HeldBytes(), onePass.HeldBytes());
            drawnFrames.push_back(&stencilOnly);
        } else {
            // At depth 8 no runs exist, so the stencil-only form is refused.
            EXPECT_FALSE(stencilOnly.KeepOnlyStencilDraw());
        }
        const int bpp = format.BytesPerPixel();
        // Seeding with the depth gives each format its own repeatable fill.
        std::mt19937 rng(format.bits);
        for (const auto& d : draws)
            for (bool whereEqual : {false, true})
            for (CFrameImage* drawn : drawnFrames) {
                SCOPED_TRACE(::testing::Message() << "bits " << format.bits << " pos " << d.pos.x << "," << d.pos.y
                                                  << " whereEqual " << whereEqual << " runs only " << (drawn == &runsOnly)
                                                  << " one pass " << (drawn == &onePass)
                                                  << " stencil only " << (drawn == &stencilOnly));
                DDSURFACEDESC desc{};
                desc.dwSize = kSurfaceDescSize;
                ASSERT_EQ(dev.m_pOffscreen->m_pSurface->Lock(nullptr, &desc, 0, nullptr), DD_OK);
                auto* base = static_cast<std::uint8_t*>(desc.lpSurface);
                const std::size_t bytes = static_cast<std::size_t>(desc.lPitch) * 120;
                for (std::size_t i = 0; i < bytes; ++i) base[i] = static_cast<std::uint8_t>(rng());
                std::vector<std::uint8_t> expected(base, base + bytes);
                const int pitch = desc.lPitch;
                dev.m_pOffscreen->m_pSurface->Unlock(nullptr);
                // Frame pixel (0, 0) is index 0, because (7·0 + 13·0) % 97 is 0, so its address
                // gives the key's converted bytes. `frame` keeps its rows, so the address is
                // valid.
                const std::uint8_t* key = frame.GetPixelAddress(0, 0);
                // A stencil-only frame has no packed pixels, so a key-transparent draw
                // (`whereEqual` false) must leave the surface as it was.
                const bool drawsNothing = drawn == &stencilOnly && !whereEqual;
                for (int y = 0; y < 120 && !drawsNothing; ++y)
                    for (int x = 0; x < 160; ++x) {
                        // This maps a surface pixel to the frame pixel under it. With pos (-13,
                        // -9), surface (0, 0) shows frame (13, 9).
                        const POINT inside{x - d.pos.x, y - d.pos.y};
                        // Only pixels inside the draw's area and inside the frame are expected to
                        // change.
                        if (x < d.area.left || x >= d.area.right || y < d.area.top || y >= d.area.bottom) continue;
                        if (inside.x < 0 || inside.y < 0 || inside.x >= f.width || inside.y >= f.height) continue;
                        // The expected surface is built with the plain rule one pixel at a time
                        // from `frame`'s rows, and it is the same for every kept form.
                        KeyedRowPlain(expected.data() + y * pitch + x * bpp, frame.GetPixelAddress(inside.x, inside.y), 1,
                                      key, bpp, whereEqual);
                    }
                // Every form is drawn keyed (TRUE) onto the same surface; the expected bytes come
                // from the plain rule on `frame`'s pixels.
                drawn->Draw(dev.m_pOffscreen, &d.area, &d.pos, TRUE, whereEqual);
                ASSERT_EQ(dev.m_pOffscreen->m_pSurface->Lock(nullptr, &desc, 0, nullptr), DD_OK);
                base = static_cast<std::uint8_t*>(desc.lpSurface);
                EXPECT_EQ(std::vector<std::uint8_t>(base, base + bytes), expected);
                dev.m_pOffscreen->m_pSurface->Unlock(nullptr);
            }
    }
}

// A frame that keeps only what keyed draws read holds less than its rows, gives no pixel
// addresses and draws nothing without the key; a frame without runs keeps its rows.
TEST(KeyRunIndex, AFrameKeptForKeyedDrawsHoldsLessAndDrawsOnlyKeyed) {
    test::EngineEnvOptions o;
    o.width = 256;
    o.height = 128;
    o.window = RECT{0, 0, 256, 128};
    test::EngineEnv env(o);
    CDDrawDevice dev;
    ASSERT_TRUE(dev.Create(&env.window, 256, 128));
    PackFrame f;  // a filled disc on the key
    f.width = 200;
    f.height = 100;
    f.colors = {test::Colour(0, 0, 0), test::Colour(200, 10, 10)};
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) f.pixels.push_back((x - 100) * (x - 100) + (y - 50) * (y - 50) < 1600 ? 1 : 0);
    CFrameImage frame;
    ASSERT_TRUE(test::ReadRecord(env.DataFile("f.bin"), BuildFrameRecord(f), 32, frame));
    // The frame has no runs before conversion, so there is nothing to keep it for.
    EXPECT_FALSE(frame.KeepOnlyKeyedDraw());  // not converted yet
    ASSERT_TRUE(frame.ConvertForDisplay(dev.m_pPrimary));
    // At 32 bits the rows take 200 × 100 × 4 = 80000 bytes; the kept frame must hold under 40000.
    const std::size_t rowsBytes = static_cast<std::size_t>(f.width) * f.height * 4;
    ASSERT_TRUE(frame.KeepOnlyKeyedDraw());
    EXPECT_TRUE(frame.DrawsFromRunsOnly());
    EXPECT_LT(frame.HeldBytes(), rowsBytes / 2);
    // With its rows dropped the frame gives no pixel addresses, and `m_pBits` is null.
    EXPECT_EQ(frame.GetPixelAddress(0, 0), nullptr);
    EXPECT_EQ(frame.m_pBits, nullptr);

    const RECT all{0, 0, 256, 128};
    const POINT at{3, 4};
    DDSURFACEDESC desc{};
    desc.dwSize = kSurfaceDescSize;
    ASSERT_EQ(dev.m_pOffscreen->m_pSurface->Lock(nullptr, &desc, 0, nullptr), DD_OK);
    auto* base = static_cast<std::uint8_t*>(desc.lpSurface);
    const std::size_t bytes = static_cast<std::size_t>(desc.lPitch) * 128;
    // A known fill of 0x5A shows whether any byte was written.
    std::fill(base, base + bytes, std::uint8_t{0x5A});
    dev.m_pOffscreen->m_pSurface->Unlock(nullptr);
    // An unkeyed draw needs the rows, which are gone, so the surface must stay all 0x5A.
    frame.Draw(dev.m_pOffscreen, &all, &at, FALSE, FALSE);  // unkeyed: nothing to draw from
    ASSERT_EQ(dev.m_pOffscreen->m_pSurface->Lock(nullptr, &desc, 0, nullptr), DD_OK);
    base = static_cast<std::uint8_t*>(desc.lpSurface);
    EXPECT_TRUE(std::all_of(base, base + bytes, [](std::uint8_t b) { return b == 0x5A; }));
    dev.m_pOffscreen->m_pSurface->Unlock(nullptr);
    frame.Draw(dev.m_pOffscreen, &all, &at, TRUE, FALSE);  // keyed: the disc, red
    ASSERT_EQ(dev.m_pOffscreen->m_pSurface->Lock(nullptr, &desc, 0, nullptr), DD_OK);
    base = static_cast<std::uint8_t*>(desc.lpSurface);
    std::uint32_t centre = 0, corner = 0;
    // Frame pixel (100, 50), the disc's centre, lands at surface (103, 54), at 4 bytes per pixel.
    std::memcpy(&centre, base + (4 + 50) * desc.lPitch + (3 + 100) * 4, 4);
    std::memcpy(&corner, base + 4 * desc.lPitch + 3 * 4, 4);
    dev.m_pOffscreen->m_pSurface->Unlock(nullptr);
    // The low 24 bits give red 200 (0xC8), green 10 and blue 10, the disc's colour; the top byte
    // is masked off.
    EXPECT_EQ(centre & 0xFFFFFF, 0xC80A0Au);
    // Frame (0, 0) lies outside the disc, since 100² + 50² = 12500 ≥ 1600, so it is key and the
    // fill stays.
    EXPECT_EQ(corner, 0x5A5A5A5Au);
}

}  // namespace
}  // namespace lumi
