// Saver 4: finger scenes on black, one after another; each new scene is one of twelve, picked at
// random, shifted down by a random height. The generator is never seeded here, so every run
// plays the same sequence.
#pragma once
#include <memory>

#include "app/ui/saver_wnd.h"
#include "engine/anim_scene.h"

namespace lumi {

class CFingerSaverWnd : public CSaverWnd {
public:
    static constexpr UINT_PTR kFrameTimer = 1;
    static constexpr int kFrameMs = 30;
    static constexpr int kBottomBand = 120;  // kept free at the bottom of the screen

    CFingerSaverWnd();
    ~CFingerSaverWnd() override;

    BOOL Create();

    // The height of the next scene: drawn from 0 .. screen height - 121. A screen no higher than
    // the band has no such heights; the draw is still taken and the scene starts at the top.
    static int DrawHeight(const RECT& screen);

    int OnCreate() override;
    void OnTimer(UINT_PTR id) override;
    void OnPaint() override;
    void OnDestroy() override;

    // State, in the order it is described; public so tests and tools can watch a run.
    std::unique_ptr<CAnimScene> m_pScene;
    RECT m_rcScreen{};
    int m_nFrameMs = kFrameMs;
    BOOL m_bFrameTimer = FALSE;

private:
    void StartNextScene();
    [[noreturn]] void Fail();
};

}  // namespace lumi
