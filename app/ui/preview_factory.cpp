#include "app/saver_factory.h"
#include "app/ui/preview_wnd.h"

namespace lumi {

CWnd* CreatePreviewWindow(HWND parent) {
    CWnd* host = CWnd::FromHandle(parent);
    if (!host || !host->IsWindow()) return nullptr;
    RECT client;
    host->GetClientRect(&client);
    auto* preview = new CPreviewWnd(TRUE);
    if (!preview->Create(0, WS_CHILD | WS_VISIBLE, client, host, 0, nullptr)) {
        delete preview;  // never had a window, so nothing else will free it
        return nullptr;
    }
    return preview;
}

}  // namespace lumi
