/*
 * Runs one saver mode, or one scene's preview, on the headless backend for a set simulated time,
 * and writes what the options ask for: PNG frames and a GIF on a fixed period, a final PNG, and an
 * event log. RunRender checks the inputs and builds the backend, then registers timed callbacks
 * with Every before RunProgram starts the application. After the program returns, it takes the
 * snapshots that a program ending early missed. It then merges the recorded messages, file reads
 * and screen updates into one ordered log. Output failures pass through one report lambda, so only
 * the first is printed, and any failure sets the exit status over the program's own code.
 */
#include "tools/render/render_run.h"

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include "app/saver_app.h"
#include "savers/saver_modes.h"
#include "platform/core/file.h"
#include "platform/headless/headless_backend.h"
#include "tools/render/data_location.h"
#include "tools/render/desktop_pattern.h"
#include "tools/render/event_log.h"
#include "tools/render/gif_writer.h"
#include "tools/render/png_io.h"
#include "tools/render/scene_preview.h"

namespace lumi::render {
namespace {

// Maps the requested depth to a screen format. 16 picks 555 or 565 by format555, and any depth
// other than 8, 16 or 24 gives 32-bit.
PixelFormat FormatFor(const RenderOptions& o) {
    switch (o.depth) {
        case 8: return PixelFormat::Indexed8();
        case 16: return o.format555 ? PixelFormat::Rgb555() : PixelFormat::Rgb565();
        case 24: return PixelFormat::Bgr24();
        default: return PixelFormat::Xrgb32();
    }
}

// The size is the caller's, not read from the backend, so it must match the backend's screen for
// the RGB data to line up.
RgbImage Capture(const HeadlessBackend& b, int width, int height) {
    RgbImage img;
    img.width = width;
    img.height = height;
    img.rgb = b.ScreenRgb();
    return img;
}

// The desktop picture at top-left, black elsewhere.
void ShowDesktop(PixelBuffer& screen, const RgbImage& desktop) {
    screen.Fill(0, 0, screen.Width(), screen.Height(), screen.MapRgb(Rgb{0, 0, 0}));
    std::map<std::uint32_t, std::uint32_t> mapped;  // nearest-colour search is slow on 8-bit screens
    // Only the overlap is copied: a desktop smaller than the screen leaves black at the right and
    // bottom, and a larger one is clipped.
    const int w = std::min(screen.Width(), desktop.width), h = std::min(screen.Height(), desktop.height);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = &desktop.rgb[(static_cast<std::size_t>(y) * desktop.width + x) * 3];
            // Packs the pixel as 0xRRGGBB for the cache key, so MapRgb runs once per distinct
            // colour; for example, 10, 20, 30 gives 0x0A141E.
            const std::uint32_t key = (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
            auto it = mapped.find(key);
            if (it == mapped.end()) it = mapped.emplace(key, screen.MapRgb(Rgb{p[0], p[1], p[2]})).first;
            screen.SetPixel(x, y, it->second);
        }
}

// A one-line progress report on a terminal, at most ten times a second.
class Progress {
public:
    Progress(std::int64_t total, int mode) : m_total(total), m_mode(mode) {}
    // Limits redraws by wall-clock time, not simulated time. The first call always prints.
    void Show(std::int64_t t) {
        const auto now = std::chrono::steady_clock::now();
        if (m_shown && now - m_last < std::chrono::milliseconds(100)) return;
        m_last = now;
        m_shown = true;
        // With t = 1500 of 4000 ms this gives 37. A zero total shows 100 instead of dividing by
        // zero.
        const int pct = m_total > 0 ? static_cast<int>(t * 100 / m_total) : 100;
        std::fprintf(stderr, "\rlumidrea-render: mode %d, %lld of %lld ms (%d%%)", m_mode, static_cast<long long>(t),
                     static_cast<long long>(m_total), pct);
        std::fflush(stderr);
    }
    void Done() {
        // Returns to the line start and clears the line so later output does not follow the
        // progress text. Nothing is printed if no progress was shown.
        if (m_shown) std::fprintf(stderr, "\r\033[K");
    }

private:
    std::int64_t m_total;
    int m_mode;
    bool m_shown = false;
    std::chrono::steady_clock::time_point m_last;
};

}  // namespace

int RunRender(const RenderOptions& o, std::ostream& err) {
    namespace fs = std::filesystem;
    // A data folder that does not exist is the program's to report (its message and exit code).
    std::string dataDir = o.dataDir.empty() ? DefaultDataDir() : o.dataDir;
    // ec takes the filesystem errors, so these checks report through their results instead of
    // throwing.
    std::error_code ec;
    if (!o.scene.empty()) {
        // A scene's frame packs are named relative to the data folder: by default its own folder.
        if (!fs::is_regular_file(o.scene, ec)) {
            err << "lumidrea-render: --scene: cannot open " << o.scene << "\n";
            return kStatusBadOptions;
        }
        // The scene's folder becomes the data folder only when none was given, with a trailing
        // slash; for example, /x/scenes/a.cfg gives /x/scenes/.
        if (o.dataDir.empty()) dataDir = fs::absolute(o.scene, ec).parent_path().string() + "/";
    }

    RgbImage desktop;
    if (!o.desktop.empty()) {
        std::string why;
        if (!ReadPng(o.desktop, desktop, why)) {
            err << "lumidrea-render: --desktop: " << why << "\n";
            return kStatusBadOptions;
        }
    } else {
        // Without --desktop, a generated pattern of the screen's size is the desktop.
        desktop = MakeDesktopPattern(o.width, o.height);
    }
    if (!o.framesDir.empty()) {
        // The error in ec is not examined; the is_directory check decides, so a folder that
        // already exists passes too.
        fs::create_directories(o.framesDir, ec);
        if (!fs::is_directory(o.framesDir)) {
            err << "lumidrea-render: cannot make the folder " << o.framesDir << "\n";
            return kStatusOutputFailed;
        }
    }

    HeadlessBackend::Options bo;
    bo.width = o.width;
    bo.height = o.height;
    bo.format = FormatFor(o);
    // Without a time option, the backend is given the current real time in seconds.
    bo.time = o.time ? *o.time : static_cast<std::int64_t>(std::time(nullptr));
    // The event log lists every message and update of the run; without one a bounded tail will do.
    if (!o.log.empty()) bo.recordLimit = SIZE_MAX;
    HeadlessBackend backend(bo);
    backend.Install();
    // A scene preview writes mode 0. ScenePreviewModes makes every mode open the preview, so the
    // number does not change what runs.
    backend.MemorySettings().WriteInt("SaverNum", o.scene.empty() ? o.mode : 0);
    if (o.scale >= 1) backend.MemorySettings().WriteInt("Scale", o.scale);  // else absent: automatic
    backend.RunUntil(o.ms);
    // The desktop is drawn before the program starts, so a mode that copies the screen as its
    // background starts from it.
    ShowDesktop(backend.Screen(), desktop);

    // Each message remembers how many screen updates came before it, for the log's order.
    std::vector<std::size_t> updatesBeforeMessage;
    // Every message box is answered with IDOK at once. The count stored by the m-th answer is used
    // for the m-th recorded message when the log is built.
    backend.answerMessage = [&](const HeadlessBackend::MessageRecord&) {
        updatesBeforeMessage.push_back(static_cast<std::size_t>(backend.UpdateCount()));
        return IDOK;
    };

    // With --reads, each file the program opens to read, and how many screen updates came before.
    struct ReadRecord {
        std::int64_t t;
        std::size_t updatesBefore;
        std::string name;
    };
    std::vector<ReadRecord> reads;
    struct StopObservingReads {
        // The destructor removes the observer on every return path, since the observer's lambda
        // captures locals of this function.
        ~StopObservingReads() { SetFileReadObserver({}); }
    } stopObservingReads;
    if (o.reads)
        SetFileReadObserver([&](const std::string& path) {
            // Only the file name is kept, not its folder.
            reads.push_back({backend.Now(), static_cast<std::size_t>(backend.UpdateCount()), fs::path(path).filename().string()});
        });

    bool outputFailed = false;
    // Only the first output failure is printed. Later ones just keep outputFailed set, which also
    // stops further snapshots.
    auto report = [&](const std::string& why) {
        if (!outputFailed) err << "lumidrea-render: " << why << "\n";
        outputFailed = true;
    };

    GifWriter gif;
    std::optional<std::int64_t> lastSnapshot;
    if (!o.gif.empty()) {
        std::string why;
        // The GIF is opened before the run, so a path that cannot be written fails with status 1
        // before any simulation.
        if (!gif.Open(o.gif, o.width, o.height, why)) {
            err << "lumidrea-render: " << why << "\n";
            return kStatusOutputFailed;
        }
    }
    std::function<void(std::int64_t)> takeSnapshot;
    if (o.every > 0) {
        // Each snapshot names its PNG by index t / every; for example, every 40 ms at t = 200
        // gives 000005.png. It also adds a GIF frame at time t. lastSnapshot keeps the last time
        // for the catch-up and the GIF's end.
        takeSnapshot = [&](std::int64_t t) {
            if (outputFailed) return;
            const RgbImage img = Capture(backend, o.width, o.height);
            std::string why;
            if (!o.framesDir.empty()) {
                char name[32];
                std::snprintf(name, sizeof name, "%06lld.png", static_cast<long long>(t / o.every));
                if (!WritePng((fs::path(o.framesDir) / name).string(), img, why)) report(why);
            }
            if (!o.gif.empty() && !gif.AddFrame(t, img, why)) report(why);
            lastSnapshot = t;
        };
        backend.Every(o.every, takeSnapshot);
    }
    // The screen at the end of the time, before the windows left open are closed.
    std::optional<RgbImage> finalScreen;
    // With a period of 2^40 ms, the callback fires at most once, at o.ms. If the program ends
    // first it never fires, and the screen is captured after the run instead.
    if (!o.out.empty())
        backend.Every(
            std::int64_t{1} << 40, [&](std::int64_t) { finalScreen = Capture(backend, o.width, o.height); }, o.ms);

    Progress progress(o.ms, o.mode);
    // Progress shows only on a terminal and for runs of at least two simulated seconds. Its period
    // is a 200th of the run but at least 10 ms; for example, 60000 ms gives 300 ms.
    if (isatty(STDERR_FILENO) && o.ms >= 2000)
        backend.Every(std::max<std::int64_t>(10, o.ms / 200), [&](std::int64_t t) { progress.Show(t); });

    std::optional<COLORREF> background;
    // The background option holds 0xRRGGBB, and its three bytes are unpacked into a COLORREF.
    if (o.background) background = RGB(static_cast<std::uint8_t>(*o.background >> 16), static_cast<std::uint8_t>(*o.background >> 8),
                                        static_cast<std::uint8_t>(*o.background));
    // ScenePreviewModes stores the scene path and background before the app opens a mode, and the
    // preview window reads them when it is made.
    CSaverApp app(o.scene.empty() ? SaverModes() : ScenePreviewModes(fs::absolute(o.scene, ec).string(), background));
    app.OverrideDataDir(dataDir);
    const int code = backend.RunProgram([&] { return app.Run({"lumidrea", "/s"}); });
    progress.Done();
    // A program stopped by the time limit counts as not ended. Only a program that returned gets
    // its code used and an Exit entry in the log.
    const bool programEnded = !backend.TimedOut();
    // A program that ended before its loop reached a snapshot time left the screen as it is
    // now: the snapshots due up to this moment show that.
    if (takeSnapshot && programEnded) {
        // Catch-up starts one period after the last snapshot, or at 0 if none was taken. For
        // example, with every 100, the last at 300 and the end at 520, it takes 400 and 500, and
        // never goes past o.ms.
        std::int64_t t = lastSnapshot ? *lastSnapshot + o.every : 0;
        for (; t <= backend.Now() && t <= o.ms; t += o.every) takeSnapshot(t);
    }

    if (!o.out.empty()) {
        std::string why;
        // If the end-time capture never ran, the screen as the program left it is written.
        const RgbImage img = finalScreen ? *finalScreen : Capture(backend, o.width, o.height);
        if (!WritePng(o.out, img, why)) report(why);
    }
    if (!o.gif.empty()) {
        std::string why;
        // The GIF ends one period after its last frame, so that frame is shown for a full period.
        // With no frames, the end is 0.
        const std::int64_t end = lastSnapshot ? *lastSnapshot + o.every : 0;
        if (!gif.Close(end, why)) report(why);
    }
    if (!o.log.empty()) {
        std::vector<LogEvent> events;
        const auto& messages = backend.Messages();
        const auto& updates = backend.Updates();
        std::size_t m = 0, r = 0;
        // The messages and reads that came before the next screen update, in the order of their
        // times (a file is read before what is told about it).
        auto addMessagesUpTo = [&](std::size_t updateCount) {
            for (;;) {
                // A message goes before update u when at most u updates came before it. A message
                // with no recorded count is taken as soon as it is reached.
                const bool message = m < messages.size() && (m >= updatesBeforeMessage.size() || updatesBeforeMessage[m] <= updateCount);
                const bool read = r < reads.size() && reads[r].updatesBefore <= updateCount;
                if (!message && !read) break;
                LogEvent e;
                // When both are due, the earlier time goes first, and a tie goes to the read.
                if (read && (!message || reads[r].t <= messages[m].t)) {
                    e.kind = LogEvent::Read;
                    e.t = reads[r].t;
                    e.text = reads[r].name;
                    ++r;
                } else {
                    e.kind = LogEvent::Message;
                    e.t = messages[m].t;
                    e.text = messages[m].text;
                    e.caption = messages[m].caption;
                    e.type = messages[m].type;
                    ++m;
                }
                events.push_back(e);
            }
        };
        // Events seen when only u updates had happened go before update u, so events before the
        // first update come first.
        for (std::size_t u = 0; u < updates.size(); ++u) {
            addMessagesUpTo(u);
            LogEvent e;
            e.kind = LogEvent::Present;
            e.t = updates[u].t;
            e.rect = updates[u].area;
            events.push_back(e);
        }
        // Events after the last update are added at the end, before the exit entry.
        addMessagesUpTo(updates.size());
        if (programEnded) {
            LogEvent e;
            e.kind = LogEvent::Exit;
            e.t = backend.Now();
            e.code = code;
            events.push_back(e);
        }
        std::ofstream out(o.log, std::ios::binary);
        WriteEvents(out, events);
        out.close();
        // close flushes the file, so any write error shows in the stream state checked here.
        if (!out) report("cannot write " + o.log);
    }

    if (outputFailed) return kStatusOutputFailed;
    // Only the low byte of the program's code is returned, so -1 becomes 255. A run that timed out
    // returns 0.
    return programEnded ? (code & 0xFF) : 0;
}

}  // namespace lumi::render
