#include "app/saver_app.h"

#include <cstdlib>

#include "app/saver_factory.h"
#include "platform/core/wnd.h"

namespace lumi {
namespace {
CSaverApp* s_saverApp = nullptr;

// The host's window number: leading blanks, one sign, digits up to the first non-digit.
std::int32_t ParseHandle(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        v = v * 10 + (text[i++] - '0');
        if (v > 0xFFFFFFFFLL) v = 0xFFFFFFFFLL;  // keeps to 32 bits as the conversion does
    }
    return static_cast<std::int32_t>(negative ? -v : v);
}
}  // namespace

BOOL MatchSwitch(const std::string& argument, const char* letter) {
    std::string first = argument.substr(0, 1);
    std::string switchLetter = first;
    if (first == "/" || first == "-") switchLetter = argument.size() > 1 ? argument.substr(1, 1) : std::string();
    return switchLetter == letter ? TRUE : FALSE;
}

CSaverApp::CSaverApp() { s_saverApp = this; }

CSaverApp::~CSaverApp() {
    if (s_saverApp == this) s_saverApp = nullptr;
}

CSaverApp* TheSaverApp() { return s_saverApp; }

BOOL CSaverApp::InitInstance() {
    if (m_args.size() <= 1) {
        RunSelectionDialog();
        return FALSE;
    }
    const std::string& arg = m_args[1];
    if (MatchSwitch(arg, "c")) {
        RunSelectionDialog();
        return FALSE;
    }
    if (MatchSwitch(arg, "p")) {
        // The preview needs a host window: without its number there is nothing to show in.
        if (m_args.size() < 3) return FALSE;
        const std::int32_t handle = ParseHandle(m_args[2]);
        if (handle == 0) return FALSE;
        CWnd* preview = CreatePreviewWindow(static_cast<HWND>(static_cast<std::uint32_t>(handle)));
        if (!preview) return FALSE;
        m_pMainWnd = preview;
        return TRUE;
    }
    if (MatchSwitch(arg, "s")) {
        int mode = ReadDemoSaverNum();
        if (mode < 0) {
            mode = ReadSaverNum();
            if (mode < 0) mode = 0;
        }
        if (static_cast<unsigned>(mode) > 4) return FALSE;
        CWnd* saver = CreateSaverWindow(mode);
        if (!saver) return FALSE;
        m_pMainWnd = saver;
        return TRUE;
    }
    return FALSE;
}

}  // namespace lumi
