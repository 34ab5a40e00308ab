// The user's side of the desktop program in GTK3: the dialogs built from their templates and the
// message boxes. GTK starts on first use; without it both fall back to the terminal.
#pragma once
#include <functional>
#include <map>
#include <string>

#include "resources/dialog_template.h"
#include "platform/core/types.h"

namespace lumi {

class GtkUi {
public:
    // `cancelRequested` is asked while a dialog waits, so a termination request ends it.
    explicit GtkUi(std::function<bool()> cancelRequested);

    bool Available();  // GTK could start on this display

    // A modal dialog from its template; `radios` holds the checks of the radio buttons, in and out.
    // Returns IDOK or IDCANCEL.
    int RunDialog(const DialogTemplate& dlg, std::map<int, bool>& radios);

    // A message box above `aboveXWindow` (0: none) and modal to it; returns the button's id.
    int MessageBox(const std::string& text, const std::string& caption, UINT type, unsigned long aboveXWindow);

private:
    std::function<bool()> m_cancelRequested;
    int m_state = 0;  // 0 not tried, 1 running, -1 unavailable
};

// The answer a message box gives without a user: its first button.
int DefaultAnswer(UINT type);

}  // namespace lumi
