// The desktop backend on a 1920 x 1080 Xvfb screen: what one tick of each animated saver costs
// with its present through the SDL window surface, and how long a start takes to the first
// presented frame. The benchmark starts its own Xvfb; it needs the demo data of the build.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bench/cpu_context.h"
#include "app/saver_app.h"
#include "platform/core/settings_store.h"
#include "platform/core/wnd.h"
#include "platform/desktop/desktop_backend.h"
#include "savers/anim_saver_wnd.h"
#include "savers/rose_saver_wnd.h"

namespace {

using namespace lumi;

constexpr const char* kScreen = "1920x1080x24";

// One Xvfb for the whole run, on a free display; DISPLAY points at it.
class XvfbServer {
public:
    XvfbServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", kScreen, "-nolisten", "tcp", "-ac",
                   "-noreset", static_cast<char*>(nullptr));  // no reset between the runs' connections
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 15000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) {
            m_display = ":" + number;
            setenv("DISPLAY", m_display.c_str(), 1);
        }
    }
    ~XvfbServer() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool Running() const { return !m_display.empty(); }
    // The server's CPU time so far (user and system), from /proc: its copy of each present.
    double CpuSeconds() const {
        FILE* f = std::fopen(("/proc/" + std::to_string(m_pid) + "/stat").c_str(), "r");
        if (!f) return 0;
        char line[1024] = {};
        const bool read = std::fgets(line, sizeof line, f) != nullptr;
        std::fclose(f);
        const char* fields = read ? std::strrchr(line, ')') : nullptr;  // after the command name
        unsigned long user = 0, system = 0;
        if (!fields || std::sscanf(fields + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system) != 2)
            return 0;
        return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

XvfbServer& Server() {
    static XvfbServer server;
    return server;
}

std::string AppDir() {
#ifdef LUMIDREA_DEMO_APPDIR
    return LUMIDREA_DEMO_APPDIR;
#else
    return {};
#endif
}

// One saver running full-screen on the desktop backend, driven step by step.
struct DesktopSaver {
    std::unique_ptr<DesktopBackend> backend;
    MemorySettingsStore settings;
    std::unique_ptr<CSaverApp> app;
    HWND window = kNoWindow;
    int presents = 0;

    // scale: the Scale setting (0 automatic: 2 on this screen for the stage savers).
    bool Start(int mode, int scale = 1) {
        std::string error;
        backend = DesktopBackend::Open(DesktopBackend::Options{}, error);
        if (!backend) return false;
        settings.SetString("SaverNum", std::to_string(mode));
        settings.SetString("Scale", std::to_string(scale));
        settings.SetString("AppDir", AppDir());
        backend->UseSettings(&settings);
        backend->Install();
        backend->onScreenUpdated = [this](const RECT*, ScreenUpdate kind) { presents += kind == ScreenUpdate::Present; };
        app = std::make_unique<CSaverApp>(SaverModes());
        app->m_args = {"lumidrea", "/s"};
        if (!app->InitInstance() || !app->m_pMainWnd) return false;
        window = app->m_pMainWnd->m_hWnd;
        return true;
    }
    // Until the first picture is on the screen.
    void UntilFirstPresent() {
        while (presents == 0 && !backend->Windows().QuitPosted()) backend->PumpOnce();
    }
    ~DesktopSaver() {
        if (backend) backend->CloseRemainingWindows();
        app.reset();
    }
};

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

bool Ready(benchmark::State& state) {
    if (!Server().Running()) {
        state.SkipWithError("Xvfb did not start (apt-get install xvfb)");
        return false;
    }
    if (AppDir().empty()) {
        state.SkipWithError("no demo data in this build");
        return false;
    }
    return true;
}

// One tick of the saver's step timer: advance, compose, present the changed area (magnified on
// the screen with scale 0, automatic); for the rose saver its scene switches too, one in 333 ticks.
void BM_DesktopTick(benchmark::State& state) {
    if (!Ready(state)) return;
    const int mode = static_cast<int>(state.range(0));
    DesktopSaver saver;
    if (!saver.Start(mode, static_cast<int>(state.range(1)))) {
        state.SkipWithError("the saver did not start");
        return;
    }
    saver.UntilFirstPresent();
    // Each timer message is one tick here: the timer does not sleep through ticks that change nothing.
    if (auto* w = dynamic_cast<CAnimSaverWnd*>(saver.app->m_pMainWnd)) w->m_bSleepWhileHeld = FALSE;
    const int before = saver.presents;
    const double cpuBefore = ProcessCpuSeconds();
    const double serverBefore = Server().CpuSeconds();
    // The rose saver starts another scene every ten seconds; without that its scenes would play
    // out and most ticks would draw nothing.
    const int switchEvery = mode == 3 ? CRoseSaverWnd::kSwitchMs / CRoseSaverWnd::kFrameMs : 0;
    int tick = 0;
    for (auto _ : state) {
        saver.backend->Windows().Send(saver.window, msg::Timer, 1);
        if (switchEvery && ++tick % switchEvery == 0)
            saver.backend->Windows().Send(saver.window, msg::Timer, CRoseSaverWnd::kSwitchTimer);
        saver.backend->PumpOnce();  // what the loop does around each tick (events, paints)
    }
    const double ticks = static_cast<double>(state.iterations());
    state.counters["presents/tick"] = benchmark::Counter(static_cast<double>(saver.presents - before) / ticks);
    // The goal: under 1 % of one core at one tick per 30 ms, the X server's copy of the present
    // included (its CPU time is read in steps of 10 ms: run long enough to see it).
    const double ours = (ProcessCpuSeconds() - cpuBefore) / ticks / 0.030 * 100.0;
    const double server = (Server().CpuSeconds() - serverBefore) / ticks / 0.030 * 100.0;
    state.counters["cpu%_of_30ms"] = benchmark::Counter(ours);
    state.counters["x_cpu%_of_30ms"] = benchmark::Counter(server);
    state.counters["total%_of_30ms"] = benchmark::Counter(ours + server);
}
BENCHMARK(BM_DesktopTick)
    ->ArgsProduct({{1, 2, 3, 4}, {1, 0}})
    ->ArgNames({"mode", "scale"})
    ->Unit(benchmark::kMicrosecond);

// The loop as it runs in use for `seconds`: it waits for its timers and wakes for them;
// `afterTurn` runs after each turn. What the program and the X server took meanwhile.
struct PacedRun {
    double turns = 0, seconds = 0, ours = 0, server = 0;
};
template <class AfterTurn>
PacedRun RunPaced(DesktopSaver& saver, double seconds, AfterTurn&& afterTurn) {
    PacedRun run;
    const auto start = std::chrono::steady_clock::now();
    const double cpuBefore = ProcessCpuSeconds();
    const double serverBefore = Server().CpuSeconds();
    while (run.seconds < seconds && !saver.backend->Windows().QuitPosted()) {
        saver.backend->WaitForNextTurn();
        saver.backend->PumpOnce();
        afterTurn();
        ++run.turns;
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    run.ours = ProcessCpuSeconds() - cpuBefore;
    run.server = Server().CpuSeconds() - serverBefore;
    return run;
}

// The saver as it runs in use for kPacedSeconds: the loop waits for its timers (the rose saver's
// switch included) and wakes for them, so every tick finds the caches as other processes left
// them, and the timer sleeps through ticks that change nothing unless `sleep` is 0. The waits take
// no time in the figure: its time is the CPU time per 30 ms of running, the loop's wake-ups
// included; `cpu%` is the program's share of one core, `x_cpu%` the X server's.
void BM_DesktopTickPaced(benchmark::State& state) {
    constexpr double kPacedSeconds = 10;
    if (!Ready(state)) return;
    DesktopSaver saver;
    if (!saver.Start(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)))) {
        state.SkipWithError("the saver did not start");
        return;
    }
    auto* wnd = dynamic_cast<CAnimSaverWnd*>(saver.app->m_pMainWnd);
    if (wnd) wnd->m_bSleepWhileHeld = state.range(2) ? TRUE : FALSE;
    saver.UntilFirstPresent();
    for (auto _ : state) {
        const int before = saver.presents;
        const PacedRun run = RunPaced(saver, kPacedSeconds, [] {});
        state.SetIterationTime(run.ours / (run.seconds / 0.030));
        state.counters["cpu%"] = benchmark::Counter(run.ours / run.seconds * 100.0);
        state.counters["x_cpu%"] = benchmark::Counter(run.server / run.seconds * 100.0);
        state.counters["total%"] = benchmark::Counter((run.ours + run.server) / run.seconds * 100.0);
        state.counters["turns/s"] = benchmark::Counter(run.turns / run.seconds);
        state.counters["presents/s"] = benchmark::Counter((saver.presents - before) / run.seconds);
    }
}
BENCHMARK(BM_DesktopTickPaced)
    ->ArgsProduct({{1, 2, 3, 4}, {1, 0}, {1, 0}})
    ->ArgNames({"mode", "scale", "sleep"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// What a turn of the loop costs as it runs in use, against the area it presents: the rose
// saver's window and stage with its own timers stopped, and a timer of the benchmark's waking
// the loop every 30 ms; after each turn a square of `side` logical pixels, every pixel changed,
// is written (as a compose's fill would) and presented as the display device does (magnified
// into the band at the automatic scale, the window surface's area at scale 1), then sent when
// the loop next waits. Side 0 presents nothing:
// the turn's fixed cost (the wake-up, the event check, the dispatch, the wait). The slope over
// the sides is the present's cost per pixel. `cpu_us/turn` is the program's CPU time per turn,
// `x_cpu_us/turn` the X server's.
void BM_DesktopTurnByArea(benchmark::State& state) {
    constexpr double kPacedSeconds = 6;
    constexpr UINT_PTR kBenchTimer = 77;  // the saver's windows ignore a timer they did not set
    if (!Ready(state)) return;
    const int side = static_cast<int>(state.range(0));
    DesktopSaver saver;
    if (!saver.Start(3, static_cast<int>(state.range(1)))) {
        state.SkipWithError("the saver did not start");
        return;
    }
    saver.UntilFirstPresent();
    CWnd* wnd = saver.app->m_pMainWnd;
    wnd->KillTimer(CAnimSaverWnd::kFrameTimer);
    wnd->KillTimer(CRoseSaverWnd::kSwitchTimer);
    wnd->SetTimer(kBenchTimer, 30);
    PixelBuffer& screen = saver.backend->Screen();
    if (screen.Format().BytesPerPixel() != 4) {
        state.SkipWithError("the screen is not of 32-bit pixels");
        return;
    }
    const RECT area{100, 100, 100 + side, 100 + side};
    std::uint32_t colour = 0x102030;
    for (auto _ : state) {
        const PacedRun run = RunPaced(saver, kPacedSeconds, [&] {
            if (side == 0) return;
            colour ^= 0x0F0F0F;
            for (int y = area.top; y < area.bottom; ++y)
                std::fill_n(reinterpret_cast<std::uint32_t*>(screen.Row(y)) + area.left, side, colour);
            saver.backend->FramePresented(area, area);
        });
        state.SetIterationTime(run.ours / run.turns);
        state.counters["cpu_us/turn"] = benchmark::Counter(run.ours / run.turns * 1e6);
        state.counters["x_cpu_us/turn"] = benchmark::Counter(run.server / run.turns * 1e6);
        state.counters["turns/s"] = benchmark::Counter(run.turns / run.seconds);
    }
    wnd->KillTimer(kBenchTimer);
}
BENCHMARK(BM_DesktopTurnByArea)
    ->ArgsProduct({{0, 64, 128, 256}, {0, 1}})
    ->ArgNames({"side", "scale"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// A present alone: an area of the window surface shown on the screen, as the display device
// does after its blit. Run with SDL_FRAMEBUFFER_ACCELERATION=1 in the environment to see SDL's
// texture-backed window surface instead (the environment wins over the backend's hint).
void BM_DesktopPresent(benchmark::State& state) {
    if (!Ready(state)) return;
    const RECT area{0, 0, static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    DesktopSaver saver;
    if (!saver.Start(4)) {
        state.SkipWithError("the saver did not start");
        return;
    }
    saver.UntilFirstPresent();
    PixelBuffer& screen = saver.backend->Screen();
    std::uint32_t colour = 0;
    for (auto _ : state) {
        screen.Fill(area.left, area.top, area.right, area.bottom, colour++ & 0xFFFFFF);
        saver.backend->ScreenUpdated(&area, ScreenUpdate::Present);
    }
}
BENCHMARK(BM_DesktopPresent)->Args({400, 300})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

// From the backend's start (SDL's video start-up included) to the first presented frame.
void BM_DesktopStartToFirstFrame(benchmark::State& state) {
    if (!Ready(state)) return;
    const int mode = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        DesktopSaver saver;
        if (!saver.Start(mode)) {
            state.SkipWithError("the saver did not start");
            return;
        }
        saver.UntilFirstPresent();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_DesktopStartToFirstFrame)
    ->DenseRange(1, 4)
    ->ArgName("mode")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
