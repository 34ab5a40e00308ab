// The command line: split as the run-time library splits it, then the whole start-up on the
// simulated screen (selection dialog, preview or saver, over an empty data folder), with the
// stored mode taken from the input's first byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/saver_app.h"
#include "savers/saver_modes.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumi;
    if (size == 0) return 0;
    // -1 .. 6: unset, every mode and two beyond them.
    const int stored = data[0] % 8 - 1;
    const std::string line(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::vector<std::string> args = SplitCommandLine("lumidrea " + line);

    // A small screen: making it is most of the cost of an input, and the savers fail alike on any.
    fuzz::Stage stage(PixelFormat::Xrgb32(), 160, 120);
    stage.Enter();
    if (stored >= 0) stage.backend.MemorySettings().SetString("SaverNum", std::to_string(stored));
    const StartupDecision d = DecideStartup(args, [] { return -1; }, [&] { return stored; });
    if (d.road == StartupDecision::Run && (d.mode < 0 || d.mode > 4)) std::abort();
    if (d.road == StartupDecision::Preview && d.hostHandle == 0) std::abort();

    stage.window.DestroyWindow();  // the program's own windows only
    CSaverApp app(SaverModes());
    app.OverrideDataDir(fuzz::DataFolder());
    stage.backend.RunUntil(200);
    stage.backend.RunProgram([&] { return app.Run(args); });
    return 0;
}
