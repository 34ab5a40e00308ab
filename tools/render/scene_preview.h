// The scene preview of lumidrea-render --scene: one motion config file played on its own, over
// a solid colour or the desktop, loaded again from its beginning whenever it has played to its
// end, so an author sees a scene without a saver's sequencing.
#pragma once
#include <optional>
#include <span>
#include <string>

#include "platform/core/types.h"
#include "savers/anim_saver_wnd.h"
#include "savers/saver_modes.h"

namespace lumi::render {

class CScenePreviewWnd : public CAnimSaverWnd {
public:
    static constexpr int kFrameMs = 30;

    // background none: what the screen shows (the desktop) is the background.
    CScenePreviewWnd(std::string dataDir, std::string scenePath, std::optional<COLORREF> background);

    int OnCreate() override;
    void OnFrameTick() override;

    // Where the scene's positions start: a 640 x 480 stage centred on the screen, as the rose
    // saver places its scenes.
    POINT m_ptOffset{};

private:
    void LoadScene();
    std::string m_strScene;
    std::optional<COLORREF> m_background;
};

// Start-up's table of modes, every mode opening the preview of this scene.
std::span<const OpenSaverFn> ScenePreviewModes(const std::string& scenePath, std::optional<COLORREF> background);

}  // namespace lumi::render
