#include "app/ui/select_saver_dlg.h"

#include "app/saver_app.h"
#include "resources/dialogs.h"

namespace lumi {

CSelectSaverDlg::CSelectSaverDlg(CWnd* parent) : CDialog(SelectSaverDialogTemplate(), parent) {}

void CSelectSaverDlg::DoDataExchange(CDataExchange* dx) { DDX_Radio(dx, IDC_SAVER_TILE, m_nSaver); }

BOOL CSelectSaverDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    return TRUE;
}

void CSaverApp::RunSelectionDialog() {
    CSelectSaverDlg dlg(nullptr);
    dlg.m_nSaver = ReadSaverNum();
    if (dlg.m_nSaver < 0) dlg.m_nSaver = 0;
    const int result = dlg.DoModal();
    if (result == IDOK) WriteSaverNum(dlg.m_nSaver);  // a failed write is not reported
}

}  // namespace lumi
