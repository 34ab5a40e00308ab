/*
 * Turns the program's dialog description into an in-memory Win32 dialog template and runs it as a
 * modal dialog. BuildDialogTemplate writes the template as a stream of 16-bit words: the dialog
 * header with caption and font, then one DWORD-aligned item per control, each a predefined button.
 * RunDialog hands a Run record to the system, which passes it to DialogProcedure on WM_INITDIALOG.
 * The procedure keeps it in the window's user slot, sets the radio buttons from the caller's map
 * and, on OK, reads them back.
 */
#include "platform/win32/win32_dialog.h"

#include <windows.h>

#include "platform/win32/text_conversion.h"

namespace lumi::win32 {
namespace {

// Writes a 32-bit field as two words, low word first, which is the order the template's DWORD
// fields need.
void Put(std::vector<std::uint16_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint16_t>(v & 0xFFFF));
    out.push_back(static_cast<std::uint16_t>(v >> 16));
}

// The text goes in as UTF-16 code units and ends with a zero word, as the template's strings must.
void PutText(std::vector<std::uint16_t>& out, const std::string& utf8) {
    for (wchar_t c : Utf8ToUtf16(utf8)) out.push_back(static_cast<std::uint16_t>(c));
    out.push_back(0);
}

// The template is counted in words, so an odd count means the next item would not start on a
// 4-byte boundary.
void AlignToDword(std::vector<std::uint16_t>& out) {
    if (out.size() % 2) out.push_back(0);
}

// Every control is a visible child button. Its kind only picks the button style, and the group and
// tab-stop flags are added on top.
DWORD ControlStyle(const DialogControl& c) {
    DWORD style = WS_CHILD | WS_VISIBLE;
    switch (c.kind) {
        case DialogControl::Kind::DefPushButton: style |= BS_DEFPUSHBUTTON; break;
        case DialogControl::Kind::PushButton: style |= BS_PUSHBUTTON; break;
        case DialogControl::Kind::GroupBox: style |= BS_GROUPBOX; break;
        case DialogControl::Kind::AutoRadioButton: style |= BS_AUTORADIOBUTTON; break;
    }
    if (c.group) style |= WS_GROUP;
    if (c.tabStop) style |= WS_TABSTOP;
    return style;
}

// Points at RunDialog's locals, so it is valid only while the modal call runs.
struct Run {
    const DialogTemplate* dlg;
    std::map<int, bool>* radios;
    const DialogAccept* accept;
};

INT_PTR CALLBACK DialogProcedure(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_INITDIALOG: {
            // l is the &run that RunDialog passed, and it reaches only this message. Storing it in
            // DWLP_USER is how the OK handler finds it later.
            SetWindowLongPtrW(hwnd, DWLP_USER, l);
            const Run* run = reinterpret_cast<const Run*>(l);
            for (const auto& [id, checked] : *run->radios)
                CheckDlgButton(hwnd, id, checked ? BST_CHECKED : BST_UNCHECKED);
            SetForegroundWindow(hwnd);
            // Returning TRUE lets the system put the focus on the first tab-stop control.
            return TRUE;  // the system sets the focus
        }
        case WM_COMMAND: {
            const int id = LOWORD(w);
            if (id == IDOK) {
                Run* run = reinterpret_cast<Run*>(GetWindowLongPtrW(hwnd, DWLP_USER));
                // Starts from a copy, so ids in the map that are not radio buttons of this dialog
                // keep their values.
                std::map<int, bool> now = *run->radios;
                for (const DialogControl& c : run->dlg->controls)
                    if (c.kind == DialogControl::Kind::AutoRadioButton)
                        now[c.id] = IsDlgButtonChecked(hwnd, c.id) == BST_CHECKED;
                // Refused (a choice that could not be stored): the dialog stays as the user left it.
                if (*run->accept && !(*run->accept)(reinterpret_cast<std::uintptr_t>(hwnd), now)) return TRUE;
                *run->radios = now;
                // The caller's map has been written just above, so it changes only on an accepted
                // OK.
                EndDialog(hwnd, IDOK);
                return TRUE;
            }
            // Esc and the close box also arrive as IDCANCEL.
            if (id == IDCANCEL) {
                EndDialog(hwnd, IDCANCEL);
                return TRUE;
            }
            // FALSE hands other commands to the default dialog handling.
            return FALSE;
        }
        default: return FALSE;
    }
}

}  // namespace

std::vector<std::uint16_t> BuildDialogTemplate(const DialogTemplate& dlg) {
    std::vector<std::uint16_t> t;
    // DS_SETFONT makes the system read the font size and name that follow the caption.
    Put(t, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
    Put(t, 0);  // extended style
    // The item count is a single word, so each control written below must be counted here.
    t.push_back(static_cast<std::uint16_t>(dlg.controls.size()));
    for (int v : {dlg.x, dlg.y, dlg.cx, dlg.cy}) t.push_back(static_cast<std::uint16_t>(v));
    t.push_back(0);  // no menu
    t.push_back(0);  // the system's dialog class
    PutText(t, dlg.caption);
    t.push_back(static_cast<std::uint16_t>(dlg.fontPoints));
    PutText(t, dlg.fontName);
    for (const DialogControl& c : dlg.controls) {
        AlignToDword(t);
        Put(t, ControlStyle(c));
        Put(t, 0);
        for (int v : {c.x, c.y, c.cx, c.cy}) t.push_back(static_cast<std::uint16_t>(v));
        t.push_back(static_cast<std::uint16_t>(c.id));
        // 0xFFFF tells the system that a class atom follows instead of a class name.
        t.push_back(0xFFFF);  // a predefined class by atom:
        t.push_back(0x0080);  // the button
        PutText(t, c.text);
        t.push_back(0);  // no creation data
    }
    return t;
}

int RunDialog(std::uintptr_t owner, const DialogTemplate& dlg, std::map<int, bool>& radios,
              const DialogAccept& accept) {
    std::vector<std::uint16_t> bytes = BuildDialogTemplate(dlg);
    Run run{&dlg, &radios, &accept};
    HWND ownerWindow = reinterpret_cast<HWND>(owner);
    // A stale owner handle is dropped, so the dialog then opens without an owner.
    if (ownerWindow && !IsWindow(ownerWindow)) ownerWindow = nullptr;  // the host went meanwhile
    const INT_PTR result =
        DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()),
                                ownerWindow, DialogProcedure, reinterpret_cast<LPARAM>(&run));
    // Any other result, including a failed call, is reported as Cancel.
    return result == IDOK ? IDOK : IDCANCEL;
}

}  // namespace lumi::win32
