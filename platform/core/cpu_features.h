// What the processor offers beyond the build's baseline, asked once; the fast pixel paths pick
// their kernels by it at run time.
#pragma once

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64)
#define LUMI_X86 1
#endif

namespace lumi {

bool ProcessorHasSsse3();
bool ProcessorHasAvx2();
bool ProcessorHasAvx512();      // AVX-512 F, BW and VL
bool ProcessorHasAvx512Vbmi();  // AVX-512 F, BW and VBMI (byte permutes)

}  // namespace lumi
