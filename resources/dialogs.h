// Dialog templates of the program, as data that each toolkit builds its dialog from.
#pragma once
#include "resources/dialog_template.h"

namespace lumi {

constexpr int IDD_SELECT_SAVER = 131;
// The radio buttons of the saver choice, in template order (mode 0 to 4); there is no 1004.
constexpr int IDC_SAVER_TILE = 1003;
constexpr int IDC_SAVER_WANDER = 1005;
constexpr int IDC_SAVER_REVUE = 1006;
constexpr int IDC_SAVER_ROSE = 1007;
constexpr int IDC_SAVER_FINGER = 1008;

const DialogTemplate& SelectSaverDialogTemplate();

}  // namespace lumi
