// A watcher for the wine tests: reads back every message box that appears on the screen and
// answers it, as a user would, with OK.
//   message_box_watch.exe QUIET_MS [MAX_MS]
// Ends once no box has been open for QUIET_MS (or after MAX_MS in all, 60000 unless given). For
// each box one line goes to stdout, in UTF-8, as the box appeared:
//   caption <TAB> text (line breaks as \n) <TAB> where
// where "above-saver" means the box is owned by its program's full-screen top-most window and
// lies above it; without such a window, "above:NAME" that it belongs to the program's window of
// that caption (a dialog), which it keeps disabled, and "no-saver" that it belongs to no window;
// anything else says what is wrong. A message box is a dialog window with the static text
// control 0xFFFF.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& w) {
    if (w.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring TextOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

bool IsMessageBox(HWND window) {
    if (!IsWindowVisible(window) || ClassOf(window) != L"#32770") return false;
    HWND text = GetDlgItem(window, 0xFFFF);
    return text && ClassOf(text) == L"Static";
}

std::vector<HWND> TopLevelWindows() {
    std::vector<HWND> all;
    EnumWindows(
        [](HWND w, LPARAM list) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&all));
    return all;
}

// The box's program's visible top-most window covering the primary screen, if it has one.
HWND SaverOf(HWND box) {
    DWORD process = 0;
    GetWindowThreadProcessId(box, &process);
    const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    for (HWND w : TopLevelWindows()) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        RECT r;
        if (w == box || owner != process || !IsWindowVisible(w) || !GetWindowRect(w, &r)) continue;
        if (!(GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOPMOST)) continue;
        if (r.left == screen.left && r.top == screen.top && r.right == screen.right && r.bottom == screen.bottom)
            return w;
    }
    return nullptr;
}

std::string Escaped(const std::wstring& text) {
    std::string out;
    for (char c : Utf8(text)) {
        if (c == '\r') continue;
        if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else out += c;
    }
    return out;
}

// Windows come in their stacking order, the top first.
bool Above(HWND box, HWND other) {
    for (HWND w = GetWindow(box, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT))
        if (w == other) return true;
    return false;
}

std::string WhereIs(HWND box) {
    HWND owner = GetWindow(box, GW_OWNER);
    if (HWND saver = SaverOf(box)) {
        if (owner != saver) return "not-owned-by-the-saver";
        return Above(box, saver) ? "above-saver" : "below-saver";
    }
    if (!owner || !IsWindowVisible(owner)) return "no-saver";
    // Another window of the program (a dialog): the box belongs to it.
    const std::string name = Escaped(TextOf(owner));
    if (IsWindowEnabled(owner)) return "owner-not-disabled:" + name;
    return (Above(box, owner) ? "above:" : "below:") + name;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    _setmode(_fileno(stdout), _O_BINARY);  // lines end in \n alone
    const ULONGLONG quiet = static_cast<ULONGLONG>(_wtoi(argv[1]));
    const ULONGLONG limit = argc > 2 ? static_cast<ULONGLONG>(_wtoi(argv[2])) : 60000;
    const ULONGLONG start = GetTickCount64();
    ULONGLONG lastClosed = start;
    while (GetTickCount64() - start < limit && GetTickCount64() - lastClosed < quiet) {
        for (HWND w : TopLevelWindows()) {
            if (!IsMessageBox(w)) continue;
            const std::string line = Escaped(TextOf(w)) + "\t" + Escaped(TextOf(GetDlgItem(w, 0xFFFF))) + "\t" +
                                     WhereIs(w) + "\n";
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fflush(stdout);
            PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(w, IDOK)));
            // Counted once: the next look starts when it has gone.
            for (int i = 0; i < 100 && IsWindow(w); ++i) Sleep(50);
            if (IsWindow(w)) {
                std::fputs("a box did not close on OK\n", stdout);
                return 1;
            }
            lastClosed = GetTickCount64();
        }
        Sleep(100);
    }
    return 0;
}
