// Makes the full-screen window object of a saver mode and the preview window, so start-up
// does not need to know the saver classes.
#pragma once
#include "platform/core/types.h"

namespace lumi {

class CWnd;

// Constructs the saver window of mode 0..4 on the heap and calls its Create. Returns the
// window (which then owns itself), or null when it could not be created.
CWnd* CreateSaverWindow(int mode);

// Constructs the self-deleting preview window as a child filling `parent`'s client area.
// Null when it could not be created.
CWnd* CreatePreviewWindow(HWND parent);

}  // namespace lumi
