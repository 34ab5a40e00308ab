// The base of the four animated savers: one scene the size of the screen, its frame timer, and the
// tick's drawing (the changed area clipped to the screen, composed and presented). Each saver
// keeps what is its own: which scenes it plays, how it goes from one to the next, its timers.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/ui/saver_wnd.h"
#include "engine/anim_scene.h"
#include "platform/core/gdi.h"

namespace lumi {

class CAnimSaverWnd : public CSaverWnd {
public:
    static constexpr UINT_PTR kFrameTimer = 1;

    ~CAnimSaverWnd() override;

    // The full-screen window, in the saver's class variant.
    BOOL Create();

    // The last picture again.
    void OnPaint() override;
    // Stops the frame timer and frees the scene.
    void OnDestroy() override;

    // State shared by the animated savers; public so tests and tools can watch a run.
    std::unique_ptr<CAnimScene> m_pScene;
    RECT m_rcScreen{};
    int m_nFrameMs = 0;
    BOOL m_bFrameTimer = FALSE;

protected:
    // `frameMs`: the frame period the saver starts with.
    CAnimSaverWnd(std::string dataDir, Background variant, int frameMs);

    // Takes the screen's rectangle and sets up a scene of its size; ends the process on failure.
    void CreateScene();
    // The scene's background: a bitmap of one colour, or what the screen shows under the window.
    // Either ends the process when it cannot be had.
    void SetSolidBackground(COLORREF colour);
    void SetScreenCopyBackground();
    // One frame: the area the scene changed, narrowed to where a clip moved or changed its frame,
    // clipped to the screen, composed and presented.
    void ShowChange(RECT area);
    // The whole screen composed and presented as an area.
    void ShowScreen();
    // After a scene was loaded over the last one (`before`: where the last one's clips drew, from
    // AddClipAreas): composes and presents where either scene's clips draw, the background being
    // the same; the whole screen after a lost surface.
    void ShowSceneChange(std::vector<RECT> before);
    // The whole surface composed and presented without an area.
    void ShowAll();

    void StartFrameTimer();
    void StopFrameTimer();

    // A display device or background that cannot be had ends the process with code -1 (`why`
    // says what is missing, for a run that shows it instead of ending).
    [[noreturn]] void Fail(const std::string& why);

private:
    Background m_variant;
};

}  // namespace lumi
