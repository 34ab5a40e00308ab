// A window timer together with the flag that says whether it runs, so that only running timers
// are stopped.
#pragma once
#include "platform/core/types.h"

namespace lumi {

class CWnd;

void StartSaverTimer(CWnd* wnd, UINT_PTR id, int periodMs, BOOL& running);
void StopSaverTimer(CWnd* wnd, UINT_PTR id, BOOL& running);

}  // namespace lumi
