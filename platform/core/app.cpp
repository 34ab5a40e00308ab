/*
 * Keeps the running application object and splits command lines. The last CWinApp built is the one
 * AfxGetApp returns, and its name is the caption that AfxMessageBox uses. Run stores the arguments
 * and calls InitInstance. It then either returns ExitInstance's code, or registers the main window
 * with the platform and runs its message loop.
 */
#include "platform/core/app.h"

#include "platform/core/backend.h"
#include "platform/core/window_manager.h"
#include "platform/core/wnd.h"
#include "resources/strings.h"

namespace lumi {
namespace {
CWinApp* s_app = nullptr;
}

CWinApp::CWinApp(const char* appName) : m_strAppName(appName ? appName : LoadText(IDS_APP_TITLE)) { s_app = this; }

CWinApp::~CWinApp() {
    // Destroying an older object leaves a newer current one in place.
    if (s_app == this) s_app = nullptr;
}

CWinApp* AfxGetApp() { return s_app; }

int CWinApp::Run(const std::vector<std::string>& args) {
    m_args = args;
    if (!InitInstance()) return ExitInstance();
    ThePlatform().Windows().SetMainWindow(m_pMainWnd ? m_pMainWnd->m_hWnd : kNoWindow);
    return ThePlatform().RunMessageLoop();
}

int AfxMessageBox(const std::string& text, UINT type) {
    // With no application object, the application title is the caption.
    const std::string caption = s_app ? s_app->m_strAppName : std::string(LoadText(IDS_APP_TITLE));
    return ThePlatform().MessageBox(kNoWindow, text, caption, type);
}

int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    return ThePlatform().MessageBox(owner, text, caption, type);
}

std::vector<std::string> SplitCommandLine(const std::string& line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (true) {
        while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
        // Trailing blanks end the loop without adding an empty argument.
        if (i >= n) break;
        std::string arg;
        bool quoted = false;
        while (i < n) {
            const char c = line[i];
            if (!quoted && (c == ' ' || c == '\t')) break;
            if (c == '\\') {
                std::size_t slashes = 0;
                while (i < n && line[i] == '\\') {
                    ++slashes;
                    ++i;
                }
                // An even run of backslashes before a quote is halved, and the quote toggles
                // quoting. An odd run is halved and makes the quote literal: three backslashes and
                // a quote give one backslash and a quote.
                if (i < n && line[i] == '"') {
                    arg.append(slashes / 2, '\\');
                    if (slashes % 2) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    // Backslashes that are not before a quote are kept as they are.
                    arg.append(slashes, '\\');
                }
                continue;
            }
            if (c == '"') {
                if (quoted && i + 1 < n && line[i + 1] == '"') {  // "" inside quotes is a quote
                    arg += '"';
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            arg += c;
            ++i;
        }
        // A pair of quotes alone still gives an argument: the empty one.
        out.push_back(arg);
    }
    return out;
}

}  // namespace lumi
