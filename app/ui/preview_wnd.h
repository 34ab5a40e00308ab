// The preview: an empty child window in the host's preview area that draws nothing and lives
// exactly as long as the host's window.
#pragma once
#include "platform/core/wnd.h"

namespace lumi {

class CPreviewWnd : public CWnd {
public:
    explicit CPreviewWnd(BOOL autoDelete);
    ~CPreviewWnd() override = default;

    // The two trailing arguments are ignored.
    virtual BOOL Create(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id, void* context);

    void PostNcDestroy() override;
    int OnCreate() override;
    void OnPaint() override;

    BOOL m_bAutoDelete;
};

// Constructs the self-deleting preview window as a child filling `parent`'s client area.
// Null when it could not be created.
CWnd* CreatePreviewWindow(HWND parent);

}  // namespace lumi
