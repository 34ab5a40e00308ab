// Peak resident memory of each saver on a 1920 x 1080 x 32 simulated screen with the demo data,
// played by the simulated clock for its scene cycle and ended by a key. Each saver runs in a
// child process of its own, so the peak (the child's ru_maxrss) is that saver's alone, start-up
// and the process's own code included.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "bench/cpu_context.h"
#include "app/saver_app.h"
#include "platform/headless/headless_backend.h"
#include "savers/saver_modes.h"

namespace lumi {
namespace {

// Simulated milliseconds each saver plays: enough for every scene and picture it shows to be
// loaded at least once (the rose saver picks one of four scenes every ten seconds).
std::int64_t CycleMs(int mode) {
    switch (mode) {
        case 0: return 20'000;   // the tile saver: a picture every 500 ms
        case 3: return 120'000;  // rose: twelve scene switches
        default: return 30'000;
    }
}

int PlaySaver(int mode) {
    HeadlessBackend::Options options;
    options.width = 1920;
    options.height = 1080;
    options.format = PixelFormat::Xrgb32();
    options.recordLimit = 16;
    HeadlessBackend backend(options);
    backend.Install();
    backend.MemorySettings().WriteInt("SaverNum", mode);
    backend.MemorySettings().SetString("AppDir", LUMIDREA_DEMO_APPDIR);
    backend.KeyAt(CycleMs(mode));
    backend.RunUntil(CycleMs(mode) + 1000);
    CSaverApp app(SaverModes());
    const int code = backend.RunProgram([&] { return app.Run({"lumidrea", "/s"}); });
    if (std::getenv("LUMIDREA_BENCH_VERBOSE"))
        std::fprintf(stderr, "mode %d: %llu ticks, ended at %lld ms, code %d, %llu updates\n", mode,
                     static_cast<unsigned long long>(backend.TimerSteps()), static_cast<long long>(backend.Now()), code,
                     static_cast<unsigned long long>(backend.UpdateCount()));
    return code;
}

void BM_SaverPeakMemory(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    long peakKib = 0;
    for (auto _ : state) {
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) _exit(PlaySaver(mode) == 0 ? 0 : 1);
        int status = 0;
        rusage usage{};
        if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the saver did not run to its end (no demo data?)");
            return;
        }
        peakKib = usage.ru_maxrss;
    }
    state.counters["peak_mib"] = static_cast<double>(peakKib) / 1024.0;
}
BENCHMARK(BM_SaverPeakMemory)->DenseRange(0, 4)->ArgName("mode")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumi

BENCHMARK_MAIN();
