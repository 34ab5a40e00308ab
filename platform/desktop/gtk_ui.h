// The user's side of the desktop program: the dialogs built from their templates and the message
// boxes, shown by the GTK3 module (dialog_toolkit.h), which is loaded on first use. Without the
// module or without GTK both fall back to the terminal.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/types.h"
#include "platform/desktop/dialog_toolkit.h"
#include "resources/dialog_template.h"

namespace lumi {

class GtkUi {
public:
    // `cancelRequested` is asked while a dialog waits, so a termination request ends it.
    explicit GtkUi(std::function<bool()> cancelRequested);
    ~GtkUi();

    bool Available();  // the module loaded and GTK could start on this display

    // A modal dialog from its template; `radios` holds the checks of the radio buttons, in and out.
    // Returns IDOK or IDCANCEL.
    int RunDialog(const DialogTemplate& dlg, std::map<int, bool>& radios);

    // A message box above `aboveXWindow` (0: none) and modal to it; returns the button's id.
    int MessageBox(const std::string& text, const std::string& caption, UINT type, unsigned long aboveXWindow);

private:
    DialogToolkitHost m_host;
    std::unique_ptr<DialogToolkit> m_toolkit;
    int m_state = 0;  // 0 not tried, 1 running, -1 unavailable
};

// Where the module is looked for, first to last: beside the program in a build tree
// (<build>/lib/lumidrea/modules/), then under the installation prefix
// (<prefix>/bin/../lib/lumidrea/modules/).
std::vector<std::string> DialogToolkitCandidates(const std::string& programFolder);

}  // namespace lumi
