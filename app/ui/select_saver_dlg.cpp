/*
 * Shows the selection dialog, binds its radio group to m_nSaver, and on OK passes the choice to
 * m_store, keeping the dialog open when storing fails.
 */
#include "app/ui/select_saver_dlg.h"

#include "platform/core/app.h"
#include "resources/dialogs.h"
#include "resources/strings.h"

namespace lumi {

CSelectSaverDlg::CSelectSaverDlg(CWnd* parent) : CDialog(SelectSaverDialogTemplate(), parent) {}

void CSelectSaverDlg::DoDataExchange(CDataExchange* dx) { DDX_Radio(dx, IDC_SAVER_TILE, m_nSaver); }

BOOL CSelectSaverDlg::OnOK() {
    std::string why;
    // With no m_store set, OK closes without storing anything.
    if (!m_store || m_store(m_nSaver, why)) return TRUE;
    std::string text = LoadText(IDS_STORE_FAILED);
    if (!why.empty()) text += "\n" + why;
    AfxMessageBox(text);
    return FALSE;
}

BOOL CSelectSaverDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    return TRUE;
}

}  // namespace lumi
