/*
 * Answers which instruction sets the pixel kernels may use by combining what the processor reports
 * with a ceiling read once from LUMIDREA_CPU. Each ProcessorHas query caches its answer in a local
 * static at the first call. ActiveCpuLevel reports the highest level that both the processor and
 * the ceiling allow.
 */
#include "platform/core/cpu_features.h"

#include <cstdio>
#include <cstdlib>

#include "platform/core/text.h"

namespace lumi {

std::optional<CpuLevel> ParseCpuLevel(const char* text) {
    if (!text) return std::nullopt;
    static constexpr struct {
        const char* name;
        CpuLevel level;
    } kNames[] = {{"sse2", CpuLevel::Sse2}, {"avx2", CpuLevel::Avx2}, {"avx512", CpuLevel::Avx512}};
    for (const auto& n : kNames)
        if (EqualNoCase(text, n.name)) return n.level;
    return std::nullopt;
}

const char* CpuLevelName(CpuLevel level) {
    switch (level) {
        case CpuLevel::Sse2: return "sse2";
        case CpuLevel::Avx2: return "avx2";
        case CpuLevel::Avx512: return "avx512";
    }
    return "sse2";
}

namespace {

// The ceiling from the environment; the highest level when none (or an unknown one) is set.
CpuLevel Ceiling() {
    // An empty value counts as unset; an unknown one is reported on stderr and then ignored.
    static const CpuLevel ceiling = [] {
        const char* text = std::getenv("LUMIDREA_CPU");
        if (!text || !*text) return CpuLevel::Avx512;
        if (const auto level = ParseCpuLevel(text)) return *level;
        std::fprintf(stderr, "LUMIDREA_CPU=%s is not one of sse2, avx2, avx512: using all the processor has\n", text);
        return CpuLevel::Avx512;
    }();
    return ceiling;
}

// Compares enum order, Sse2 < Avx2 < Avx512: with LUMIDREA_CPU=avx2, Avx512 is refused even on a
// processor that has it, so ActiveCpuLevel answers Avx2.
bool Allowed(CpuLevel needed) { return static_cast<int>(needed) <= static_cast<int>(Ceiling()); }

}  // namespace

bool ProcessorHasSsse3() {
#ifdef LUMI_X86
    // SSSE3 counts as part of the Avx2 level, so a sse2 ceiling turns it off too.
    static const bool has = __builtin_cpu_supports("ssse3") && Allowed(CpuLevel::Avx2);
    return has;
#else
    return false;
#endif
}

bool ProcessorHasAvx2() {
#ifdef LUMI_X86
    static const bool has = __builtin_cpu_supports("avx2") && Allowed(CpuLevel::Avx2);
    return has;
#else
    return false;
#endif
}

bool ProcessorHasAvx512() {
#ifdef LUMI_X86
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vl") && Allowed(CpuLevel::Avx512);
    return has;
#else
    return false;
#endif
}

bool ProcessorHasAvx512Vbmi() {
#ifdef LUMI_X86
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vbmi") && Allowed(CpuLevel::Avx512);
    return has;
#else
    return false;
#endif
}

CpuLevel ActiveCpuLevel() {
    if (ProcessorHasAvx512()) return CpuLevel::Avx512;
    if (ProcessorHasAvx2()) return CpuLevel::Avx2;
    return CpuLevel::Sse2;
}

}  // namespace lumi
