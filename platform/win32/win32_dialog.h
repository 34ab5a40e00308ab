// A modal Win32 dialog built in memory from the program's dialog data, so the dialog has one
// source: the same description the other toolkits build theirs from.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "resources/dialog_template.h"

namespace lumi::win32 {

// The in-memory dialog template (DLGTEMPLATE and its items) for a dialog description.
std::vector<std::uint16_t> BuildDialogTemplate(const DialogTemplate& dlg);

// Runs the dialog, owned by `owner` (0: none, or a window that no longer exists); `radios` holds
// the check state per radio button id, in and (on OK) out. OK asks `accept` first, with the open
// dialog's window and the radios as they are: false keeps the dialog open. Returns 1 (OK) or 2
// (Cancel, Esc, the close box).
using DialogAccept = std::function<bool(std::uintptr_t dialog, const std::map<int, bool>& radios)>;
int RunDialog(std::uintptr_t owner, const DialogTemplate& dlg, std::map<int, bool>& radios,
              const DialogAccept& accept);

}  // namespace lumi::win32
