/*
 * Holds the saver-selection dialog as one static description that each toolkit turns into its own
 * dialog.
 */
#include "resources/dialogs.h"

namespace lumi {

const DialogTemplate& SelectSaverDialogTemplate() {
    using K = DialogControl::Kind;
    // Built once, on the first call, so the returned reference stays valid. Ids 1 and 2 are the
    // system's OK and Cancel. Only the first radio button starts a group, so all five radios form
    // one group in which the auto style keeps a single choice.
    static const DialogTemplate dlg{
        IDD_SELECT_SAVER,
        "ソラノハコ",
        "ＭＳ Ｐゴシック",
        9,
        0, 0, 123, 155,
        // The radio buttons stand 21 units apart, top to bottom.
        {
            {K::DefPushButton, 1, "OK", 7, 132, 50, 14, false, true},
            {K::PushButton, 2, "ｷｬﾝｾﾙ", 65, 132, 50, 14, false, true},
            {K::GroupBox, -1, "セーバー選択", 7, 7, 109, 125, false, false},
            {K::AutoRadioButton, IDC_SAVER_TILE, "月夜の人形", 16, 27, 69, 14, true, false},
            {K::AutoRadioButton, IDC_SAVER_WANDER, "フライングポロン", 16, 48, 69, 14, false, false},
            {K::AutoRadioButton, IDC_SAVER_REVUE, "レビュー", 16, 69, 69, 14, false, false},
            {K::AutoRadioButton, IDC_SAVER_ROSE, "薔薇", 16, 90, 69, 14, false, false},
            {K::AutoRadioButton, IDC_SAVER_FINGER, "指", 16, 111, 69, 14, false, false},
        }};
    return dlg;
}

}  // namespace lumi
