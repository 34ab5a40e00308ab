#include "app/ui/select_saver_dlg.h"

#include "resources/dialogs.h"

namespace lumi {

CSelectSaverDlg::CSelectSaverDlg(CWnd* parent) : CDialog(SelectSaverDialogTemplate(), parent) {}

void CSelectSaverDlg::DoDataExchange(CDataExchange* dx) { DDX_Radio(dx, IDC_SAVER_TILE, m_nSaver); }

BOOL CSelectSaverDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    return TRUE;
}

}  // namespace lumi
