// Saver 3: rose scenes on a light grey background, centred on a 640 x 480 stage; every ten
// seconds one of the four scenes, picked at random, starts from its beginning.
#pragma once
#include <memory>

#include "app/ui/saver_wnd.h"
#include "engine/anim_scene.h"

namespace lumi {

class CRoseSaverWnd : public CSaverWnd {
public:
    static constexpr UINT_PTR kFrameTimer = 1;
    static constexpr UINT_PTR kSwitchTimer = 2;
    static constexpr int kFrameMs = 30;
    static constexpr int kSwitchMs = 10000;

    // Seeds the random generator: the only place this saver does.
    CRoseSaverWnd();
    ~CRoseSaverWnd() override;

    BOOL Create();

    // Where the stage begins for a screen (may be negative; nothing is clamped).
    static POINT StageOffset(const RECT& screen);

    int OnCreate() override;
    void OnTimer(UINT_PTR id) override;
    void OnPaint() override;
    void OnDestroy() override;

    // State, in the order it is described; public so tests and tools can watch a run.
    std::unique_ptr<CAnimScene> m_pScene;
    RECT m_rcScreen{};
    int m_nFrameMs = kFrameMs;
    POINT m_ptOffset{};
    BOOL m_bFrameTimer = FALSE;
    BOOL m_bSwitchTimer = FALSE;

private:
    void NextFrame();
    void SwitchScene();
    [[noreturn]] void Fail();
};

}  // namespace lumi
