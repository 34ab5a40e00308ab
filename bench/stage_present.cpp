// What one present of a magnified stage costs per pixel, as the desktop window makes it: a
// composed area compared with the logical screen and its changed pixels copied there, then that
// area magnified into a band of the window's format. The compare as it was done before beside the
// way it is done now; both on warm caches and on caches another process took since the last
// tick (4 MiB written elsewhere before each step, not timed), as a saver meets them in use.
//
//   cmake -S . -B build-bench -G Ninja -DLUMIDREA_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench --target bench_stage_present && build-bench/bench/bench_stage_present
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench/cpu_context.h"
#include "platform/core/changed_pixels.h"
#include "platform/core/pixel_scale.h"

namespace lumi {
namespace {

constexpr int kStageW = 960, kStageH = 540;

PixelBuffer Noise(int width, int height, unsigned seed) {
    PixelBuffer b(width, height, PixelFormat::Xrgb32());
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 4; ++x) b.Row(y)[x] = static_cast<std::uint8_t>(rng());
    return b;
}

// Another process's work between two ticks.
void TakeTheCaches() {
    static std::vector<std::uint8_t> elsewhere(std::size_t{4} << 20);
    static std::uint8_t value = 0;
    std::memset(elsewhere.data(), ++value, elsewhere.size());
    benchmark::ClobberMemory();
}

// Arguments: the area's side (square, logical pixels), 0 the plain compare (the span found, then
// copied) or 1 the one-pass kernel, and 1 to take the caches before each step. Every row differs
// in its middle third and is equal at both ends, as a row across a moving sprite and the
// background on either side of it.
void BM_CompareAndCopy(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const CopyDifferingFn copy = state.range(1) ? CopyDifferingFor() : &CopyDifferingPlain;
    const bool cold = state.range(2) != 0;
    const PixelBuffer composed = Noise(kStageW, kStageH, 1);
    PixelBuffer screen(kStageW, kStageH, PixelFormat::Xrgb32());
    const auto rowBytes = static_cast<std::size_t>(side) * 4;
    for (auto _ : state) {
        state.PauseTiming();
        for (int y = 0; y < side; ++y) {
            std::uint8_t* row = screen.Row(100 + y) + 400 * 4;
            std::memcpy(row, composed.Row(100 + y) + 400 * 4, rowBytes);
            for (std::size_t x = rowBytes / 3; x < 2 * rowBytes / 3; x += 4) row[x] ^= 1;
        }
        if (cold) TakeTheCaches();
        state.ResumeTiming();
        for (int y = 0; y < side; ++y) {
            const ByteSpan d = copy(screen.Row(100 + y) + 400 * 4, composed.Row(100 + y) + 400 * 4, rowBytes);
            benchmark::DoNotOptimize(d);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_CompareAndCopy)
    ->ArgsProduct({{64, 200}, {0, 1}, {0, 1}})
    ->ArgNames({"side", "one_pass", "cold"})
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);

// Arguments: the area's side (logical pixels), the factor, and 1 to take the caches before each
// step. The band holds the magnified area, rows packed, as the window's does.
void BM_MagnifyIntoBand(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const int factor = static_cast<int>(state.range(1));
    const bool cold = state.range(2) != 0;
    const PixelBuffer stage = Noise(kStageW, kStageH, 2);
    const int outW = side * factor, outH = side * factor;
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(outW) * outH * 4);
    PixelBuffer band = PixelBuffer::Wrap(bits.data(), outW, outH, outW * 4, PixelFormat::Xrgb32());
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            TakeTheCaches();
            state.ResumeTiming();
        }
        MagnifyArea(stage, RECT{400, 100, 400 + side, 100 + side}, band, POINT{-400 * factor, -100 * factor}, factor);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_MagnifyIntoBand)
    ->ArgsProduct({{64, 200}, {2, 3}, {0, 1}})
    ->ArgNames({"side", "factor", "cold"})
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumi

BENCHMARK_MAIN();
