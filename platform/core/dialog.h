// Modal dialogs built from a dialog template, with data exchange for radio groups.
#pragma once
#include <map>

#include "resources/dialog_template.h"
#include "platform/core/types.h"

namespace lumi {

class CWnd;

// One exchange between a dialog's controls and its members: to the controls when the dialog
// opens, back from them when it closes with OK.
struct CDataExchange {
    bool m_bSaveAndValidate = false;
    const DialogTemplate* m_template = nullptr;
    std::map<int, bool>* m_radios = nullptr;
};

// Radio group starting at control `firstId`: checks button `value` (none when out of range);
// on the way back, the index of the checked button in the group, or -1.
void DDX_Radio(CDataExchange* dx, int firstId, int& value);

class CDialog {
public:
    CDialog(const DialogTemplate& dlg, CWnd* parent = nullptr);
    virtual ~CDialog();
    // IDOK or IDCANCEL.
    int DoModal();
    virtual void DoDataExchange(CDataExchange* dx) {}
    virtual BOOL OnInitDialog() { return TRUE; }
    // The user pressed OK and the members hold what the controls showed. FALSE keeps the dialog
    // open as the user left it (a choice that could not be stored, say).
    virtual BOOL OnOK() { return TRUE; }

protected:
    const DialogTemplate& m_template;
    CWnd* m_pParent;
};

}  // namespace lumi
