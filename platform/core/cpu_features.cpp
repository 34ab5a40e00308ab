#include "platform/core/cpu_features.h"

namespace lumi {

bool ProcessorHasSsse3() {
#ifdef LUMI_X86
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
#else
    return false;
#endif
}

bool ProcessorHasAvx2() {
#ifdef LUMI_X86
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

bool ProcessorHasAvx512() {
#ifdef LUMI_X86
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vl");
    return has;
#else
    return false;
#endif
}

bool ProcessorHasAvx512Vbmi() {
#ifdef LUMI_X86
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vbmi");
    return has;
#else
    return false;
#endif
}

}  // namespace lumi
