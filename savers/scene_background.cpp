/*
 * Builds a screen-sized bitmap compatible with the window's display context, fills it with one
 * colour or a copy of the window's contents, and hands it to the scene.
 */
#include "savers/scene_background.h"

namespace lumi {

BOOL SetSolidBackground(CAnimScene& scene, CWnd* wnd, int width, int height, COLORREF colour) {
    CClientDC windowDc(wnd);
    CBitmap bitmap;
    CDC memoryDc;
    CBrush brush;
    if (!bitmap.CreateCompatibleBitmap(&windowDc, width, height) || !memoryDc.CreateCompatibleDC(&windowDc) ||
        !brush.CreateSolidBrush(colour))
        return FALSE;
    CBitmap* oldBitmap = memoryDc.SelectObject(&bitmap);
    CBrush* oldBrush = memoryDc.SelectObject(&brush);
    memoryDc.PatBlt(0, 0, width, height, PATCOPY);
    const BOOL set = scene.SetBackground(&bitmap);
    // The brush and bitmap are deselected before the locals are destroyed, so neither is still
    // selected into the memory context when it is freed.
    memoryDc.SelectObject(oldBrush);
    memoryDc.SelectObject(oldBitmap);
    return set;
}

BOOL SetScreenCopyBackground(CAnimScene& scene, CWnd* wnd, int width, int height) {
    CClientDC windowDc(wnd);
    CBitmap bitmap;
    CDC memoryDc;
    if (!bitmap.CreateCompatibleBitmap(&windowDc, width, height) || !memoryDc.CreateCompatibleDC(&windowDc))
        return FALSE;
    CBitmap* oldBitmap = memoryDc.SelectObject(&bitmap);
    memoryDc.BitBlt(0, 0, width, height, &windowDc, 0, 0, SRCCOPY);
    const BOOL set = scene.SetBackground(&bitmap);
    memoryDc.SelectObject(oldBitmap);
    return set;
}

}  // namespace lumi
