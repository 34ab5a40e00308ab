#include <gtest/gtest.h>

#include "app/ui/saver_wnd.h"
#include "platform/core/app.h"
#include "platform/headless/headless_backend.h"

namespace lumi {
namespace {

// A saver window with no saver of its own: only the base's rules act.
class BareSaver : public CSaverWnd {
public:
    explicit BareSaver(int* destroyed) : m_destroyed(destroyed) {}
    void OnDestroy() override { ++*m_destroyed; }
    int* m_destroyed;
};

struct SaverRun {
    bool closed;
    std::int64_t at;
    POINT cursor;
};

// Runs a bare saver for a second of simulated time with a script.
SaverRun RunSaver(const std::function<void(HeadlessBackend&)>& script, int width = 640, int height = 480) {
    HeadlessBackend::Options o;
    o.width = width;
    o.height = height;
    HeadlessBackend b(o);
    b.Install();
    CSaverWnd::ResetMovementTest();
    int destroyed = 0;
    CWinApp app;
    script(b);
    b.RunUntil(1000);
    b.RunProgram([&] {
        auto* w = new BareSaver(&destroyed);
        if (!w->CreateSaverWindow(Background::Black)) return -9;
        app.m_pMainWnd = w;
        return ThePlatform().RunMessageLoop();
    });
    return SaverRun{destroyed == 1 && !b.TimedOut(), b.Now(), b.GetCursorPos()};
}

TEST(SaverWindow, MovementClosesOnlyPastThreePixelsFromTheFirstPosition) {
    struct Case {
        const char* name;
        std::vector<POINT> moves;  // the first records the position
        bool closes;
        std::int64_t at;
    } cases[] = {
        {"first move never closes", {{500, 400}}, false, 0},
        {"+2,+1 stays", {{100, 100}, {102, 101}}, false, 0},
        {"+2,+2 closes", {{100, 100}, {102, 102}}, true, 10},
        {"-4,0 closes", {{100, 100}, {96, 100}}, true, 10},
        {"one pixel steps close on the fifth", {{100, 100}, {101, 100}, {102, 100}, {103, 100}, {104, 100}}, true, 40},
        {"coming back does not reset", {{100, 100}, {103, 100}, {100, 100}, {97, 100}}, false, 0},
    };
    for (const Case& c : cases) {
        const SaverRun r = RunSaver([&](HeadlessBackend& b) {
            for (std::size_t i = 0; i < c.moves.size(); ++i)
                b.MoveAt(static_cast<std::int64_t>(i) * 10, c.moves[i].x, c.moves[i].y);
        });
        EXPECT_EQ(r.closed, c.closes) << c.name;
        if (c.closes) {
            EXPECT_EQ(r.at, c.at) << c.name;
        }
    }
}

TEST(SaverWindow, DeactivationRecordsFirstThenActsAsAMove) {
    // Before any movement a deactivation only records where the cursor is.
    SaverRun r = RunSaver([](HeadlessBackend& b) {
        b.MessageAt(10, msg::ActivateApp, 0);
        b.MessageAt(20, msg::Activate, 0);
    });
    EXPECT_FALSE(r.closed);
    // Afterwards it closes once the cursor has gone more than 3 away.
    r = RunSaver([](HeadlessBackend& b) {
        b.MessageAt(10, msg::Activate, 0);
        b.At(20, [&b] { b.SetCursorPos(b.GetCursorPos().x + 5, b.GetCursorPos().y); });
        b.MessageAt(30, msg::Activate, 1);  // activation does nothing
        b.MessageAt(40, msg::ActivateApp, 0);
    });
    EXPECT_TRUE(r.closed);
    EXPECT_EQ(r.at, 40);
}

TEST(SaverWindow, KeysCloseAndSystemRequestsAreSwallowed) {
    struct Case {
        const char* name;
        UINT message;
        WPARAM w;
        bool closes;
    } cases[] = {
        {"key", msg::KeyDown, 0x41, true},
        {"Alt alone", msg::SysKeyDown, 0x12, true},
        {"screen saver request", msg::SysCommand, kScScreenSave, false},
        {"close command", msg::SysCommand, kScClose, false},
        {"non-client deactivation", msg::NcActivate, 0, false},
        {"set cursor", msg::SetCursor, 0, false},
    };
    for (const Case& c : cases) {
        const SaverRun r = RunSaver([&](HeadlessBackend& b) { b.MessageAt(50, c.message, c.w); });
        EXPECT_EQ(r.closed, c.closes) << c.name;
    }
    // Any other system command goes on to default processing, which closes on a close message.
    const SaverRun other = RunSaver([](HeadlessBackend& b) { b.MessageAt(50, msg::SysCommand, 0xF020); });
    EXPECT_FALSE(other.closed);
}

TEST(SaverWindow, ButtonsNudgeTheCursorThenClose) {
    struct Case {
        UINT button;
        POINT at;
        POINT after;
    } cases[] = {
        {msg::LButtonDown, {320, 240}, {321, 239}},
        {msg::RButtonDown, {10, 10}, {11, 9}},
        {msg::MButtonDown, {639, 479}, {638, 478}},  // bottom-right corner: blocked both ways
    };
    for (const Case& c : cases) {
        const SaverRun r = RunSaver([&](HeadlessBackend& b) {
            b.At(5, [&b, &c] { b.SetCursorPos(c.at.x, c.at.y); });
            b.ButtonAt(10, c.button);
            b.ButtonAt(11, c.button);  // a second press (a double click) reaches no window
        });
        EXPECT_TRUE(r.closed);
        EXPECT_EQ(r.cursor, c.after);
    }
}

TEST(SaverWindow, VariantsEraseTheScreenWithTheirColourOrNotAtAll) {
    struct Case {
        Background variant;
        std::uint32_t expected;
    } cases[] = {{Background::White, 0xFFFFFF}, {Background::Black, 0}, {Background::None, 0x123456}};
    for (const Case& c : cases) {
        HeadlessBackend::Options o;
        o.width = 32;
        o.height = 16;
        HeadlessBackend b(o);
        b.Install();
        b.Screen().Fill(0, 0, 32, 16, 0x123456);
        b.RunUntil(10);
        int destroyed = 0;
        b.RunProgram([&] {
            auto* w = new BareSaver(&destroyed);
            w->CreateSaverWindow(c.variant);
            return ThePlatform().RunMessageLoop();
        });
        EXPECT_EQ(b.Screen().GetPixel(31, 15) & 0xFFFFFF, c.expected);
        EXPECT_TRUE(b.CursorHidden());
    }
}

TEST(SaverWindow, MovementStateBelongsToTheProcess) {
    HeadlessBackend b;
    b.Install();
    CSaverWnd::ResetMovementTest();
    int destroyed = 0;
    b.MoveAt(0, 100, 100);  // recorded by the first window
    b.RunUntil(50);
    b.RunProgram([&] {
        auto* w = new BareSaver(&destroyed);
        w->CreateSaverWindow(Background::Black);
        return ThePlatform().RunMessageLoop();
    });
    EXPECT_EQ(destroyed, 1);  // closed when the run's time ended
    // A second window in the same process closes on a move measured from the first record.
    HeadlessBackend b2;
    b2.Install();
    b2.MoveAt(10, 104, 100);
    b2.RunUntil(50);
    b2.RunProgram([&] {
        auto* w = new BareSaver(&destroyed);
        w->CreateSaverWindow(Background::Black);
        return ThePlatform().RunMessageLoop();
    });
    EXPECT_FALSE(b2.TimedOut());
    EXPECT_EQ(b2.Now(), 10);
}

}  // namespace
}  // namespace lumi
