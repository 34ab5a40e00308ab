#include "app/run_program.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/saver_app.h"
#include "app/usage.h"
#include "platform/core/file.h"
#include "platform/core/settings_store.h"
#include "platform/headless/headless_backend.h"
#ifdef LUMIDREA_HAVE_DESKTOP
#include "platform/desktop/desktop_backend.h"
#include "platform/desktop/hack_options.h"
#endif

namespace lumi {
namespace {

// The demo data that came with the program: beside it in a build tree
// (<build>/share/lumidrea/dat/), or under the installation prefix (<prefix>/bin/../share/...).
std::string BundledDataDir() {
    namespace fs = std::filesystem;
    const std::string folder = ExecutableFolder();
    if (folder.empty()) return {};
    const fs::path exeFolder(folder);
    std::error_code ec;
    for (const fs::path& candidate : {exeFolder / "share" / "lumidrea" / "dat",
                                      exeFolder.parent_path() / "share" / "lumidrea" / "dat"}) {
        if (fs::is_directory(candidate, ec)) return candidate.string();
    }
    return {};
}

// When no installation folder is stored, the program plays the data it came with.
void UseBundledDataWithoutAppDir(CSaverApp& app, SettingsStore& settings) {
    if (settings.ReadString("AppDir")) return;
    const std::string bundled = BundledDataDir();
    if (!bundled.empty()) app.OverrideDataDir(bundled);
}

// Without a display the program runs on the simulated screen for ten simulated seconds and
// reports what it would have shown.
int RunHeadless(const std::vector<std::string>& args, std::span<const OpenSaverFn> savers) {
    HeadlessBackend backend;
    IniSettingsStore settings(IniSettingsStore::DefaultPath());
    backend.UseSettings(&settings);
    backend.RunUntil(10'000);
    backend.answerMessage = [](const HeadlessBackend::MessageRecord& m) {
        std::fprintf(stderr, "[%s] %s\n", m.caption.c_str(), m.text.c_str());
        return 1;
    };
    CSaverApp app(savers);
    UseBundledDataWithoutAppDir(app, settings);
    return backend.RunProgram([&] { return app.Run(args); });
}

#ifdef LUMIDREA_HAVE_DESKTOP
// On an X11 desktop. Returns nothing when the display cannot be used (the caller falls back).
std::optional<int> RunOnDesktop(const std::vector<std::string>& args, std::span<const OpenSaverFn> savers) {
    // The xscreensaver arguments are looked at before the Windows switch.
    const HackOptions hack = ParseHackOptions(args, std::getenv("XSCREENSAVER_WINDOW"));
    for (const std::string& w : hack.warnings) std::fprintf(stderr, "lumidrea: %s\n", w.c_str());

    DesktopBackend::Options options;
    options.hack = hack.active;
    options.hackWindow = hack.window;
    std::string error;
    std::unique_ptr<DesktopBackend> backend = DesktopBackend::Open(options, error);
    if (!backend) {
        std::fprintf(stderr, "lumidrea: %s\n", error.c_str());
        if (hack.active) return 1;  // a hack without its window has nothing to fall back to
        return std::nullopt;
    }

    IniSettingsStore ini(IniSettingsStore::DefaultPath());
    std::optional<ModeOverrideSettings> chosen;
    if (hack.mode) chosen.emplace(ini, *hack.mode);
    backend->UseSettings(chosen ? static_cast<SettingsStore*>(&*chosen) : &ini);
    backend->Install();

    std::vector<std::string> appArgs = args;
    if (hack.active) {
        // A hack runs the chosen saver like /s, in the daemon's window.
        appArgs = {args.empty() ? std::string("lumidrea") : args[0], "/s"};
    } else {
        // A preview's host window is someone else's: the backend takes it on under its X11 id.
        const StartupDecision d = DecideStartup(args, [] { return -1; }, [] { return -1; });
        if (d.road == StartupDecision::Preview)
            backend->AdoptHostWindow(static_cast<unsigned long>(static_cast<std::uint32_t>(d.hostHandle)));
    }
    int code = 0;
    {
        CSaverApp app(savers);
        UseBundledDataWithoutAppDir(app, ini);
        code = app.Run(appArgs);
        backend->CloseRemainingWindows();
    }
    return code;
}
#endif

}  // namespace

int RunLumidrea(const std::vector<std::string>& args, std::span<const OpenSaverFn> savers) {
    if (args.size() >= 2 && args[1] == "--help") {
        std::fputs(ProgramUsage().c_str(), stdout);
        return 0;
    }
#ifdef LUMIDREA_HAVE_DESKTOP
    const char* display = std::getenv("DISPLAY");
    if (display && *display) {
        if (std::optional<int> code = RunOnDesktop(args, savers)) return *code;
        std::fputs("lumidrea: no usable display; running on the simulated screen\n", stderr);
    } else {
        std::fputs("lumidrea: no display (DISPLAY is not set); running on the simulated screen\n", stderr);
    }
#else
    std::fputs("lumidrea: built without the desktop backend; running on the simulated screen\n", stderr);
#endif
    return RunHeadless(args, savers);
}

}  // namespace lumi
