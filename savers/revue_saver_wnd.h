// Saver 2: the one revue scene on black, centred on a 320 x 480 stage. Frames start at 500 ms;
// whenever a drifting clip bounces, the frame period is drawn anew between 10 and 1000 ms.
#pragma once
#include <memory>

#include "app/ui/saver_wnd.h"
#include "engine/anim_scene.h"

namespace lumi {

class CRevueSaverWnd : public CSaverWnd {
public:
    static constexpr UINT_PTR kFrameTimer = 1;
    static constexpr int kFirstFrameMs = 500;

    CRevueSaverWnd();
    ~CRevueSaverWnd() override;

    BOOL Create();

    static POINT StageOffset(const RECT& screen);
    // A new frame period: (rand % 100 + 1) x 10 ms, never 0.
    static int DrawFramePeriod();

    int OnCreate() override;
    void OnTimer(UINT_PTR id) override;
    void OnPaint() override;
    void OnDestroy() override;

    // State, in the order it is described; public so tests and tools can watch a run.
    std::unique_ptr<CAnimScene> m_pScene;
    RECT m_rcScreen{};
    int m_nFrameMs = kFirstFrameMs;
    POINT m_ptOffset{};
    BOOL m_bFrameTimer = FALSE;

private:
    [[noreturn]] void Fail();
};

}  // namespace lumi
