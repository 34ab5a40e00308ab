// Shared set-up for the engine tests: a headless screen, an owner window, a data folder of
// files written in code, and a clean display layer and drift state.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim_clip.h"
#include "engine/ddraw_device.h"
#include "engine/pack_writer.h"
#include "engine/sprite_image.h"
#include "platform/core/wnd.h"
#include "platform/headless/headless_backend.h"

namespace lumi::test {

// A folder of its own under the system's temporary folder, removed afterwards.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::filesystem::path& Path() const { return m_path; }
    // The folder with a trailing separator, as a data folder is given.
    std::string Prefix() const { return m_path.string() + "/"; }
    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

struct EngineEnvOptions {
    int width = 640;
    int height = 480;
    PixelFormat format = PixelFormat::Xrgb32();
    RECT window{0, 0, 640, 480};  // the owner window, in screen coordinates
};

// Everything a test of the engine stands on. The backend is installed for the object's life.
class EngineEnv {
public:
    explicit EngineEnv(const EngineEnvOptions& options = {});
    ~EngineEnv();

    HeadlessBackend backend;
    TempFolder data;  // the data folder of the clips and scenes
    CWnd window;

    std::string DataDir() const { return data.Prefix(); }
    std::string DataFile(const std::string& name) const { return data.File(name); }
    // Messages shown so far, as their texts.
    std::vector<std::string> MessageTexts() const;
};

// A colour-table entry.
RGBQUAD Colour(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t reserved = 0);

// A frame whose pixel (x, y) has the index (x + y * width) % colours, with a table of distinct colours.
PackFrame GradientFrame(int width, int height, int colours = 256);

// Reads a frame record from bytes written to a file; returns the image's result.
BOOL ReadRecord(const std::string& path, const std::vector<std::uint8_t>& record, int depth, CFrameImage& frame);

// Pixel value of the screen or a surface's buffer, in its own format.
std::uint32_t ScreenPixel(int x, int y);

// Resets the process-wide drift velocity so each test chooses its own.
void ResetDrift();

}  // namespace lumi::test
