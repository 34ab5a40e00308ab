#include "platform/core/dialog.h"

#include <vector>

#include "platform/core/backend.h"

namespace lumi {
namespace {
// The radio buttons of the group that starts at `firstId`, in template order.
std::vector<int> RadioGroup(const DialogTemplate& dlg, int firstId) {
    std::vector<int> ids;
    bool inGroup = false;
    for (const DialogControl& c : dlg.controls) {
        if (c.id == firstId) {
            inGroup = true;
        } else if (inGroup && (c.group || c.kind != DialogControl::Kind::AutoRadioButton)) {
            break;
        }
        if (inGroup) ids.push_back(c.id);
    }
    return ids;
}
}  // namespace

void DDX_Radio(CDataExchange* dx, int firstId, int& value) {
    const std::vector<int> ids = RadioGroup(*dx->m_template, firstId);
    if (!dx->m_bSaveAndValidate) {
        for (std::size_t i = 0; i < ids.size(); ++i) (*dx->m_radios)[ids[i]] = static_cast<int>(i) == value;
        return;
    }
    value = -1;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        auto it = dx->m_radios->find(ids[i]);
        if (it != dx->m_radios->end() && it->second) {
            value = static_cast<int>(i);
            break;
        }
    }
}

CDialog::CDialog(const DialogTemplate& dlg, CWnd* parent) : m_template(dlg), m_pParent(parent) {}

CDialog::~CDialog() = default;

int CDialog::DoModal() {
    std::map<int, bool> radios;
    CDataExchange in{false, &m_template, &radios};
    DoDataExchange(&in);
    OnInitDialog();
    // OK is judged while the dialog is open: refused, it stays with the buttons as the user left them.
    return ThePlatform().RunModalDialogUntilAccepted(m_template, radios, [this](const std::map<int, bool>& now) {
        std::map<int, bool> left = now;
        CDataExchange out{true, &m_template, &left};
        DoDataExchange(&out);
        return OnOK() != FALSE;
    });
}

}  // namespace lumi
