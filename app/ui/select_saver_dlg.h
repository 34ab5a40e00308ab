// The saver selection dialog: five radio buttons, OK stores the choice.
#pragma once
#include <functional>
#include <string>

#include "platform/core/dialog.h"

namespace lumi {

class CSelectSaverDlg : public CDialog {
public:
    explicit CSelectSaverDlg(CWnd* parent = nullptr);
    ~CSelectSaverDlg() override = default;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    // Stores the choice; when it cannot, the user is told and the dialog stays open.
    BOOL OnOK() override;

    // True when the choice was stored; else `why` may hold lines that say why and where.
    std::function<bool(int mode, std::string& why)> m_store;

    int m_nSaver = -1;  // checked radio index 0..4, -1 for none
};

}  // namespace lumi
