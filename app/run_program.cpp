#include "app/run_program.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/saver_app.h"
#include "app/usage.h"
#include "platform/core/file.h"
#include "platform/core/settings_store.h"
#include "resources/strings.h"
#include "resources/version.h"
#ifdef LUMIDREA_HAVE_DESKTOP
#include "platform/desktop/desktop_backend.h"
#include "platform/desktop/hack_options.h"
#endif

namespace lumi {
namespace {

// Exit code of a run that cannot start at all (no display to show anything on).
constexpr int kCannotStart = 1;

void SayLine(const std::string& line) { std::fprintf(stderr, "lumidrea: %s\n", line.c_str()); }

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

// Where this run would look for its data, for the usage text.
std::string DataLocation(SettingsStore& settings) {
    if (const auto appDir = settings.ReadString("AppDir")) {
        std::string dir = *appDir;
        if (dir.empty() || dir.back() != '/') dir += '/';
        return FormatText(IDS_DATA_FROM_APPDIR, {dir + "dat/"});
    }
    const std::string bundled = BundledDataDir();
    if (!bundled.empty()) return FormatText(IDS_DATA_BUNDLED, {bundled + "/"});
    return LoadText(IDS_DATA_NONE);
}

bool HasArgument(const std::vector<std::string>& args, std::initializer_list<const char*> names) {
    for (std::size_t i = 1; i < args.size(); ++i)
        for (const char* name : names)
            if (args[i] == name) return true;
    return false;
}

// The start-up that ended without doing anything, in one line for a person at a terminal (the
// end itself stays silent and its exit code 0, as the screen-saver host expects).
void TellWhyNothingRan(const CSaverApp& app, const std::vector<std::string>& args, const std::string& settingsPath) {
    if (!isatty(STDERR_FILENO)) return;
    const StartupDecision& d = app.Decision();
    if (d.road != StartupDecision::End) return;
    switch (d.why) {
        case StartupDecision::UnknownSwitch: SayLine(FormatText(IDS_UNKNOWN_SWITCH, {args.at(1)})); break;
        case StartupDecision::NoHostWindow:
            SayLine(FormatText(IDS_NO_HOST_WINDOW, {args.size() >= 3 ? args[2] : std::string()}));
            break;
        case StartupDecision::ModeOutOfRange:
            SayLine(FormatText(IDS_MODE_OUT_OF_RANGE,
                               {d.modeIsDemo ? "DemoSaverNum" : "SaverNum", std::to_string(d.mode), settingsPath}));
            break;
        case StartupDecision::Chosen: break;
    }
}

#ifdef LUMIDREA_HAVE_DESKTOP
// Why a hack's start-up gave it nothing to draw.
std::string WhyTheHackHasNoSaver(const CSaverApp& app, const std::string& settingsPath) {
    if (!app.MissingDataFolder().empty()) return FormatText(IDS_HACK_DATA_FOLDER, {app.MissingDataFolder()});
    const StartupDecision& d = app.Decision();
    if (d.road == StartupDecision::End && d.why == StartupDecision::ModeOutOfRange)
        return FormatText(IDS_MODE_OUT_OF_RANGE,
                          {d.modeIsDemo ? "DemoSaverNum" : "SaverNum", std::to_string(d.mode), settingsPath});
    return LoadText(IDS_HACK_NO_WINDOW);
}

int RunOnDesktop(const std::vector<std::string>& args, std::span<const OpenSaverFn> savers) {
    // The xscreensaver arguments are looked at before the Windows switch.
    const HackOptions hack = ParseHackOptions(args, std::getenv("XSCREENSAVER_WINDOW"));
    for (const std::string& w : hack.warnings) SayLine(w);

    DesktopBackend::Options options;
    options.hack = hack.active;
    options.hackWindow = hack.window;
    std::string error;
    std::unique_ptr<DesktopBackend> backend = DesktopBackend::Open(options, error);
    if (!backend) {
        SayLine(error);
        return kCannotStart;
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
        if (d.road == StartupDecision::Preview &&
            !backend->AdoptHostWindow(static_cast<unsigned long>(static_cast<std::uint32_t>(d.hostHandle))) &&
            isatty(STDERR_FILENO))
            SayLine(FormatText(IDS_NO_HOST_WINDOW, {args.at(2)}));
    }
    int code = 0;
    {
        CSaverApp app(savers);
        UseBundledDataWithoutAppDir(app, ini);
        code = app.Run(appArgs);
        if (hack.active && !backend->EndRequested()) {
            // Under a screen saver daemon a hack that ends looks crashed: it says why and stays.
            code = backend->StayWithNotice(WhyTheHackHasNoSaver(app, ini.Path()));
        } else if (!hack.active) {
            TellWhyNothingRan(app, args, ini.Path());
        }
        backend->CloseRemainingWindows();
    }
    return code;
}
#endif

}  // namespace

int RunLumidrea(const std::vector<std::string>& args, std::span<const OpenSaverFn> savers) {
    if (HasArgument(args, {"--help", "-h"})) {
        IniSettingsStore ini(IniSettingsStore::DefaultPath());
        std::fputs(ProgramUsage(ini.Path(), DataLocation(ini)).c_str(), stdout);
        return 0;
    }
    if (HasArgument(args, {"--version"})) {
        std::puts("lumidrea " LUMIDREA_VERSION);
        return 0;
    }
#ifdef LUMIDREA_HAVE_DESKTOP
    const char* display = std::getenv("DISPLAY");
    if (display && *display) return RunOnDesktop(args, savers);
    SayLine(LoadText(IDS_NO_DISPLAY));
#else
    (void)savers;
    SayLine(LoadText(IDS_NO_DESKTOP));
#endif
    return kCannotStart;
}

}  // namespace lumi
