// The scaled screen: a full present of a 960 x 540 stage magnified 4 times onto 3840 x 2160 with
// each row kernel at every depth, against memcpy of the same output bytes (the limit); and the
// reduction of a 640 x 480 stage into a 320 x 240 preview.
//
//   cmake -S . -B build-bench -G Ninja -DLUMIDREA_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench --target bench_stage_scale && build-bench/bench/bench_stage_scale
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "platform/core/cpu_features.h"
#include "platform/core/pixel_scale.h"

namespace lumi {
namespace {

constexpr int kPhysicalW = 3840, kPhysicalH = 2160, kFactor = 4;

PixelFormat FormatFor(int bits) { return PixelFormat::ForDepth(bits); }

PixelBuffer Noise(int width, int height, PixelFormat format) {
    PixelBuffer b(width, height, format);
    std::mt19937 rng(1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * format.BytesPerPixel(); ++x) b.Row(y)[x] = static_cast<std::uint8_t>(rng());
    return b;
}

// Arguments: depth, kernel (0 plain, 1 SSSE3, 2 AVX2).
void BM_FullPresentAt4K(benchmark::State& state) {
    const int bits = static_cast<int>(state.range(0));
    const auto kernel = static_cast<ScaleKernel>(state.range(1));
    if ((kernel == ScaleKernel::Avx2 && !ProcessorHasAvx2()) || (kernel == ScaleKernel::Ssse3 && !ProcessorHasSsse3())) {
        state.SkipWithError("the processor lacks this kernel");
        return;
    }
    const PixelFormat format = FormatFor(bits);
    const PixelBuffer stage = Noise(kPhysicalW / kFactor, kPhysicalH / kFactor, format);
    PixelBuffer screen(kPhysicalW, kPhysicalH, format);
    const MagnifyRowFn row = MagnifyRowFor(format.BytesPerPixel(), kernel);
    for (auto _ : state) {
        MagnifyArea(stage, RECT{0, 0, stage.Width(), stage.Height()}, screen, POINT{0, 0}, kFactor, row);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kPhysicalW) * kPhysicalH * format.BytesPerPixel());
}
BENCHMARK(BM_FullPresentAt4K)
    ->ArgsProduct({{8, 16, 24, 32}, {0, 1, 2}})
    ->ArgNames({"depth", "kernel"})
    ->Unit(benchmark::kMillisecond);

// The same output bytes written by memcpy, row by row: what no kernel can beat.
void BM_FullScreenMemcpyAt4K(benchmark::State& state) {
    const PixelFormat format = FormatFor(static_cast<int>(state.range(0)));
    const PixelBuffer from = Noise(kPhysicalW, kPhysicalH, format);
    PixelBuffer screen(kPhysicalW, kPhysicalH, format);
    const auto rowBytes = static_cast<std::size_t>(kPhysicalW) * format.BytesPerPixel();
    for (auto _ : state) {
        for (int y = 0; y < kPhysicalH; ++y) std::memcpy(screen.Row(y), from.Row(y), rowBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(rowBytes) * kPhysicalH);
}
BENCHMARK(BM_FullScreenMemcpyAt4K)->Arg(8)->Arg(16)->Arg(24)->Arg(32)->ArgName("depth")->Unit(benchmark::kMillisecond);

// One tick's changed area: a 256 x 192 stage rectangle (a large sprite's old and new place).
void BM_TickAreaAt4K(benchmark::State& state) {
    const PixelFormat format = FormatFor(static_cast<int>(state.range(0)));
    const PixelBuffer stage = Noise(kPhysicalW / kFactor, kPhysicalH / kFactor, format);
    PixelBuffer screen(kPhysicalW, kPhysicalH, format);
    for (auto _ : state) {
        MagnifyArea(stage, RECT{301, 170, 557, 362}, screen, POINT{0, 0}, kFactor);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TickAreaAt4K)->Arg(16)->Arg(24)->Arg(32)->ArgName("depth")->Unit(benchmark::kMicrosecond);

// The whole 640 x 480 stage reduced into a 320 x 240 window.
void BM_PreviewReduction(benchmark::State& state) {
    const PixelFormat format = FormatFor(static_cast<int>(state.range(0)));
    const PixelBuffer stage = Noise(640, 480, format);
    PixelBuffer window(320, 240, format);
    for (auto _ : state) {
        ReduceArea(stage, RECT{0, 0, 640, 480}, window, RECT{0, 0, 320, 240});
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PreviewReduction)->Arg(16)->Arg(32)->ArgName("depth")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumi

BENCHMARK_MAIN();
