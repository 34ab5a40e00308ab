// LUMIDREA.scr: the program over the Win32 backend, started by Windows' screen-saver host.
#include <windows.h>

#include "app/windows/start_on_windows.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return lumi::StartOnWindows(); }
