// Saver 3: rose scenes on a light grey background, centred on a 640 x 480 stage; every ten
// seconds one of the four scenes, picked at random, starts from its beginning.
#pragma once
#include <string>

#include "savers/anim_saver_wnd.h"

namespace lumi {

class CRoseSaverWnd : public CAnimSaverWnd {
public:
    static constexpr UINT_PTR kSwitchTimer = 2;
    static constexpr int kFrameMs = 30;
    static constexpr int kSwitchMs = 10000;

    // Seeds the random generator: the only place this saver does.
    explicit CRoseSaverWnd(std::string dataDir);
    ~CRoseSaverWnd() override;

    // Where the stage begins for a screen (may be negative; nothing is clamped).
    static POINT StageOffset(const RECT& screen);

    int OnCreate() override;
    void OnFrameTick() override;
    // The switch timer.
    void OnOtherTimer(UINT_PTR id) override;
    void OnDestroy() override;

    // State of its own; public so tests and tools can watch a run.
    POINT m_ptOffset{};
    BOOL m_bSwitchTimer = FALSE;

private:
    void SwitchScene();
};

}  // namespace lumi
