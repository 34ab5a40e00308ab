// lumidrea-soak MODE [TICKS] [DATA_FOLDER]: plays one saver on the simulated screen with the
// simulated clock for TICKS timer ticks (a million unless given), then ends it with a key as a
// user would. Prints the resident memory every 2% of the run, one line each:
//   ticks <n> ms <simulated time> rss_kib <resident memory>
// and exits with the program's exit code (2 on bad arguments).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "app/saver_app.h"
#include "savers/saver_modes.h"
#include "platform/headless/headless_backend.h"
#include "tools/render/data_location.h"

namespace {

long ResidentKib() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace lumi;
    if (argc < 2) {
        std::fprintf(stderr, "usage: lumidrea-soak MODE [TICKS] [DATA_FOLDER]\n");
        return 2;
    }
    const int mode = std::atoi(argv[1]);
    const std::uint64_t ticks = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1'000'000;
    const std::string dataDir = argc > 3 ? argv[3] : render::DefaultDataDir();
    if (mode < 0 || mode > 4 || ticks == 0) {
        std::fprintf(stderr, "lumidrea-soak: MODE is 0 to 4, TICKS at least 1\n");
        return 2;
    }

    HeadlessBackend::Options options;
    options.recordLimit = 256;  // a long run keeps only a short tail of what it showed
    options.time = 1'000'000'000;
    HeadlessBackend backend(options);
    backend.Install();
    backend.MemorySettings().WriteInt("SaverNum", mode);

    const std::uint64_t every = ticks / 50 > 0 ? ticks / 50 : 1;
    std::uint64_t nextSample = every;
    bool ending = false;
    // Checked every simulated second: samples as the ticks pass, then the key that ends the run.
    backend.Every(1000, [&](std::int64_t t) {
        const std::uint64_t done = backend.TimerSteps();
        while (done >= nextSample) {
            std::printf("ticks %llu ms %lld rss_kib %ld\n", static_cast<unsigned long long>(done),
                        static_cast<long long>(t), ResidentKib());
            std::fflush(stdout);
            nextSample += every;
        }
        if (!ending && done >= ticks) {
            ending = true;
            backend.KeyAt(t);
        }
    });

    CSaverApp app(SaverModes());
    app.OverrideDataDir(dataDir);
    const int code = backend.RunProgram([&] { return app.Run({"lumidrea", "/s"}); });
    std::printf("ended ticks %llu ms %lld code %d messages %llu\n", static_cast<unsigned long long>(backend.TimerSteps()),
                static_cast<long long>(backend.Now()), code, static_cast<unsigned long long>(backend.MessageCount()));
    return code;
}
