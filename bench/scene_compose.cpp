// Composing a scene's moved areas tick after tick: the rose saver's four scenes of the demo data
// on its stage at the automatic scale of a 1920 x 1080 screen (960 x 540), its grey background,
// 32 bits. `cold` 1 writes 32 MiB between ticks (outside the timing), as the X server and the
// stage's magnification leave the caches when the program wakes for its next tick; 0 leaves them
// as the tick before did. The counter ns_per_pixel is the compose's time over the logical pixels
// composed; the time shown is the compose's alone. The demo data of the build is needed.
//
//   cmake --build build --target bench_scene_compose lumidrea_demo_data_folder
//   build/bench/bench_scene_compose --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bench/cpu_context.h"
#include "engine/anim_scene.h"
#include "platform/core/gdi.h"
#include "platform/core/wnd.h"
#include "platform/headless/headless_backend.h"

namespace lumi {
namespace {

constexpr int kStageW = 960, kStageH = 540;

// Arguments: the scene (1 to 4), cold (0 or 1), together (1: ComposeAreas; 0: Compose for each area).
void BM_RoseSceneCompose(benchmark::State& state) {
    HeadlessBackend::Options options;
    options.width = kStageW;
    options.height = kStageH;
    HeadlessBackend backend(options);
    backend.Install();
    CWnd window;
    window.CreateEx(0, WndClass{}, "compose", WS_POPUP | WS_VISIBLE, 0, 0, kStageW, kStageH, kNoWindow, 0);
    CAnimScene scene(std::string(LUMIDREA_DEMO_APPDIR) + "dat/");
    CBitmap bitmap;
    BOOL ready = scene.Create(&window, kStageW, kStageH);
    {
        CClientDC dc(&window);
        ready = ready && bitmap.CreateCompatibleBitmap(&dc, kStageW, kStageH);
    }
    if (ready) {
        bitmap.Pixels().Fill(0, 0, kStageW, kStageH, 0xC0C0C0);
        ready = scene.SetBackground(&bitmap, CaptureBits::Take);
    }
    // Centred as the rose saver places its 640 x 480 scenes.
    const POINT offset{(kStageW - 640) / 2, (kStageH - 480) / 2};
    const std::string name = "bara" + std::to_string(state.range(0)) + ".cfg";
    if (!ready || !scene.LoadMotion(scene.m_strDataDir + name, &offset)) {
        state.SkipWithError("the scene did not load (no demo data?)");
        return;
    }
    scene.Compose(nullptr);
    std::vector<std::uint8_t> elsewhere(state.range(1) ? std::size_t{32} << 20 : 0);
    std::uint8_t stamp = 0;
    double pixels = 0, seconds = 0;
    for (auto _ : state) {
        if (scene.IsFinished()) scene.LoadMotion(scene.m_strDataDir + name, &offset);
        scene.Advance();
        if (!elsewhere.empty()) std::memset(elsewhere.data(), ++stamp, elsewhere.size());
        const auto start = std::chrono::steady_clock::now();
        if (state.range(2)) {
            scene.ComposeAreas(scene.MovedAreas());
        } else {
            for (const RECT& area : scene.MovedAreas()) scene.Compose(&area);
        }
        for (const RECT& area : scene.MovedAreas())
            pixels += static_cast<double>(area.right - area.left) * (area.bottom - area.top);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(took);
        seconds += took;
    }
    state.counters["ns_per_pixel"] = pixels > 0 ? seconds * 1e9 / pixels : 0;
    state.counters["pixels_per_tick"] = pixels / static_cast<double>(state.iterations());
    window.DestroyWindow();
}
BENCHMARK(BM_RoseSceneCompose)
    ->ArgsProduct({{1, 2, 3, 4}, {0, 1}, {0, 1}})
    ->ArgNames({"scene", "cold", "together"})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumi

BENCHMARK_MAIN();
