// The application object: start-up hook, main window, message loop.
#pragma once
#include <string>
#include <vector>

#include "platform/core/types.h"

namespace lumi {

class CWnd;

class CWinApp {
public:
    // Without a name the application takes its title, "LUMIDREA".
    explicit CWinApp(const char* appName = nullptr);
    virtual ~CWinApp();

    // FALSE ends the program without running the message loop.
    virtual BOOL InitInstance() { return FALSE; }
    // The exit code of a run whose start-up returned FALSE.
    virtual int ExitInstance() { return 0; }

    CWnd* m_pMainWnd = nullptr;
    std::string m_strAppName;
    // The argument vector as the run-time library splits the command line (program name first).
    std::vector<std::string> m_args;

    // Start-up, then the message loop; returns the process's exit code.
    int Run(const std::vector<std::string>& args);
};

CWinApp* AfxGetApp();
// The framework's message box: the application title as caption.
int AfxMessageBox(const std::string& text, UINT type = MB_OK | MB_ICONEXCLAMATION);
int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type);

// Splits a command line the way the C run-time does (blanks separate, quotes group,
// backslashes before a quote escape it).
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

}  // namespace lumi
