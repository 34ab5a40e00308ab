// Saver 4: finger scenes on black, one after another; each new scene is one of twelve, picked at
// random, shifted down by a random height. The generator is never seeded here, so every run
// plays the same sequence.
#pragma once
#include <string>

#include "savers/anim_saver_wnd.h"

namespace lumi {

class CFingerSaverWnd : public CAnimSaverWnd {
public:
    static constexpr int kFrameMs = 30;
    static constexpr int kBottomBand = 120;  // kept free at the bottom of the screen

    explicit CFingerSaverWnd(std::string dataDir);
    ~CFingerSaverWnd() override;

    // The height of the next scene: drawn from 0 .. screen height - 121. A screen no higher than
    // the band has no such heights; the draw is still taken and the scene starts at the top.
    static int DrawHeight(const RECT& screen);

    int OnCreate() override;
    void OnFrameTick() override;

private:
    void StartNextScene();
};

}  // namespace lumi
