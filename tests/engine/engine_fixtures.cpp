/*
 * Test fixtures for the engine tests. TempFolder makes a fresh directory for a test and removes it
 * when done. EngineEnv builds a HeadlessBackend from the options' size and format, installs it,
 * resets the drift velocity and opens a visible popup window over options.window; the destructor
 * destroys that window. The remaining helpers build colours and gradient frames, read a pack
 * record back through a file, and read screen pixels.
 */
#include "engine_fixtures.h"

#include <atomic>
#include <unistd.h>

#include "platform/core/ddraw.h"
#include "platform/core/file.h"

namespace lumi::test {

namespace fs = std::filesystem;

// The process id and a counter shared by all TempFolders keep names apart between processes and
// successive folders; a leftover folder of the same name is removed first.
TempFolder::TempFolder() {
    static std::atomic<int> counter{0};
    m_path = fs::temp_directory_path() /
             ("lumidrea-engine-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(m_path);
    fs::create_directories(m_path);
}

TempFolder::~TempFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

namespace {
HeadlessBackend::Options BackendOptions(const EngineEnvOptions& o) {
    HeadlessBackend::Options b;
    b.width = o.width;
    b.height = o.height;
    b.format = o.format;
    return b;
}
}  // namespace

// The backend is installed before the window is created, and ResetDrift clears drift velocity left
// by earlier tests.
EngineEnv::EngineEnv(const EngineEnvOptions& options) : backend(BackendOptions(options)) {
    backend.Install();
    ResetDrift();
    const RECT& r = options.window;
    window.CreateEx(0, WndClass{}, "engine test", WS_POPUP | WS_VISIBLE, r.left, r.top, r.right - r.left,
                    r.bottom - r.top, kNoWindow, 0);
}

EngineEnv::~EngineEnv() {
    window.DestroyWindow();
}

std::vector<std::string> EngineEnv::MessageTexts() const {
    std::vector<std::string> out;
    for (const auto& m : backend.Messages()) out.push_back(m.text);
    return out;
}

RGBQUAD Colour(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t reserved) {
    RGBQUAD q;
    q.rgbRed = r;
    q.rgbGreen = g;
    q.rgbBlue = b;
    q.rgbReserved = reserved;
    return q;
}

// Pixel (x, y) takes index (x + y * width) % colours: with width 4 and 3 colours, (1, 1) gets 5 %
// 3 = 2.
PackFrame GradientFrame(int width, int height, int colours) {
    PackFrame f;
    f.width = width;
    f.height = height;
    for (int i = 0; i < colours; ++i)
        f.colors.push_back(Colour(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                  static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i * 3)));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) f.pixels.push_back(static_cast<std::uint8_t>((x + y * width) % colours));
    return f;
}

// Writes the record to path, opens it and reads one frame at the given depth; FALSE when the file
// cannot be opened.
BOOL ReadRecord(const std::string& path, const std::vector<std::uint8_t>& record, int depth, CFrameImage& frame) {
    WriteBytes(path, record);
    CFile file;
    if (!file.Open(path)) return FALSE;
    return frame.ReadFromPack(&file, depth);
}

std::uint32_t ScreenPixel(int x, int y) { return ThePlatform().Screen().GetPixel(x, y); }

void ResetDrift() {
    TheDriftVelocity().Reset();
}

}  // namespace lumi::test
