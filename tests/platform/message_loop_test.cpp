#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/app.h"
#include "platform/core/gdi.h"
#include "platform/core/wnd.h"
#include "platform/headless/headless_backend.h"

namespace lumi {
namespace {

using Log = std::vector<std::string>;

// A window that writes down what reaches it and when, into a log that outlives it.
class RecordingWnd : public CWnd {
public:
    RecordingWnd(HeadlessBackend& b, Log& l) : backend(b), log(l) {}
    int OnCreate() override {
        Add("create");
        return refuse ? -1 : 0;
    }
    void OnTimer(UINT_PTR id) override {
        Add("timer" + std::to_string(id));
        if (onTimer) onTimer(this, id);
    }
    void OnPaint() override {
        CPaintDC dc(this);
        Add(dc.m_ps.fErase ? "paint+erase" : "paint");
    }
    void OnDestroy() override {
        Add("destroy");
        PostQuitMessage(7);
    }
    void PostNcDestroy() override {
        Add("deleted");
        delete this;
    }
    void Add(const std::string& what) { log.push_back(what + "@" + std::to_string(backend.Now())); }

    HeadlessBackend& backend;
    Log& log;
    bool refuse = false;
    std::function<void(RecordingWnd*, UINT_PTR)> onTimer;
};

const WndClass kBlack{0, Background::Black, true};

TEST(MessageLoop, PaintsOnceBeforeTimersWhichFireOnTheirPeriods) {
    HeadlessBackend b;
    b.Install();
    Log log;
    auto* w = new RecordingWnd(b, log);
    w->onTimer = [&](RecordingWnd* self, UINT_PTR id) {
        if (id == 1 && b.Now() == 90) self->SetTimer(1, 50);  // restarting counts from the restart
        if (id == 2) self->PostMessage(msg::Close);
    };
    b.RunUntil(10'000);
    const int code = b.RunProgram([&] {
        if (!w->CreateEx(0, kBlack, "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, kNoWindow, 0)) return -5;
        w->SetTimer(1, 30);
        w->SetTimer(2, 200);
        return ThePlatform().RunMessageLoop();
    });
    EXPECT_EQ(code, 7);
    const Log expected = {"create@0",   "paint@0", "timer1@30",  "timer1@60", "timer1@90",
                          "timer1@140", "timer1@190",    "timer2@200", "destroy@200", "deleted@200"};
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(b.TimedOut());
    EXPECT_EQ(b.Screen().GetPixel(5, 5), 0u);  // erased to black
    EXPECT_TRUE(b.CursorHidden());
}

// A window system that runs timers itself: the manager starts and stops the system's timers
// and delivers only those that still run; none fire on the manager's own clock.
TEST(MessageLoop, SystemTimersAreStartedStoppedAndDeliveredOnlyWhileTheyRun) {
    HeadlessBackend b;
    b.Install();
    WindowManager& wm = b.Windows();
    Log calls;
    bool accept = true;
    wm.UseSystemTimers({[&](HWND, UINT_PTR id, UINT ms) {
                            calls.push_back("start" + std::to_string(id) + "/" + std::to_string(ms));
                            return accept;
                        },
                        [&](HWND, UINT_PTR id) { calls.push_back("stop" + std::to_string(id)); }});
    Log log;
    auto* w = new RecordingWnd(b, log);
    ASSERT_TRUE(w->CreateEx(0, kBlack, "", WS_POPUP | WS_VISIBLE, 0, 0, 64, 48, kNoWindow, 0));
    const HWND h = w->m_hWnd;
    EXPECT_EQ(w->SetTimer(1, 30), 1u);
    EXPECT_EQ(w->SetTimer(2, 500), 2u);
    EXPECT_EQ(w->SetTimer(1, 40), 1u);  // set again: the old one is stopped first
    EXPECT_TRUE(w->SetTimerPeriod(1, 60));  // another period: the same, from now
    accept = false;
    EXPECT_EQ(w->SetTimer(3, 10), 0u) << "a timer the system refused must not count as set";
    EXPECT_FALSE(wm.NextTimerDue().has_value());
    wm.DispatchReady();  // the paint only: no timer is due on the manager's clock
    EXPECT_TRUE(wm.FireTimer(h, 1));
    EXPECT_TRUE(w->KillTimer(2));
    EXPECT_FALSE(wm.FireTimer(h, 2)) << "a tick already queued for a killed timer must not arrive";
    EXPECT_FALSE(wm.FireTimer(h, 3));
    w->DestroyWindow();  // stops what still runs
    EXPECT_FALSE(wm.FireTimer(h, 1));
    const Log expectedCalls = {"start1/30", "start2/500", "stop1", "start1/40", "stop1", "start1/60", "start3/10", "stop2", "stop1"};
    EXPECT_EQ(calls, expectedCalls);
    const Log expected = {"create@0", "paint@0", "timer1@0", "destroy@0", "deleted@0"};
    EXPECT_EQ(log, expected);
}

TEST(MessageLoop, PostedMessagesComeBeforeThePaintTheyCause) {
    HeadlessBackend b;
    b.Install();
    Log log;
    auto* w = new RecordingWnd(b, log);
    w->onTimer = [&](RecordingWnd* self, UINT_PTR) {
        b.Screen().SetPixel(3, 3, 0xFFFFFF);  // the erase that follows paints it over
        self->InvalidateRect(nullptr, TRUE);
        self->KillTimer(1);
    };
    b.RunUntil(100);
    b.RunProgram([&] {
        w->CreateEx(0, kBlack, "", WS_POPUP | WS_VISIBLE, 0, 0, 64, 48, kNoWindow, 0);
        w->SetTimer(1, 40);
        return ThePlatform().RunMessageLoop();
    });
    EXPECT_TRUE(b.TimedOut());
    const Log expected = {"create@0", "paint@0", "timer1@40", "paint@40", "destroy@100", "deleted@100"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(b.Screen().GetPixel(3, 3), 0u);
}

TEST(MessageLoop, RefusedCreationLeavesNoWindow) {
    HeadlessBackend b;
    b.Install();
    Log log;
    auto* w = new RecordingWnd(b, log);
    w->refuse = true;
    BOOL made = TRUE;
    b.RunProgram([&] {
        made = w->CreateEx(0, kBlack, "", WS_POPUP | WS_VISIBLE, 0, 0, 64, 48, kNoWindow, 0);
        return 0;
    });
    EXPECT_FALSE(made);
    EXPECT_TRUE(b.Windows().AllWindows().empty());
    EXPECT_EQ(log.back(), "deleted@0");
}

TEST(MessageLoop, ExitProcessEndsTheRunAndFreesWhatIsLeft) {
    HeadlessBackend b;
    b.Install();
    Log log;
    auto* w = new RecordingWnd(b, log);
    w->onTimer = [](RecordingWnd*, UINT_PTR) { ExitProcess(-1); };
    b.RunUntil(1000);
    const int code = b.RunProgram([&] {
        w->CreateEx(0, kBlack, "", WS_POPUP | WS_VISIBLE, 0, 0, 64, 48, kNoWindow, 0);
        w->SetTimer(1, 30);
        return ThePlatform().RunMessageLoop();
    });
    EXPECT_EQ(code, -1);
    EXPECT_EQ(b.ProcessExitCode(), -1);
    EXPECT_EQ(log.back(), "timer1@30");  // no destroy handler runs after the process ended
}

TEST(Gdi, MemoryBitmapsCopyTheScreenAndBrushesFill) {
    HeadlessBackend::Options o;
    o.width = 9;
    o.height = 3;
    o.format = PixelFormat::Rgb565();
    HeadlessBackend b(o);
    b.Install();
    for (int x = 0; x < 9; ++x) b.Screen().SetPixel(x, 1, 0x1000u + static_cast<unsigned>(x));
    Log log;
    auto* w = new RecordingWnd(b, log);
    b.RunProgram([&] {
        WndClass none{0, Background::None, true};
        w->CreateEx(0, none, "", WS_POPUP | WS_VISIBLE, 0, 0, 9, 3, kNoWindow, 0);
        CClientDC screen(w);
        CBitmap bitmap;
        EXPECT_TRUE(bitmap.CreateCompatibleBitmap(&screen, 9, 3));
        CDC mem;
        mem.CreateCompatibleDC(&screen);
        mem.SelectObject(&bitmap);
        EXPECT_TRUE(mem.BitBlt(0, 0, 9, 3, &screen, 0, 0, SRCCOPY));
        BITMAP info;
        bitmap.GetBitmap(&info);
        EXPECT_EQ(info.bmWidthBytes, 18);
        EXPECT_EQ(info.bmBitsPixel, 16);
        std::vector<std::uint8_t> bits(18 * 3);
        EXPECT_EQ(bitmap.GetBitmapBits(static_cast<DWORD>(bits.size()), bits.data()), 54u);
        EXPECT_EQ(bits[18 + 2 * 4], 0x04);  // row 1, pixel 4, low byte
        EXPECT_EQ(bits[18 + 2 * 4 + 1], 0x10);

        CBrush grey;
        grey.CreateSolidBrush(RGB(128, 128, 128));
        screen.SelectObject(&grey);
        EXPECT_TRUE(screen.PatBlt(-2, 1, 5, 10, PATCOPY));  // clipped to the window
        return 0;
    });
    EXPECT_EQ(b.Screen().GetPixel(0, 2), 0x8410u);
    EXPECT_EQ(b.Screen().GetPixel(2, 1), 0x8410u);
    EXPECT_EQ(b.Screen().GetPixel(3, 1), 0x1003u);
    EXPECT_EQ(b.Screen().GetPixel(0, 0), 0u);
}

// A copy into a bitmap leaves the rows that already hold the pixels unwritten (a fresh bitmap's
// memory stays out of the process where the screen is black): here their pages are read-only,
// so a write would crash. The other rows are copied.
TEST(Gdi, ACopyIntoABitmapWritesOnlyTheRowsThatDoNotHoldThePixels) {
    constexpr int kWide = 2048, kRows = 4;  // 8 KiB a row at 32 bits: each holds a whole page
    HeadlessBackend::Options o;
    o.width = kWide;
    o.height = kRows;
    o.format = PixelFormat::Xrgb32();
    HeadlessBackend b(o);
    b.Install();
    // Rows 0 and 2 black, as the fresh bitmap is; rows 1 and 3 differ from it in one pixel or all.
    for (int x = 0; x < kWide; ++x) b.Screen().SetPixel(x, 1, 0x00010203u * static_cast<unsigned>(x % 50));
    b.Screen().SetPixel(kWide - 1, 3, 0x00FFFFFFu);
    Log log;
    auto* w = new RecordingWnd(b, log);
    b.RunProgram([&] {
        WndClass none{0, Background::None, true};
        w->CreateEx(0, none, "", WS_POPUP | WS_VISIBLE, 0, 0, kWide, kRows, kNoWindow, 0);
        CClientDC screen(w);
        CBitmap bitmap;
        EXPECT_TRUE(bitmap.CreateCompatibleBitmap(&screen, kWide, kRows));
        PixelBuffer& px = bitmap.Pixels();
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        std::vector<std::pair<std::uint8_t*, std::size_t>> locked;
        for (int y : {0, 2}) {
            auto* first = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(px.Row(y)) + page - 1) / page * page);
            locked.emplace_back(first, page);
            EXPECT_EQ(mprotect(first, page, PROT_READ), 0);
        }
        CDC mem;
        mem.CreateCompatibleDC(&screen);
        mem.SelectObject(&bitmap);
        EXPECT_TRUE(mem.BitBlt(0, 0, kWide, kRows, &screen, 0, 0, SRCCOPY));
        for (const auto& [first, bytes] : locked) EXPECT_EQ(mprotect(first, bytes, PROT_READ | PROT_WRITE), 0);
        for (int y = 0; y < kRows; ++y)
            EXPECT_EQ(std::memcmp(px.Row(y), b.Screen().Row(y), kWide * 4u), 0) << "row " << y;
        return 0;
    });
}

TEST(Pixels, SixteenBitChannelsExpandByBitReplication) {
    PixelBuffer p565(1, 1, PixelFormat::Rgb565());
    p565.SetPixel(0, 0, 0xF800 | (0x21 << 5) | 0x01);
    EXPECT_EQ(p565.GetRgb(0, 0), (Rgb{255, (0x21 << 2) | (0x21 >> 4), (1 << 3) | 0}));
    PixelBuffer p555(1, 1, PixelFormat::Rgb555());
    p555.SetPixel(0, 0, 0x7C00 | (0x10 << 5));
    EXPECT_EQ(p555.GetRgb(0, 0), (Rgb{255, 0x84, 0}));
}

}  // namespace
}  // namespace lumi

namespace lumi {
namespace {

// A timer given another period keeps its beat: its next time counts from when it last went off,
// whenever the change is made; one already past goes off at once, and once.
TEST(MessageLoop, ATimerGivenAnotherPeriodCountsItFromWhenItLastWentOff) {
    HeadlessBackend b;
    b.Install();
    Log log;
    auto* w = new RecordingWnd(b, log);
    w->onTimer = [&](RecordingWnd* self, UINT_PTR id) {
        if (id == 1 && b.Now() == 30) EXPECT_TRUE(self->SetTimerPeriod(1, 100));  // in its handler: 130
        if (id == 1 && b.Now() == 280) self->PostMessage(msg::Close);
    };
    b.RunUntil(10'000);
    // Later than its last time by 40 ms: from 130, 60 apart, so 190.
    b.At(170, [&] { EXPECT_TRUE(w->SetTimerPeriod(1, 60)); });
    // At 200 with its last at 190: 10 apart would be 200, already here; then on from there.
    b.At(200, [&] { EXPECT_TRUE(w->SetTimerPeriod(1, 10)); });
    b.At(215, [&] { EXPECT_TRUE(w->SetTimerPeriod(1, 35)); });  // its last at 210: 245, 280
    b.At(230, [&] { EXPECT_FALSE(w->SetTimerPeriod(2, 10)) << "no timer 2 runs"; });
    const int code = b.RunProgram([&] {
        if (!w->CreateEx(0, kBlack, "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, kNoWindow, 0)) return -5;
        w->SetTimer(1, 30);
        return ThePlatform().RunMessageLoop();
    });
    EXPECT_EQ(code, 7);
    const Log expected = {"create@0",   "paint@0",    "timer1@30",  "timer1@130", "timer1@190", "timer1@200",
                          "timer1@210", "timer1@245", "timer1@280", "destroy@280", "deleted@280"};
    EXPECT_EQ(log, expected);
}

}  // namespace
}  // namespace lumi
