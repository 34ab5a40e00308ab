#include "picture_fuzzing.h"

#include <cstdlib>

#include "pictures/sdib.h"
#include "platform/core/gdi.h"

namespace lumi::fuzz {

void LoadAndPaint(const std::string& path, Stage& stage) {
    stage.Enter();
    try {
        SDib dib(PictureDisplay{stage.backend.Screen().Format().bits, stage.window.m_hWnd});
        if (!dib.Load(path)) return;
        dib.RealizePalette(&stage.window, FALSE);
        CClientDC dc(&stage.window);
        const POINT places[] = {{0, 0}, {-7, -5}, {kPictureWidth - 6, kPictureHeight - 4}};
        for (const POINT& at : places) dib.Paint(&dc, &at);
    } catch (const ProcessExit& end) {
        // The reader ends the process on a fatal error of the JPEG library: that is its designed
        // end, not a fault, as long as it came with the library's message and exit code 0.
        if (end.code != 0 || stage.backend.Messages().empty()) std::abort();
    }
}

void LoadAndPaintOnBothScreens(const std::string& path) {
    static Stage paletted(PixelFormat::Indexed8(), kPictureWidth, kPictureHeight);
    static Stage trueColour(PixelFormat::Xrgb32(), kPictureWidth, kPictureHeight);
    LoadAndPaint(path, paletted);
    LoadAndPaint(path, trueColour);
}

}  // namespace lumi::fuzz
