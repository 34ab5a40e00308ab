// A host for the wine tests, standing in for the control panel: makes a window whose client area
// is 152 x 112, then
// - preview (the default): starts the program with /p and the window's number (or with /p:number
//   when given "colon"), checks that the program's child covers the client area, then destroys
//   the window and checks that the program ends with 0;
// - "settings": starts the program with /c:number, checks that the selection dialog belongs to
//   the window and keeps it disabled while it is open, cancels the dialog and checks that the
//   program ends with 0 and the window is enabled again.
//   preview_host.exe PROGRAM [colon|settings]     exit 0 when all held; what failed goes to stdout
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// How long to wait for the program: generous, since wine starts and ends processes slowly on a
// busy machine; a program that hangs still fails.
constexpr DWORD kPatienceMs = 30000;

// Handles messages until `ms` have passed or `done` holds.
template <typename Done>
bool PumpUntil(DWORD ms, Done done) {
    const ULONGLONG end = GetTickCount64() + ms;
    while (GetTickCount64() < end) {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        if (done()) return true;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return done();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    const std::wstring form = argc > 2 ? argv[2] : L"";
    const bool colon = form == L"colon";
    const bool settings = form == L"settings";
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    wc.lpszClassName = L"PreviewHost";
    RegisterClassW(&wc);
    RECT frame{0, 0, 152, 112};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    HWND host = CreateWindowW(L"PreviewHost", L"preview host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, wc.hInstance,
                              nullptr);
    if (!host) return 3;
    PumpUntil(300, [] { return false; });

    const std::wstring number = std::to_wstring(reinterpret_cast<std::uintptr_t>(host));
    const wchar_t* road = settings ? L"\" /c:" : colon ? L"\" /p:" : L"\" /p ";
    std::wstring command = L"\"" + std::wstring(argv[1]) + road + number;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        std::printf("cannot start the program\n");
        return 4;
    }
    int failures = 0;
    if (settings) {
        HWND dialog = nullptr;
        PumpUntil(kPatienceMs, [&] { return (dialog = FindWindowW(L"#32770", L"ソラノハコ")) != nullptr; });
        if (!dialog) {
            std::printf("the selection dialog did not open\n");
            ++failures;
        } else {
            if (GetWindow(dialog, GW_OWNER) != host) {
                std::printf("the dialog does not belong to the window it was given\n");
                ++failures;
            }
            if (IsWindowEnabled(host)) {
                std::printf("the window stays enabled while the dialog is open\n");
                ++failures;
            }
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        }
    } else {
        HWND child = nullptr;
        PumpUntil(kPatienceMs, [&] { return (child = GetWindow(host, GW_CHILD)) != nullptr; });
        if (!child) {
            std::printf("no child window appeared in the host\n");
            ++failures;
        } else {
            RECT client{}, covered{};
            GetClientRect(host, &client);
            GetWindowRect(child, &covered);
            MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&covered), 2);
            if (!EqualRect(&client, &covered)) {
                std::printf("the child covers (%ld,%ld)-(%ld,%ld), not the client area (%ld,%ld)-(%ld,%ld)\n",
                            covered.left, covered.top, covered.right, covered.bottom, client.left, client.top,
                            client.right, client.bottom);
                ++failures;
            }
            DWORD owner = 0;
            GetWindowThreadProcessId(child, &owner);
            if (owner != pi.dwProcessId) {
                std::printf("the child belongs to another process\n");
                ++failures;
            }
        }
        if (WaitForSingleObject(pi.hProcess, 0) != WAIT_TIMEOUT) {
            std::printf("the program ended while its host was there\n");
            ++failures;
        }
    }
    if (!settings) DestroyWindow(host);
    bool ended = PumpUntil(kPatienceMs, [&] { return WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0; });
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    if (!ended) {
        std::printf(settings ? "the program did not end when its dialog was cancelled\n"
                             : "the program did not end when its host was destroyed\n");
        TerminateProcess(pi.hProcess, 1);
        ++failures;
    } else if (code != 0) {
        std::printf("the program ended with %lu, expected 0\n", code);
        ++failures;
    }
    if (settings && ended && !IsWindowEnabled(host)) {
        std::printf("the window stays disabled after the dialog closed\n");
        ++failures;
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return failures ? 1 : 0;
}
