#include "app/saver_factory.h"

namespace lumi {

// The saver windows are added here as they are built; a mode without one cannot start.
CWnd* CreateSaverWindow(int mode) {
    (void)mode;
    return nullptr;
}

}  // namespace lumi
