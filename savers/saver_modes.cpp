#include "savers/saver_modes.h"

#include <array>

#include "savers/finger_saver_wnd.h"
#include "savers/revue_saver_wnd.h"
#include "savers/rose_saver_wnd.h"
#include "savers/tile_saver_wnd.h"
#include "savers/wander_saver_wnd.h"

namespace lumi {
namespace {
template <class Saver>
CWnd* OpenSaver(const std::string& dataDir) {
    auto* saver = new Saver(dataDir);
    // A top-level window fails only when its creation handler refuses it; the window is then
    // destroyed and PostNcDestroy has already deleted the object.
    if (!saver->Create()) return nullptr;
    return saver;
}

constexpr std::array<OpenSaverFn, 5> kModes = {
    OpenSaver<CTileSaverWnd>,  // kTileSaver
    OpenSaver<CWanderSaverWnd>,  // kWanderSaver
    OpenSaver<CRevueSaverWnd>,  // kRevueSaver
    OpenSaver<CRoseSaverWnd>,  // kRoseSaver
    OpenSaver<CFingerSaverWnd>,  // kFingerSaver
};
}  // namespace

std::span<const OpenSaverFn> SaverModes() { return kModes; }

}  // namespace lumi
