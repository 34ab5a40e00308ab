// The settings file as the program reads it (mode, demonstration mode, installation folder,
// data folder), then a stored choice, which must read back as written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/saver_app.h"
#include "savers/saver_modes.h"
#include "fuzz_support.h"
#include "platform/core/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumi;
    const std::string path = fuzz::WriteDataFile("settings.ini", data, size);
    static fuzz::Stage stage(PixelFormat::Xrgb32(), 64, 64);
    stage.Enter();
    IniSettingsStore store(path);
    stage.backend.UseSettings(&store);
    CSaverApp app(SaverModes());
    app.ReadSaverNum();
    app.ReadDemoSaverNum();
    std::string dir;
    app.ReadAppDir(dir);
    app.GetDataDir(dir);
    if (!app.WriteSaverNum(kRoseSaver)) return 0;
    if (app.ReadSaverNum() != kRoseSaver) std::abort();  // a stored choice is what is read next
    return 0;
}
