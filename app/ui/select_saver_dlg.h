// The saver selection dialog: five radio buttons, OK stores the choice.
#pragma once
#include "platform/core/dialog.h"

namespace lumi {

class CSelectSaverDlg : public CDialog {
public:
    explicit CSelectSaverDlg(CWnd* parent = nullptr);
    ~CSelectSaverDlg() override = default;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    int m_nSaver = -1;  // checked radio index 0..4, -1 for none
};

}  // namespace lumi
