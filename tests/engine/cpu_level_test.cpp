#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/index_convert.h"
#include "engine/pixel_copy.h"
#include "platform/core/cpu_features.h"
#include "platform/core/pixel_scale.h"

namespace lumi {
namespace {

TEST(CpuLevel, ParsesTheThreeLevelNamesInAnyCase) {
    const struct {
        const char* text;
        std::optional<CpuLevel> level;
    } cases[] = {
        {"sse2", CpuLevel::Sse2}, {"AVX2", CpuLevel::Avx2}, {"Avx512", CpuLevel::Avx512},
        {"", std::nullopt},       {"avx", std::nullopt},    {"avx2 ", std::nullopt},
        {"sse4", std::nullopt},   {nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(ParseCpuLevel(c.text), c.level);
    }
    for (CpuLevel level : {CpuLevel::Sse2, CpuLevel::Avx2, CpuLevel::Avx512})
        EXPECT_EQ(ParseCpuLevel(CpuLevelName(level)), level);
}

// Run by ctest once per level with LUMIDREA_CPU set: every kernel chooser then gives what it
// gives when asked for that level, so the whole suite exercises that level's paths.
TEST(CpuLevel, TheChosenKernelsStayUnderTheCeilingFromTheEnvironment) {
    const auto ceiling = ParseCpuLevel(std::getenv("LUMIDREA_CPU"));
    if (!ceiling) GTEST_SKIP() << "LUMIDREA_CPU is not set to a level";
    EXPECT_LE(static_cast<int>(ActiveCpuLevel()), static_cast<int>(*ceiling));
    const CopyKernel copy = *ceiling == CpuLevel::Sse2   ? CopyKernel::Sse2
                            : *ceiling == CpuLevel::Avx2 ? CopyKernel::Avx2
                                                         : CopyKernel::Avx512;
    const ScaleKernel scale = *ceiling == CpuLevel::Sse2 ? ScaleKernel::Plain : ScaleKernel::Avx2;
    for (int bpp = 1; bpp <= 4; ++bpp) {
        SCOPED_TRACE(bpp);
        EXPECT_EQ(KeyedRowFor(bpp), KeyedRowFor(bpp, copy));
        EXPECT_EQ(MagnifyRowFor(bpp), MagnifyRowFor(bpp, scale));
    }
    if (*ceiling != CpuLevel::Avx512) {
        EXPECT_FALSE(ProcessorHasAvx512Vbmi());
        EXPECT_EQ(IndexRowFor(4), IndexRowFor(4, *ceiling == CpuLevel::Sse2 ? IndexKernel::Sse2 : IndexKernel::Avx2));
    }
}

// An unknown level is named on stderr and sets no ceiling. In a fresh process: the level is read once.
TEST(CpuLevelDeathTest, AnUnknownLevelIsReportedAndSetsNoCeiling) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
#ifdef LUMI_X86
    const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                        __builtin_cpu_supports("avx512vl");
    const CpuLevel expected = avx512 ? CpuLevel::Avx512 : __builtin_cpu_supports("avx2") ? CpuLevel::Avx2 : CpuLevel::Sse2;
#else
    const CpuLevel expected = CpuLevel::Sse2;
#endif
    EXPECT_EXIT(
        {
            setenv("LUMIDREA_CPU", "pentium", 1);
            std::exit(ActiveCpuLevel() == expected ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "LUMIDREA_CPU=pentium is not one of sse2, avx2, avx512");
}

}  // namespace
}  // namespace lumi
