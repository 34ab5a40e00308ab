// What the processor offers beyond the build's baseline, asked once; the fast pixel paths pick
// their kernels by it at run time.
//
// LUMIDREA_CPU=sse2|avx2|avx512 in the environment puts a ceiling under what the processor has,
// so that every path can be run and measured on one machine. Read once, at the first question.
#pragma once

#include <optional>

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64)
#define LUMI_X86 1
#endif

namespace lumi {

// Instruction-set levels, each including the ones below it. Avx2 includes SSSE3; Avx512 means
// AVX-512 F, BW and VL (VBMI is asked separately).
enum class CpuLevel { Sse2, Avx2, Avx512 };

bool ProcessorHasSsse3();
bool ProcessorHasAvx2();
bool ProcessorHasAvx512();      // AVX-512 F, BW and VL
bool ProcessorHasAvx512Vbmi();  // AVX-512 F, BW and VBMI (byte permutes)

// The level the kernels run at: what the processor has, under the ceiling if one is set.
CpuLevel ActiveCpuLevel();
const char* CpuLevelName(CpuLevel level);  // "sse2", "avx2", "avx512"

// "sse2", "avx2" or "avx512" (any letter case); nothing for anything else.
std::optional<CpuLevel> ParseCpuLevel(const char* text);

}  // namespace lumi
