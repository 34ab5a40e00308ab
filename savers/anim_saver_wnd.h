// The base of the four animated savers: one scene the size of the screen, its frame timer, and the
// tick's drawing (the changed area clipped to the screen, composed and presented). Each saver
// keeps what is its own: which scenes it plays, how it goes from one to the next, its timers.
#pragma once
#include <cstdint>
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

    // The frame timer: the ticks slept through are played first (they change nothing to be
    // seen), then the saver's tick (OnFrameTick); then, while no clip changes for the next ticks,
    // the timer sleeps through them. Other timers go to OnOtherTimer.
    void OnTimer(UINT_PTR id) final;

    // The last picture again.
    void OnPaint() override;
    // Stops the frame timer and frees the scene.
    void OnDestroy() override;

    // State shared by the animated savers; public so tests and tools can watch a run.
    std::unique_ptr<CAnimScene> m_pScene;
    RECT m_rcScreen{};
    std::vector<RECT> m_areas;  // a tick's moved areas on the screen, kept to save an allocation a tick
    int m_nFrameMs = 0;
    BOOL m_bFrameTimer = FALSE;
    // Ticks the frame timer sleeps through, played at its next wake, and the period it runs at.
    std::int64_t m_nHeldTicks = 0;
    int m_nTimerMs = 0;
    // Off, the frame timer wakes at every tick even when nothing changes (a run to compare with).
    BOOL m_bSleepWhileHeld = TRUE;

    // The longest the frame timer sleeps: a lost surface waits at most this long to be drawn again.
    static constexpr int kLongestSleepMs = 1000;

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

    // One tick of the saver's scene, at the frame period.
    virtual void OnFrameTick() = 0;
    virtual void OnOtherTimer(UINT_PTR) {}

    // Started or stopped, the frame timer ticks at m_nFrameMs again from now with no ticks owed.
    void StartFrameTimer();
    void StopFrameTimer();

    // A display device or background that cannot be had ends the process with code -1 (`why`
    // says what is missing, for a run that shows it instead of ending).
    [[noreturn]] void Fail(const std::string& why);

private:
    // Re-arms a running frame timer to wake at the next tick in which something changes.
    void SleepWhileHeld();

    Background m_variant;
};

}  // namespace lumi
