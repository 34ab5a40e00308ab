/*
 * Builds the data and runs behind the saver tests. Installation creates a unique temporary folder
 * with a "dat" subfolder and writes frame packs, scenes, text, JPEG and BMP files into it. It
 * throws runtime_error, naming the file, when a write fails, and deletes the whole tree when
 * destroyed. Step, Clip and Scene assemble the plans that WriteScene stores, while PlayingMark and
 * FirstStepAt read a loaded CAnimScene back. SaverRun resets process-wide state, installs a
 * headless backend holding the mode, AppDir and Scale settings, and only then creates the app.
 */
#include "saver_fixtures.h"

#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "app/ui/saver_wnd.h"
#include "engine/anim_clip.h"
#include "platform/core/file.h"
#include "platform/core/random.h"

namespace lumi::test {
namespace fs = std::filesystem;

namespace {
// RGBQUAD stores blue, green, red and then a reserved zero.
RGBQUAD Quad(Rgb c) { return RGBQUAD{c.b, c.g, c.r, 0}; }

// Index 0 is the key colour, put in the top-left pixel; index 1 fills the rest.
PackFrame KeyedFrame(int width, int height, Rgb colour) {
    // Palette index 0 is the key colour {1, 2, 3} and index 1 the frame's colour, which fills
    // every pixel.
    PackFrame f = SolidPackFrame(width, height, {Quad(Rgb{1, 2, 3}), Quad(colour)}, 1);
    // With only this pixel keyed, the frame covers everything but its corner, where the background
    // shows through.
    f.pixels[0] = 0;
    return f;
}
}  // namespace

Installation::Installation() {
    // mkdtemp replaces the XXXXXX in place, which is why the string's own buffer is passed; a null
    // return throws.
    std::string pattern = (fs::temp_directory_path() / "lumidrea-savers-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
    // The trailing slash lets DataDir append "dat/" directly.
    m_root = pattern + "/";
    fs::create_directory(m_root + "dat");
}

Installation::~Installation() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ec;
    fs::remove_all(m_root, ec);
}

std::string Installation::DataPath(const std::string& name) const { return DataDir() + name; }

// Without an error_code, fs::remove throws on failure, but for an absent file it just returns
// false.
void Installation::Remove(const std::string& name) const { fs::remove(DataPath(name)); }

void Installation::WriteSpritePack(const std::string& name, int width, int height, Rgb colour) const {
    if (!WriteFramePack(DataPath(name), {KeyedFrame(width, height, colour)})) throw std::runtime_error(name);
}

void Installation::WriteTwoFramePack(const std::string& name, int width, int height, Rgb first, Rgb second) const {
    if (!WriteFramePack(DataPath(name), {KeyedFrame(width, height, first), KeyedFrame(width, height, second)}))
        throw std::runtime_error(name);
}

void Installation::WriteScene(const std::string& name, const MotionConfigPlan& plan) const {
    if (!WriteMotionConfig(DataPath(name), plan)) throw std::runtime_error(name);
}

void Installation::WriteText(const std::string& name, const std::string& text) const {
    if (!lumi::WriteText(DataPath(name), text)) throw std::runtime_error(name);
}

void Installation::WriteJpeg(const std::string& name, int width, int height, Rgb colour, bool progressive) const {
    FILE* out = std::fopen(DataPath(name).c_str(), "wb");
    if (!out) throw std::runtime_error(name);
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // TRUE forces baseline-compatible quantization tables.
    jpeg_set_quality(&cinfo, 95, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // One row serves every scanline, since the picture is a single colour.
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
    for (int x = 0; x < width; ++x) {
        row[x * 3] = colour.r;
        row[x * 3 + 1] = colour.g;
        row[x * 3 + 2] = colour.b;
    }
    // One scanline per call until libjpeg's next_scanline reaches the height.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(out);
}

void Installation::WriteBmp(const std::string& name, int width, int height, Rgb colour) const {
    // Rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, then 18 & ~3 = 16.
    const std::uint32_t stride = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
    // The 14-byte file header plus the 40-byte info header put the pixels at offset 54.
    const std::uint32_t bits = 14 + 40;
    // The zero fill leaves the unset header fields, such as compression, at 0.
    std::string file(bits + stride * static_cast<std::uint32_t>(height), '\0');
    // Writes v little-endian, lowest byte first.
    auto put = [&file](std::size_t at, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<char>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put(2, static_cast<std::uint32_t>(file.size()), 4);
    put(10, bits, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(width), 4);
    // A positive height means rows stored bottom-up, which makes no difference for one colour.
    put(22, static_cast<std::uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t at = bits + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 3;
            // Pixels are stored blue, green, red.
            file[at] = static_cast<char>(colour.b);
            file[at + 1] = static_cast<char>(colour.g);
            file[at + 2] = static_cast<char>(colour.r);
        }
    WriteText(name, file);
}

MotionStepPlan Step(int frame, int x, int y, int mark, int hold) { return MotionStepPlan{frame, x, y, mark, hold}; }

MotionClipPlan Clip(const std::string& pack, std::vector<MotionStepPlan> steps, bool loop, bool drift) {
    MotionClipPlan c;
    c.pack = pack;
    c.loop = loop;
    c.drift = drift;
    for (const MotionStepPlan& s : steps) c.items.emplace_back(s);
    return c;
}

MotionConfigPlan Scene(std::vector<MotionClipPlan> clips) {
    MotionConfigPlan s;
    s.clips = std::move(clips);
    return s;
}

std::vector<std::string> EverySceneFileName() {
    // 1 revue, 4 rose, 12 finger and 13 wandering names (00.cfg to 12.cfg, zero-padded), 30 in
    // all.
    std::vector<std::string> names{"review.cfg"};
    for (int n = 1; n <= 4; ++n) names.push_back("bara" + std::to_string(n) + ".cfg");
    for (int n = 1; n <= 12; ++n) names.push_back("yubi" + std::to_string(n) + ".cfg");
    for (int n = 0; n <= 12; ++n) names.push_back((n < 10 ? "0" : "") + std::to_string(n) + ".cfg");
    return names;
}

int PlayingMark(const CAnimScene& scene) {
    // An empty scene or an empty first clip gives -1 instead of reading a step.
    if (scene.m_clips.empty() || scene.m_clips.front()->m_steps.empty()) return -1;
    return scene.m_clips.front()->m_steps.front().m_nAux;
}

POINT FirstStepAt(const CAnimScene& scene) {
    // -99999 marks an absent step.
    if (scene.m_clips.empty() || scene.m_clips.front()->m_steps.empty()) return POINT{-99999, -99999};
    const CMotionStep& s = scene.m_clips.front()->m_steps.front();
    return POINT{s.m_x, s.m_y};
}

void StartFreshProcess() {
    // Process-wide state is reset so that each run starts as a new process would.
    CSaverWnd::ResetMovementTest();
    TheDriftVelocity().Reset();
    TheTooLongFileNotices().Reset();
    SRand(1);
}

SaverRun::SaverRun(int mode, const Installation& installation, int width, int height, PixelFormat format) {
    StartFreshProcess();
    HeadlessBackend::Options o;
    o.width = width;
    o.height = height;
    o.format = format;
    m_backend = std::make_unique<HeadlessBackend>(o);
    m_backend->Install();
    // The settings are stored before the app is created, so they are in place when it reads them.
    m_backend->MemorySettings().WriteInt("SaverNum", mode);
    m_backend->MemorySettings().SetString("AppDir", installation.Root());
    // The savers' own geometry on a screen of this size; the scaled stage has tests of its own.
    m_backend->MemorySettings().WriteInt("Scale", 1);
    m_app = std::make_unique<CSaverApp>(SaverModes());
}

SaverRun::~SaverRun() = default;

int SaverRun::Run(std::int64_t untilMs) {
    // The backend's end time is set first; then the app runs "lumidrea /s" until it exits or that
    // time comes.
    m_backend->RunUntil(untilMs);
    return m_backend->RunProgram([this] { return m_app->Run({"lumidrea", "/s"}); });
}

std::vector<HeadlessBackend::PresentRecord> SaverRun::Presents() const {
    std::vector<HeadlessBackend::PresentRecord> out;
    // Only Present updates are kept, in their recorded order.
    for (const auto& u : m_backend->Updates())
        if (u.kind == ScreenUpdate::Present) out.push_back(u);
    return out;
}

bool Near(Rgb a, Rgb b, int tolerance) {
    // Each channel must lie within the tolerance on its own.
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

}  // namespace lumi::test
