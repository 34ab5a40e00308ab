// The scaled screen: a full present of a 960 x 540 stage magnified 4 times onto 3840 x 2160 with
// each row kernel at every depth, against memcpy of the same output bytes (the limit); one tick
// of each stage saver on a simulated 3840 x 2160 screen at the automatic scale (4), against the
// same saver on its 960 x 540 stage alone; and the reduction of a 640 x 480 stage into a 320 x 240
// preview. The saver ticks need the demo data of the build.
//
//   cmake -S . -B build-bench -G Ninja -DLUMIDREA_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench --target bench_stage_scale && build-bench/bench/bench_stage_scale
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "bench/cpu_context.h"
#include "app/saver_app.h"
#include "platform/core/cpu_features.h"
#include "platform/core/pixel_scale.h"
#include "platform/core/wnd.h"
#include "platform/headless/headless_backend.h"
#include "savers/saver_modes.h"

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

// One tick of a saver's step timer (advance, compose, present), on the simulated screen.
// Arguments: mode, and 1 for 3840 x 2160 at the automatic scale or 0 for its 960 x 540 stage alone.
void BM_SaverTickAt4K(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const bool scaled = state.range(1) != 0;
    HeadlessBackend::Options o;
    o.width = scaled ? kPhysicalW : kPhysicalW / kFactor;
    o.height = scaled ? kPhysicalH : kPhysicalH / kFactor;
    o.recordLimit = 16;
    HeadlessBackend backend(o);
    backend.Install();
    backend.MemorySettings().WriteInt("SaverNum", mode);
    backend.MemorySettings().SetString("AppDir", LUMIDREA_DEMO_APPDIR);
    if (!scaled) backend.MemorySettings().WriteInt("Scale", 1);
    CSaverApp app(SaverModes());
    app.m_args = {"lumidrea", "/s"};
    if (!app.InitInstance() || !app.m_pMainWnd) {
        state.SkipWithError("the saver did not start (no demo data?)");
        return;
    }
    const HWND window = app.m_pMainWnd->m_hWnd;
    for (auto _ : state) {
        backend.Windows().Send(window, msg::Timer, 1);
        backend.Windows().DispatchReady();
    }
    state.counters["stage_factor"] = backend.Stage().Plan().factor;
    backend.Windows().Destroy(window);
}
BENCHMARK(BM_SaverTickAt4K)
    ->ArgsProduct({{0, 2, 3, 4}, {1, 0}})
    ->ArgNames({"mode", "at4k"})
    ->Unit(benchmark::kMicrosecond);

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
