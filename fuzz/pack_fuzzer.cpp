// A frame pack read into a clip, its frames converted for a 16-bit and a 32-bit display and
// drawn keyed, stencilled and partly off the surface.
#include <cstddef>
#include <cstdint>

#include "engine/anim_clip.h"
#include "engine/ddraw_device.h"
#include "fuzz_support.h"

namespace {
using namespace lumi;

constexpr int kSurface = 64;
constexpr int kFramesDrawn = 16;  // enough to reach every kind of record a pack holds

void PlayPack(const std::string& packPath, fuzz::Stage& stage) {
    stage.Enter();
    CDDrawDevice device;
    if (!device.Create(&stage.window, kSurface, kSurface)) std::abort();
    CAnimClip clip;
    clip.m_nDepth = stage.backend.Screen().Format().bits;
    std::string path = packPath;
    if (!clip.ReadFramePack(path)) return;
    clip.ConvertFrames(device.m_pOffscreen);
    const POINT places[] = {{0, 0}, {-5, -7}, {kSurface - 3, kSurface - 2}};
    const RECT area{0, 0, kSurface, kSurface};
    for (int n = 1; n <= clip.GetFrameCount() && n <= kFramesDrawn; ++n) {
        CFrameImage* frame = clip.FindFrame(n);
        for (const POINT& at : places) {
            frame->Draw(device.m_pOffscreen, &area, &at, TRUE, FALSE);
            frame->Draw(device.m_pOffscreen, nullptr, &at, TRUE, TRUE);
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::WriteDataFile("input.dat", data, size);
    static fuzz::Stage highColour(PixelFormat::Rgb565(), kSurface, kSurface);
    static fuzz::Stage trueColour(PixelFormat::Xrgb32(), kSurface, kSurface);
    PlayPack(path, highColour);
    PlayPack(path, trueColour);
    return 0;
}
