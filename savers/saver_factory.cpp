#include "app/saver_factory.h"

#include "app/saver_app.h"
#include "savers/finger_saver_wnd.h"
#include "savers/revue_saver_wnd.h"
#include "savers/rose_saver_wnd.h"
#include "savers/tile_saver_wnd.h"
#include "savers/wander_saver_wnd.h"

namespace lumi {
namespace {
template <class Saver>
CWnd* OpenSaver() {
    auto* saver = new Saver;
    // A top-level window fails only when its creation handler refuses it; the window is then
    // destroyed and PostNcDestroy has already deleted the object.
    if (!saver->Create()) return nullptr;
    return saver;
}
}  // namespace

CWnd* CreateSaverWindow(int mode) {
    switch (mode) {
        case kTileSaver: return OpenSaver<CTileSaverWnd>();
        case kWanderSaver: return OpenSaver<CWanderSaverWnd>();
        case kRevueSaver: return OpenSaver<CRevueSaverWnd>();
        case kRoseSaver: return OpenSaver<CRoseSaverWnd>();
        case kFingerSaver: return OpenSaver<CFingerSaverWnd>();
        default: return nullptr;
    }
}

}  // namespace lumi
