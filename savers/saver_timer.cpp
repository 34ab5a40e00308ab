/*
 * Starts and stops window timers with a caller's flag, so stopping an idle timer does nothing.
 */
#include "savers/saver_timer.h"

#include "platform/core/wnd.h"

namespace lumi {

void StartSaverTimer(CWnd* wnd, UINT_PTR id, int periodMs, BOOL& running) {
    wnd->SetTimer(id, static_cast<UINT>(periodMs));
    running = TRUE;
}

void StopSaverTimer(CWnd* wnd, UINT_PTR id, BOOL& running) {
    if (!running) return;
    wnd->KillTimer(id);
    running = FALSE;
}

}  // namespace lumi
