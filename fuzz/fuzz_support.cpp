/*
 * Gives fuzz targets a per-process data folder, writes inputs into it as files and puts
 * process-wide state back between inputs. DataFolder builds its owner once, as a function-local
 * static, and the owner's destructor removes the folder at exit. Stage installs a headless backend
 * and a window covering it, and Enter must run before each input to make that backend current and
 * clear what earlier inputs left.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "app/ui/saver_wnd.h"
#include "engine/anim_clip.h"
#include "engine/sprite_image.h"
#include "platform/core/backend.h"
#include "platform/core/ddraw.h"
#include "platform/core/fault_plan.h"
#include "platform/core/file.h"
#include "platform/core/random.h"

namespace lumi::fuzz {
namespace {
namespace fs = std::filesystem;

// Files live in /dev/shm where there is one: writing an input there costs no disk.
fs::path TemporaryRoot() {
    std::error_code ec;
    // With an error code, a missing /dev/shm gives false rather than an exception, and the system
    // temporary folder is used instead.
    if (fs::is_directory("/dev/shm", ec)) return "/dev/shm";
    return fs::temp_directory_path();
}

// The folder of this process's files, removed at exit.
class DataFolderOwner {
public:
    DataFolderOwner() : m_folder(TemporaryRoot() / ("lumidrea-fuzz-" + std::to_string(::getpid()))) {
        std::error_code ec;
        // A folder left by an earlier process with the same pid is removed first, so its files
        // cannot reach this run's inputs.
        fs::remove_all(m_folder, ec);
        fs::create_directories(m_folder);
        m_prefix = m_folder.string() + "/";
    }
    ~DataFolderOwner() {
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }
    const std::string& Prefix() const { return m_prefix; }

private:
    fs::path m_folder;
    std::string m_prefix;
};
}  // namespace

const std::string& DataFolder() {
    static DataFolderOwner folder;
    return folder.Prefix();
}

std::string WriteDataFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const std::string path = DataFolder() + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();  // the harness itself is broken: nothing could be fuzzed
    // An empty input still makes an empty file, and fwrite is skipped; a short write aborts.
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return path;
}

std::string WriteDataFile(const std::string& name, const std::string& text) {
    return WriteDataFile(name, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void ResetProcessState() {
    TheDriftVelocity().Reset();
    TheTooLongFileNotices().Reset();
    SRand(1);
    // The fault plan is reset only when the backend has one.
    if (FaultPlan* faults = PlannedFaults()) faults->Reset();
    CSaverWnd::ResetMovementTest();
}

namespace {
HeadlessBackend::Options ScreenOptions(PixelFormat format, int width, int height) {
    HeadlessBackend::Options o;
    o.width = width;
    o.height = height;
    o.format = format;
    return o;
}
}  // namespace

Stage::Stage(PixelFormat format, int width, int height) : backend(ScreenOptions(format, width, height)) {
    backend.Install();
    if (!window.CreateEx(0, WndClass{}, "fuzz", WS_POPUP | WS_VISIBLE, 0, 0, width, height, kNoWindow, 0))
        std::abort();
}

Stage::~Stage() {
    // This stage's backend is made current again before the window is destroyed, even if another
    // was set since.
    SetPlatform(&backend);
    if (window.IsWindow()) window.DestroyWindow();
}

void Stage::Enter() {
    SetPlatform(&backend);
    backend.ClearRecords();
    backend.Told() = ToldMessages{};  // each input is a run of its own: its files not yet told
    ResetProcessState();
}

}  // namespace lumi::fuzz
