/*
 * Plays one motion config as a looping preview window and offers it to start-up as every saver
 * mode. ScenePreviewModes stores the scene path and background in a function-local static, and
 * OpenPreview reads them when it builds the window, so the request must be set before any mode
 * opens. OnCreate loads the scene at the stage offset and starts the frame timer. Each tick
 * advances the scene and reloads it once it has finished.
 */
#include "tools/render/scene_preview.h"

#include <array>

#include "platform/core/gdi.h"
#include "savers/rose_saver_wnd.h"

namespace lumi::render {

CScenePreviewWnd::CScenePreviewWnd(std::string dataDir, std::string scenePath, std::optional<COLORREF> background)
    : CAnimSaverWnd(std::move(dataDir), Background::None, kFrameMs), m_strScene(std::move(scenePath)), m_background(background) {}

void CScenePreviewWnd::LoadScene() { m_pScene->LoadMotion(m_strScene, &m_ptOffset); }

int CScenePreviewWnd::OnCreate() {
    // Returns -1 if the base window could not be made, before any scene is created.
    if (CSaverWnd::OnCreate() == -1) return -1;
    CreateScene();
    if (m_background)
        SetSolidBackground(*m_background);
    else
        SetScreenCopyBackground();
    // The offset must be set before LoadScene, which passes its address to LoadMotion.
    m_ptOffset = CRoseSaverWnd::StageOffset(m_rcScreen);
    LoadScene();
    m_pScene->Compose(nullptr);
    m_nFrameMs = kFrameMs;
    StartFrameTimer();
    return 0;
}

void CScenePreviewWnd::OnFrameTick() {
    ShowChange(m_pScene->Advance());
    // A scene without clips (one that failed to load) is not reloaded tick after tick.
    if (!m_pScene->m_clips.empty() && m_pScene->IsFinished()) {
        LoadScene();
        ShowAll();
    }
}

namespace {
// Start-up opens a mode by a plain function; what it previews is set before the run.
struct PreviewRequest {
    std::string scene;
    std::optional<COLORREF> background;
};
PreviewRequest& Request() {
    static PreviewRequest request;
    return request;
}

CWnd* OpenPreview(const std::string& dataDir) {
    auto* wnd = new CScenePreviewWnd(dataDir, Request().scene, Request().background);
    if (!wnd->Create()) return nullptr;
    return wnd;
}

// Five entries, one for each mode number 0 to 4, and all open the same preview.
constexpr std::array<OpenSaverFn, 5> kPreviewModes = {OpenPreview, OpenPreview, OpenPreview, OpenPreview, OpenPreview};
}  // namespace

std::span<const OpenSaverFn> ScenePreviewModes(const std::string& scenePath, std::optional<COLORREF> background) {
    Request() = PreviewRequest{scenePath, background};
    return kPreviewModes;
}

}  // namespace lumi::render
