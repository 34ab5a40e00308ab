// The display layer on Windows: the program's DirectDraw interfaces over the system's own
// DirectDraw (the software layer serves the other backends). The engine's calls stay the same.
#pragma once
#include <functional>

#include "platform/core/ddraw.h"
#include "platform/core/pixels.h"
#include "platform/win32/win32_api.h"

namespace lumi {

// What the objects need from the backend that made them; it outlives them.
struct SystemDisplayHost {
    // The real window that stands for one of the program's windows (0: none).
    std::function<win32::Handle(HWND)> realWindow;
    // Primary surfaces alive now: while there is one, the screen's picture is the display layer's.
    int livePrimaries = 0;
    // A copy to the primary surface, offered to the backend first: `from` of the source's pixels
    // lands at `to` on the program's screen. False leaves it to the system's blit.
    std::function<bool(const PixelBuffer& source, const RECT& from, POINT to)> presentToScreen;
    // Whether presentToScreen may take a copy now. Asked first: reading the source means locking
    // the whole surface, which is wasted when the copy is not taken.
    std::function<bool()> screenTakesPresents;
};

// DirectDrawCreate on the active display.
HRESULT CreateSystemDirectDraw(SystemDisplayHost& host, IDirectDraw** out);

}  // namespace lumi
