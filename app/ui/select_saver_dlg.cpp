#include "app/ui/select_saver_dlg.h"

#include "platform/core/app.h"
#include "resources/dialogs.h"

namespace lumi {
namespace {
// The choice could not be stored (the settings may not be written).
constexpr const char* kStoreFailedText = "設定を保存できませんでした。";
}  // namespace

CSelectSaverDlg::CSelectSaverDlg(CWnd* parent) : CDialog(SelectSaverDialogTemplate(), parent) {}

void CSelectSaverDlg::DoDataExchange(CDataExchange* dx) { DDX_Radio(dx, IDC_SAVER_TILE, m_nSaver); }

BOOL CSelectSaverDlg::OnOK() {
    if (!m_store || m_store(m_nSaver)) return TRUE;
    AfxMessageBox(kStoreFailedText);
    return FALSE;
}

BOOL CSelectSaverDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    return TRUE;
}

}  // namespace lumi
