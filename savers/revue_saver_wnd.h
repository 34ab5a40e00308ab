// Saver 2: the one revue scene on black, centred on a 320 x 480 stage. Frames start at 500 ms;
// whenever a drifting clip bounces, the frame period is drawn anew between 10 and 1000 ms.
#pragma once
#include <string>

#include "savers/anim_saver_wnd.h"

namespace lumi {

class CRevueSaverWnd : public CAnimSaverWnd {
public:
    static constexpr int kFirstFrameMs = 500;

    explicit CRevueSaverWnd(std::string dataDir);
    ~CRevueSaverWnd() override;

    static POINT StageOffset(const RECT& screen);
    // A new frame period: (rand % 100 + 1) x 10 ms, never 0.
    static int DrawFramePeriod();

    int OnCreate() override;
    void OnFrameTick() override;

    // State of its own; public so tests and tools can watch a run.
    POINT m_ptOffset{};
};

}  // namespace lumi
