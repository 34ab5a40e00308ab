// A motion config file loaded into a scene over a captured background, then a few ticks of
// advance, compose and present, so positions, holds, loops and drift are all played.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/anim_clip.h"
#include "engine/anim_scene.h"
#include "engine/pack_writer.h"
#include "fuzz_support.h"
#include "platform/core/file.h"
#include "platform/core/gdi.h"

namespace {
using namespace lumi;

// The screen is the usual size (the drift box follows it); the scene is smaller, as making its
// surfaces is most of the cost of an input.
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kWidth = 200;
constexpr int kHeight = 150;
constexpr int kTicks = 12;

RGBQUAD Colour(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    RGBQUAD q{};
    q.rgbRed = r;
    q.rgbGreen = g;
    q.rgbBlue = b;
    return q;
}

// The packs that the seeds name: small, with a keyed corner, of two sizes.
void WritePacks() {
    const std::vector<RGBQUAD> colours{Colour(0, 0, 0), Colour(255, 0, 0), Colour(0, 255, 0), Colour(0, 0, 255)};
    std::vector<PackFrame> a;
    for (std::uint8_t c = 1; c <= 3; ++c) {
        PackFrame f = SolidPackFrame(12, 9, colours, c);
        f.pixels[0] = 0;
        a.push_back(f);
    }
    std::vector<PackFrame> b{SolidPackFrame(5, 17, colours, 2), SolidPackFrame(31, 3, colours, 3)};
    // walk.dat: the pack the kept fault inputs name.
    for (const char* name : {"a.dat", "walk.dat"})
        if (!WriteFramePack(fuzz::DataFolder() + name, a)) std::abort();
    if (!WriteFramePack(fuzz::DataFolder() + "b.dat", b)) std::abort();
}
// The same file read clip by clip with a load report, as lumidrea-check reads it: a section that
// loads tells the line of every step, one that fails tells where and why, unless the file ended.
void CheckLoadReports(const std::string& path) {
    CStdioFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeText)) return;
    std::string line;
    file.ReadString(line);
    if (line != kMotionConfigHeader) return;
    ReadNextNonEmptyLine(&file, line);
    // The clips share one bound on their steps, as in a scene.
    std::int64_t stepsLeft = kMaxSteps;
    for (int n = 0; n < 64; ++n) {
        CAnimClip clip;
        ClipLoadReport report;
        clip.SetLoadReport(&report);
        if (clip.Load(&file, fuzz::DataFolder(), 8, nullptr, stepsLeft)) {
            stepsLeft -= clip.m_nSteps;
            if (!report.why.empty() || report.stepLines.size() != clip.m_steps.size() || report.packLine < 1 ||
                report.loopLine <= report.packLine)
                std::abort();
            for (int stepLine : report.stepLines)
                if (stepLine <= report.loopLine || stepLine > file.GetLineNumber()) std::abort();
            continue;
        }
        if (report.endOfFile != report.why.empty() || (!report.endOfFile && report.line < 1)) std::abort();
        break;
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    WritePacks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::WriteDataFile("scene.cfg", data, size);
    static fuzz::Stage stage(PixelFormat::Xrgb32(), kScreenWidth, kScreenHeight);
    stage.Enter();
    static CBitmap desktop;
    if (!desktop.Exists()) {
        CClientDC dc(&stage.window);
        if (!desktop.CreateCompatibleBitmap(&dc, kWidth, kHeight)) std::abort();
    }
    CAnimScene scene(fuzz::DataFolder());
    if (!scene.Create(&stage.window, kWidth, kHeight)) std::abort();
    if (!scene.SetBackground(&desktop)) std::abort();
    // The wandering saver places its scenes at a cell; the others at no offset.
    const POINT cell{100, 40};
    CheckLoadReports(path);
    if (!scene.LoadMotion(path, size % 2 ? &cell : nullptr)) return 0;
    scene.Compose(nullptr);
    for (int t = 0; t < kTicks && !scene.IsFinished(); ++t) {
        RECT changed = scene.Advance();
        scene.Compose(&changed);
        scene.Present(&stage.window, &changed, nullptr);
    }
    return 0;
}
