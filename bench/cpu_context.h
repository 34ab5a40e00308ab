// Names in each benchmark's output the instruction-set level its kernels ran at (see
// LUMIDREA_CPU in platform/core/cpu_features.h), as the custom context "lumidrea_cpu".
#pragma once

#include <benchmark/benchmark.h>

#include "platform/core/cpu_features.h"

namespace lumi::bench {
inline const bool kCpuLevelInContext =
    (benchmark::AddCustomContext("lumidrea_cpu", CpuLevelName(ActiveCpuLevel())), true);
}  // namespace lumi::bench
