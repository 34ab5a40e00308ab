// The memory bitmap of the screen's size that an animated saver hands to its scene as background.
#pragma once
#include "engine/anim_scene.h"
#include "platform/core/gdi.h"

namespace lumi {

class CWnd;

// A bitmap filled with one colour; the result of CAnimScene::SetBackground.
BOOL SetSolidBackground(CAnimScene& scene, CWnd* wnd, int width, int height, COLORREF colour);
// A copy of what the screen shows under the window; FALSE also when the bitmap or the memory
// context cannot be made.
BOOL SetScreenCopyBackground(CAnimScene& scene, CWnd* wnd, int width, int height);

}  // namespace lumi
