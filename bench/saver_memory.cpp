// Peak resident memory of each saver on a 1920 x 1080 x 32 simulated screen with the demo data,
// played by the simulated clock for its scene cycle and ended by a key. Each saver runs in a
// child process of its own, so the peak (the child's ru_maxrss) is that saver's alone, start-up
// and the process's own code included. Two more runs show what every saver's figure starts from:
// the process alone, and the process with the simulated screen (which a saver's figure holds
// whole: peak_without_screen_mib takes it off).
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

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// The simulated screen's pixels: written whole when the saver's window is first erased.
constexpr double kScreenMib = kWidth * kHeight * 4 / (1024.0 * 1024.0);

HeadlessBackend::Options ScreenOptions() {
    HeadlessBackend::Options options;
    options.width = kWidth;
    options.height = kHeight;
    options.format = PixelFormat::Xrgb32();
    options.recordLimit = 16;
    return options;
}

// What the screen shows before the saver starts: a desktop whose rows all differ, so that the
// wandering saver's copy of it is a whole picture (a blank screen would be kept as one row).
void ShowDesktop(PixelBuffer& screen) {
    for (int y = 0; y < screen.Height(); ++y)
        for (int x = 0; x < screen.Width(); ++x)
            screen.SetPixel(x, y, static_cast<std::uint32_t>((x * 255 / screen.Width()) << 16 | (y * 255 / screen.Height()) << 8 | ((x ^ y) & 0xFF)));
}

int PlaySaver(int mode) {
    HeadlessBackend backend(ScreenOptions());
    backend.Install();
    ShowDesktop(backend.Screen());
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

// The screen drawn on once, as a saver's first erase does, with nothing else.
int HoldScreen() {
    HeadlessBackend backend(ScreenOptions());
    PixelBuffer& screen = backend.Screen();
    screen.Fill(0, 0, screen.Width(), screen.Height(), 0x00123456);
    benchmark::DoNotOptimize(screen.Bits());
    return 0;
}

// The peak resident memory of `run` in a child process, in KiB; negative when it failed.
template <typename Run>
long ChildPeakKib(Run run) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) _exit(run() == 0 ? 0 : 1);
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

void BM_SaverPeakMemory(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    long peakKib = 0;
    for (auto _ : state) {
        peakKib = ChildPeakKib([mode] { return PlaySaver(mode); });
        if (peakKib < 0) {
            state.SkipWithError("the saver did not run to its end (no demo data?)");
            return;
        }
    }
    state.counters["peak_mib"] = static_cast<double>(peakKib) / 1024.0;
    state.counters["peak_without_screen_mib"] = static_cast<double>(peakKib) / 1024.0 - kScreenMib;
}
BENCHMARK(BM_SaverPeakMemory)->DenseRange(0, 4)->ArgName("mode")->Iterations(1)->Unit(benchmark::kMillisecond);

// screen:0 the process alone; screen:1 with the simulated screen drawn on.
void BM_NoSaverPeakMemory(benchmark::State& state) {
    const bool screen = state.range(0) != 0;
    long peakKib = 0;
    for (auto _ : state) {
        peakKib = ChildPeakKib([screen] { return screen ? HoldScreen() : 0; });
        if (peakKib < 0) {
            state.SkipWithError("the child did not end normally");
            return;
        }
    }
    state.counters["peak_mib"] = static_cast<double>(peakKib) / 1024.0;
}
BENCHMARK(BM_NoSaverPeakMemory)->Arg(0)->Arg(1)->ArgName("screen")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumi

BENCHMARK_MAIN();
