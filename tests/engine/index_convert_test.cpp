#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/index_convert.h"
#include "engine/key_runs.h"

namespace lumi {
namespace {

struct TableCase {
    const char* name;
    int keyCopies;  // how many indexes give the key's pixel
};

// Every row kernel gives the pixels and key flags of a plain lookup, at widths around the
// vector sizes, and writes nothing past the row; so do the kernels of the flags alone and of the
// pixels alone (a run's), which must also write nothing before it.
TEST(IndexRows, EveryKernelGivesThePixelsAndKeyFlagsOfALookUp) {
    const int widths[] = {1, 2, 7, 8, 9, 31, 32, 33, 63, 64, 65, 127, 128, 129, 200, 257};
    const TableCase tables[] = {{"one key index", 1}, {"three key indexes", 3}, {"no index is the key", 0}};
    std::mt19937 rng(2024);
    for (int bpp : {2, 3, 4}) {
        for (const TableCase& tc : tables) {
            IndexTable table;
            table.bpp = bpp;
            const std::uint32_t mask = bpp == 4 ? 0xFFFFFFFFu : (1u << (8 * bpp)) - 1;
            for (auto& p : table.pixelOf) p = rng() & mask;
            const std::uint32_t keyPixel = 0x00A5C3E1u & mask;
            for (auto& p : table.pixelOf)
                if (p == keyPixel) p ^= 1;
            const std::uint8_t keyIndexes[] = {0, 130, 255};
            for (int k = 0; k < tc.keyCopies; ++k) table.pixelOf[keyIndexes[k]] = keyPixel;
            table.Prepare(keyPixel);
            for (IndexKernel kernel : {IndexKernel::Plain, IndexKernel::Sse2, IndexKernel::Avx2, IndexKernel::Avx512}) {
                const IndexRowFn row = IndexRowFor(bpp, kernel);
                ASSERT_NE(row, nullptr);
                for (int width : widths) {
                    SCOPED_TRACE(::testing::Message() << "bpp " << bpp << ", " << tc.name << ", kernel "
                                                      << static_cast<int>(kernel) << ", width " << width);
                    std::vector<std::uint8_t> in(static_cast<std::size_t>(width));
                    for (auto& v : in) v = static_cast<std::uint8_t>(rng() % 4 == 0 ? keyIndexes[rng() % 3] : rng());
                    // Guard bytes after the row must stay.
                    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * bpp + 256, 0xEE);
                    std::vector<std::uint64_t> flags(FlagWords(width), 0x5555);
                    row(table, in.data(), out.data(), width, flags.data());

                    std::vector<std::uint8_t> expected(out.size(), 0xEE);
                    std::vector<std::uint64_t> expectedFlags(flags.size(), 0);
                    for (int x = 0; x < width; ++x) {
                        const std::uint32_t p = table.pixelOf[in[x]];
                        for (int b = 0; b < bpp; ++b) expected[static_cast<std::size_t>(x) * bpp + b] = static_cast<std::uint8_t>(p >> (8 * b));
                        if (p == keyPixel) expectedFlags[static_cast<std::size_t>(x) / 64] |= std::uint64_t{1} << (x % 64);
                    }
                    EXPECT_EQ(out, expected);
                    EXPECT_EQ(flags, expectedFlags);

                    std::vector<std::uint64_t> flagsAlone(flags.size(), 0x5555);
                    IndexFlagsFor(kernel)(table, in.data(), width, flagsAlone.data());
                    EXPECT_EQ(flagsAlone, expectedFlags);
                    // The span is written 5 bytes into a guarded buffer: runs start anywhere in a stream.
                    std::vector<std::uint8_t> span(out.size() + 5, 0xEE);
                    IndexSpanFor(bpp, kernel)(table, in.data(), span.data() + 5, width);
                    EXPECT_TRUE(std::all_of(span.begin(), span.begin() + 5, [](std::uint8_t b) { return b == 0xEE; }));
                    EXPECT_EQ(std::vector<std::uint8_t>(span.begin() + 5, span.end()), expected);
                }
            }
        }
    }
}

// At 24 bits only three bytes of a pixel exist: table entries that differ only above them are
// the key's colour too.
TEST(IndexRows, AtTwentyFourBitsOnlyTheStoredBytesDecideTheKey) {
    IndexTable table;
    table.bpp = 3;
    table.pixelOf[0] = 0x00102030;
    table.pixelOf[1] = 0x7F102030;
    table.pixelOf[2] = 0x00102031;
    table.Prepare(0x00102030);
    EXPECT_TRUE(table.isKey[0]);
    EXPECT_TRUE(table.isKey[1]);
    EXPECT_FALSE(table.isKey[2]);
    EXPECT_EQ(table.keyIndexCount, 2);
}

}  // namespace
}  // namespace lumi
