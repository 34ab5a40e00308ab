// Fixtures of the saver tests: a temporary installation whose data folder holds frame packs,
// scenes, conf.lst and JPEG pictures made in code, and a full-screen run of "lumidrea /s".
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/saver_app.h"
#include "engine/anim_scene.h"
#include "engine/pack_writer.h"
#include "platform/core/pixels.h"
#include "platform/headless/headless_backend.h"

namespace lumi::test {

// A folder standing for an installation: AppDir names it, data files lie in its "dat" folder.
class Installation {
public:
    Installation();
    ~Installation();
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    const std::string& Root() const { return m_root; }
    std::string DataDir() const { return m_root + "dat/"; }
    std::string DataPath(const std::string& name) const;
    void Remove(const std::string& name) const;

    // A pack of one w x h frame in `colour` whose top-left pixel has the key colour (transparent).
    void WriteSpritePack(const std::string& name, int width, int height, Rgb colour) const;
    // A pack of two such frames, so a clip alternating them changes on every tick.
    void WriteTwoFramePack(const std::string& name, int width, int height, Rgb first, Rgb second) const;
    void WriteScene(const std::string& name, const MotionConfigPlan& plan) const;
    void WriteText(const std::string& name, const std::string& text) const;
    // A JPEG of one colour, written with libjpeg: baseline, or progressive (whose decoding holds
    // the coefficients of the whole picture).
    void WriteJpeg(const std::string& name, int width, int height, Rgb colour, bool progressive = false) const;
    // A 24-bit BMP of one colour.
    void WriteBmp(const std::string& name, int width, int height, Rgb colour) const;

private:
    std::string m_root;
};

MotionStepPlan Step(int frame, int x, int y, int mark, int hold);
MotionClipPlan Clip(const std::string& pack, std::vector<MotionStepPlan> steps, bool loop = false, bool drift = false);
MotionConfigPlan Scene(std::vector<MotionClipPlan> clips);
// Every scene file the four animated savers read: revue, rose (bara), finger (yubi), wandering.
std::vector<std::string> EverySceneFileName();

// Which file plays: the mark (the unused aux value) of the first clip's first step; -1 without clips.
int PlayingMark(const CAnimScene& scene);
// Where the first clip's first step lies on the screen (its file position plus the placement offset).
POINT FirstStepAt(const CAnimScene& scene);

// What a new process starts with: the movement test, the drift velocity, the generator state 1.
void StartFreshProcess();

// One run of "lumidrea /s" for a saver mode on a headless screen.
class SaverRun {
public:
    explicit SaverRun(int mode, const Installation& installation, int width = 640, int height = 480,
                      PixelFormat format = PixelFormat::Xrgb32());
    ~SaverRun();
    // Runs until `untilMs` (or the end of the process) and returns the exit code.
    int Run(std::int64_t untilMs);
    HeadlessBackend& Backend() { return *m_backend; }
    template <class Saver>
    Saver* Window() const {
        return m_app && m_app->m_pMainWnd ? dynamic_cast<Saver*>(m_app->m_pMainWnd) : nullptr;
    }
    // Presents of the display device, in order.
    std::vector<HeadlessBackend::PresentRecord> Presents() const;

private:
    std::unique_ptr<HeadlessBackend> m_backend;
    std::unique_ptr<CSaverApp> m_app;
};

bool Near(Rgb a, Rgb b, int tolerance = 6);

}  // namespace lumi::test
