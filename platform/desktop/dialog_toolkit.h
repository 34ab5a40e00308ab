// What the program and its GTK3 module say to each other. GTK and the libraries under it (pango,
// cairo, fontconfig, harfbuzz, ...) take several MiB of each process that loads them, so they live
// in a module of their own (lumidrea-gtk-ui.so) that the program loads the first time it shows a
// dialog or a message box; a saver that shows none never carries them.
#pragma once
#include <functional>
#include <map>
#include <string>

#include "platform/core/types.h"
#include "resources/dialog_template.h"
#include "resources/strings.h"

struct _XDisplay;

namespace lumi {

// The program's side, as the module sees it. The module links no code of the program's own: what
// it needs from it comes through here, so the two never hold two copies of one piece of state.
struct DialogToolkitHost {
    std::function<bool()> cancelRequested;            // asked while a dialog waits
    const char* (*loadText)(TextId id) = nullptr;     // the program's texts (the buttons' labels)
    void (*toolkitDisplayOpened)(_XDisplay* display) = nullptr;  // the toolkit's own X connection
};

class DialogToolkit {
public:
    virtual ~DialogToolkit() = default;
    // A modal dialog from its template; `radios` holds the checks of the radio buttons, in and out.
    // Returns IDOK or IDCANCEL.
    virtual int RunDialog(const DialogTemplate& dlg, std::map<int, bool>& radios) = 0;
    // A message box above `aboveXWindow` (0: none) and modal to it; returns the button's id.
    virtual int MessageBox(const std::string& text, const std::string& caption, UINT type,
                           unsigned long aboveXWindow) = 0;
};

// The module's one entry: starts the toolkit on the display; null when it cannot.
using StartDialogToolkitFn = DialogToolkit* (*)(const DialogToolkitHost* host);
inline constexpr const char* kStartDialogToolkit = "lumidrea_start_dialog_toolkit";
inline constexpr const char* kDialogToolkitModule = "lumidrea-gtk-ui.so";

// The answer a message box gives without a user: its first button.
inline int DefaultAnswer(UINT type) { return (type & 0xF) == MB_YESNO ? IDYES : IDOK; }

}  // namespace lumi
