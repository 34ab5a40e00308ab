#include "app/windows/start_on_windows.h"

#include "app/saver_app.h"
#include "app/windows/windows_arguments.h"
#include "savers/saver_modes.h"
#include "platform/win32/registry_settings.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_backend.h"

namespace lumi {

int StartOnWindows() {
    Win32Backend backend;
    win32::RegistrySettingsStore settings;
    backend.UseSettings(&settings);
    backend.Install();

    const std::vector<std::string> args = NormaliseWindowsArguments(SplitCommandLine(win32::CommandLine()));
    const StartupDecision d = DecideStartup(args, [] { return -1; }, [] { return -1; });
    // "/c:1234": the settings page of the host owns the dialog.
    backend.SetDialogOwner(DialogOwnerOf(args));
    // A preview's host is someone else's window: the backend takes it on under its own number.
    if (d.road == StartupDecision::Preview)
        backend.AdoptHostWindow(static_cast<HWND>(static_cast<std::uint32_t>(d.hostHandle)));

    int code = 0;
    {
        CSaverApp app(SaverModes());
        // With no installation folder stored, the program plays the dat\ folder beside it.
        if (!settings.ReadString("AppDir")) app.OverrideDataDir(win32::ProgramFolder() + "dat");
        code = app.Run(args);
        backend.CloseRemainingWindows();
    }
    return code;
}

}  // namespace lumi
