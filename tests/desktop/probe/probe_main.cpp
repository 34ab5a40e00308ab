// A small program on the desktop backend for the desktop tests: a saver window of a chosen
// creation variant that draws a marker square on its timer, or one message box. It reports on
// standard output what it sees, so the tests can wait for it instead of sleeping.
//
//   lumidrea_desktop_probe [--variant white|black|none] [--hack] [--window-id ID]
//                          [--message TEXT] [--type N] [--message-while-running TEXT]
//                          [--warp X Y] [--stage WIDTHxHEIGHT FACTOR]
//
// With --stage the program draws on a logical screen of that size, magnified FACTOR times (0:
// reduced to fit) with dark blue margins: it paints StagePattern on it when created, then the
// marker on its timer, presented as the display device presents.
// (The pattern is painted again whenever the window is, the marker on the next tick.)
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/saver_wnd.h"
#include "platform/core/app.h"
#include "platform/core/backend.h"
#include "platform/desktop/desktop_backend.h"
#include "platform/desktop/hack_options.h"

namespace lumi {
namespace {

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The marker: a magenta square, presented like the display device presents an area.
constexpr RECT kMarker{8, 8, 40, 40};

// What a stage shows before the marker: every pixel unlike its neighbours, so a block out of
// place shows. The desktop tests compute the same.
Rgb StagePattern(int x, int y) {
    return Rgb{static_cast<std::uint8_t>(x * 5), static_cast<std::uint8_t>(y * 3),
               static_cast<std::uint8_t>((x + y) % 2 ? 240 : 16)};
}

class ProbeWnd : public CSaverWnd {
public:
    std::string messageWhileRunning;
    std::optional<POINT> warpTo;
    bool staged = false;

    int OnCreate() override {
        PixelBuffer& s = ThePlatform().Screen();
        const PixelFormat& f = s.Format();
        char line[200];
        std::snprintf(line, sizeof line, "created screen %dx%d surface %dx%d bits %d masks %x %x %x available %d",
                      GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), s.Width(), s.Height(), f.bits,
                      f.redMask, f.greenMask, f.blueMask, ThePlatform().DisplayAvailable() ? 1 : 0);
        Say(line);
        // What the screen holds where the tests put a picture before the window came.
        if (s.Width() > 200 && s.Height() > 200) {
            const Rgb c = s.GetRgb(200, 200);
            Say("pixel 200 200 " + std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b));
        }
        SetTimer(1, 30);
        return 0;
    }
    // A staged probe paints its pattern whenever the window is painted (after it is erased).
    void OnPaint() override {
        CSaverWnd::OnPaint();
        PixelBuffer& s = ThePlatform().Screen();
        if (!staged || s.Empty()) return;
        for (int y = 0; y < s.Height(); ++y)
            for (int x = 0; x < s.Width(); ++x) s.SetPixel(x, y, s.MapRgb(StagePattern(x, y)));
        ThePlatform().ScreenUpdated(nullptr, ScreenUpdate::Present);
    }
    void OnTimer(UINT_PTR) override {
        PixelBuffer& s = ThePlatform().Screen();
        if (!s.Empty()) {
            s.Fill(kMarker.left, kMarker.top, kMarker.right, kMarker.bottom, s.MapRgb(Rgb{255, 0, 255}));
            if (staged)
                ThePlatform().FramePresented(kMarker, kMarker);
            else
                ThePlatform().ScreenUpdated(&kMarker, ScreenUpdate::Present);
        }
        if (++m_ticks == 2) {
            POINT p;
            GetCursorPos(&p);
            Say("ticking cursor " + std::to_string(p.x) + " " + std::to_string(p.y) + " generation " + std::to_string(ThePlatform().ScreenGeneration()));
            if (warpTo) {
                SetCursorPos(warpTo->x, warpTo->y);
                POINT q;
                GetCursorPos(&q);
                Say("warped " + std::to_string(q.x) + " " + std::to_string(q.y));
            }
            if (!messageWhileRunning.empty())
                Say("answer " + std::to_string(AfxMessageBox(messageWhileRunning, MB_OK | MB_ICONEXCLAMATION)));
        }
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == msg::Activate && wParam == 0) Say("deactivated");
        return CSaverWnd::WindowProc(message, wParam, lParam);
    }
    void OnDestroy() override {
        KillTimer(1);
        Say("destroyed");
    }

private:
    int m_ticks = 0;
};

class ProbeApp : public CWinApp {
public:
    Background variant = Background::Black;
    std::string message;
    std::string messageWhileRunning;
    std::optional<POINT> warpTo;
    bool staged = false;
    UINT type = MB_OK | MB_ICONEXCLAMATION;

    BOOL InitInstance() override {
        if (!message.empty()) {
            Say("answer " + std::to_string(AfxMessageBox(message, type)));
            return FALSE;
        }
        auto* w = new ProbeWnd;
        w->messageWhileRunning = messageWhileRunning;
        w->warpTo = warpTo;
        w->staged = staged;
        if (!w->CreateSaverWindow(variant)) {
            Say("not created");
            return FALSE;
        }
        m_pMainWnd = w;
        return TRUE;
    }
};

int Main(const std::vector<std::string>& args) {
    ProbeApp app;
    std::optional<StagePlan> stage;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        const std::string next = i + 1 < args.size() ? args[i + 1] : std::string();
        if (a == "--variant") {
            app.variant = next == "white" ? Background::White : next == "none" ? Background::None : Background::Black;
            ++i;
        } else if (a == "--message") {
            app.message = next;
            ++i;
        } else if (a == "--message-while-running") {
            app.messageWhileRunning = next;
            ++i;
        } else if (a == "--warp" && i + 2 < args.size()) {
            app.warpTo = POINT{std::stoi(args[i + 1]), std::stoi(args[i + 2])};
            i += 2;
        } else if (a == "--stage" && i + 2 < args.size()) {
            const std::size_t by = next.find('x');
            if (by == std::string::npos) continue;
            stage = StagePlan{SIZE{std::stoi(next.substr(0, by)), std::stoi(next.substr(by + 1))}, std::stoi(args[i + 2])};
            app.staged = true;
            i += 2;
        } else if (a == "--type") {
            app.type = static_cast<UINT>(std::stoul(next, nullptr, 0));
            ++i;
        }
    }
    const HackOptions hack = ParseHackOptions(args, std::getenv("XSCREENSAVER_WINDOW"));
    DesktopBackend::Options options;
    options.hack = hack.active;
    options.hackWindow = hack.window;
    std::string error;
    auto backend = DesktopBackend::Open(options, error);
    if (!backend) {
        Say("no backend: " + error);
        return 3;
    }
    MemorySettingsStore settings;
    backend->UseSettings(&settings);
    backend->Install();
    if (stage) {
        backend->SetStage(*stage);
        backend->SetStageMargin(Rgb{0, 0, 160});
    }
    const int code = app.Run(args);
    backend->CloseRemainingWindows();
    Say("exit " + std::to_string(code));
    return code;
}

}  // namespace
}  // namespace lumi

int main(int argc, char** argv) { return lumi::Main(std::vector<std::string>(argv, argv + argc)); }
