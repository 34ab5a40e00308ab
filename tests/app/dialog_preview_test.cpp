/*
 * Runs the whole program on a headless backend through its configure and preview roads.
 * RunConfigure seeds the stored SaverNum and answers the selection dialog through a callback that
 * records which radios the program checked. After the run it reads SaverNum back, so the tests see
 * what was shown and what was stored. The preview tests schedule host events with b.At before
 * RunProgram, and RunUntil sets how much simulated time the run may take.
 */
#include <gtest/gtest.h>

#include "app/saver_app.h"
#include "app/ui/preview_wnd.h"
#include "platform/headless/headless_backend.h"
#include "resources/dialogs.h"

namespace lumi {
namespace {

// One configure run: the radio states as the program handed them to the dialog, the SaverNum read
// back after the run (empty when ReadInt finds none), and the exit code.
struct DialogRun {
    std::map<int, bool> shown;  // what the dialog showed checked
    std::optional<std::int32_t> stored;
    int code;
};

// Runs the program with `args`; the dialog, if shown, is answered by `answer`.
DialogRun RunConfigure(const std::vector<std::string>& args, std::optional<std::string> storedSaverNum,
                       std::function<int(std::map<int, bool>&)> answer) {
    HeadlessBackend b;
    b.Install();
    if (storedSaverNum) b.MemorySettings().SetString("SaverNum", *storedSaverNum);
    DialogRun run;
    // Copies the radios before answer changes them, so shown keeps what the program checked rather
    // than the test's reply.
    b.answerDialog = [&](const DialogTemplate& dlg, std::map<int, bool>& radios) {
        EXPECT_EQ(dlg.caption, "ソラノハコ");
        run.shown = radios;
        return answer(radios);
    };
    CSaverApp app(SaverModes());
    run.code = b.RunProgram([&] { return app.Run(args); });
    // Read only after the run has ended, so it reflects what the program itself wrote to the
    // store.
    run.stored = b.MemorySettings().ReadInt("SaverNum");
    return run;
}

// A true adds 1 and a false adds 0, so a dialog with exactly one choice gives 1.
int CheckedCount(const std::map<int, bool>& radios) {
    int n = 0;
    for (const auto& [id, on] : radios) n += on;
    return n;
}

TEST(SelectionDialog, ShowsTheStoredChoiceAndStoresOnOkOnly) {
    // choose(id) builds an answer that checks only radio id, as a click on it would, and presses
    // OK.
    const auto choose = [](int id) {
        return [id](std::map<int, bool>& r) {
            for (auto& [k, v] : r) v = (k == id);
            return IDOK;
        };
    };
    const auto okAsIs = [](std::map<int, bool>&) { return IDOK; };
    // Checks finger before cancelling, so the last case shows that a changed choice is dropped and
    // the stored 1 stays.
    const auto cancel = [](std::map<int, bool>& r) {
        r[IDC_SAVER_FINGER] = true;
        return IDCANCEL;
    };

    // With nothing stored the tile radio is checked and OK stores 0, so an absent SaverNum acts as
    // mode 0.
    DialogRun r = RunConfigure({"lumidrea"}, std::nullopt, okAsIs);
    EXPECT_TRUE(r.shown[IDC_SAVER_TILE]);
    EXPECT_EQ(CheckedCount(r.shown), 1);
    EXPECT_EQ(r.stored, 0);
    EXPECT_EQ(r.code, 0);

    // The stored number is the radio's position in the template: revue 2, rose 3, finger 4, which
    // the later cases confirm.
    r = RunConfigure({"lumidrea", "/c:1234"}, "3", okAsIs);
    EXPECT_TRUE(r.shown[IDC_SAVER_ROSE]);
    EXPECT_EQ(r.stored, 3);

    r = RunConfigure({"lumidrea", "/c"}, "7", okAsIs);  // out of range: nothing checked, OK stores -1
    EXPECT_EQ(CheckedCount(r.shown), 0);
    EXPECT_EQ(r.stored, -1);

    r = RunConfigure({"lumidrea", "/c"}, "7", choose(IDC_SAVER_REVUE));
    EXPECT_EQ(r.stored, 2);

    r = RunConfigure({"lumidrea", "-c"}, "1", choose(IDC_SAVER_FINGER));
    EXPECT_EQ(r.stored, 4);

    // A bare c also configures.
    r = RunConfigure({"lumidrea", "c"}, "1", cancel);
    EXPECT_EQ(r.stored, 1);
}

// A choice that cannot be stored is told to the user and the dialog stays open with it, so the
// user can try again or cancel; nothing is reported stored when it was not.
TEST(SelectionDialog, AFailedStoreIsToldAndTheDialogStaysOpen) {
    // The first OK fails on a read-only store. The second answer then decides: cancel keeps the
    // old 1, while OK after the message has made the store writable stores finger's 4.
    struct Case {
        const char* name;
        bool writableAfterMessage;  // the settings become writable once the user saw the message
        int secondAnswer;
        std::optional<std::int32_t> stored;
    };
    const Case cases[] = {
        {"cancel after the failure", false, IDCANCEL, 1},
        {"OK again once it can be stored", true, IDOK, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessBackend b;
        b.Install();
        b.MemorySettings().SetString("SaverNum", "1");
        b.MemorySettings().writable = false;
        std::vector<std::map<int, bool>> shown;
        b.answerDialog = [&](const DialogTemplate&, std::map<int, bool>& radios) {
            shown.push_back(radios);
            if (shown.size() == 1) {
                for (auto& [id, on] : radios) on = (id == IDC_SAVER_FINGER);
                return IDOK;
            }
            // A third showing would get cancel, so a dialog that kept reopening still ends, and
            // the check on two showings catches it.
            return shown.size() == 2 ? c.secondAnswer : IDCANCEL;
        };
        // The message box comes between the two showings, so making the store writable here lets
        // the second OK succeed.
        b.answerMessage = [&](const HeadlessBackend::MessageRecord&) {
            if (c.writableAfterMessage) b.MemorySettings().writable = true;
            return IDOK;
        };
        CSaverApp app(SaverModes());
        const int code = b.RunProgram([&] { return app.Run({"lumidrea", "/c"}); });
        EXPECT_EQ(code, 0);
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_TRUE(shown[1][IDC_SAVER_FINGER]);  // reopened as the user left it
        ASSERT_EQ(b.Messages().size(), 1u);
        EXPECT_EQ(b.Messages()[0].text, "設定を保存できませんでした。");
        EXPECT_EQ(b.Messages()[0].caption, "LUMIDREA");
        EXPECT_EQ(b.MemorySettings().ReadInt("SaverNum"), c.stored);
    }
}

// The mode index is the radio's order among the AutoRadioButton controls, so this test fixes their
// ids and texts in that order.
TEST(SelectionDialog, TemplateOrderGivesTheModeIndexes) {
    const DialogTemplate& dlg = SelectSaverDialogTemplate();
    const std::vector<std::pair<int, std::string>> radios = {{1003, "月夜の人形"},
                                                             {1005, "フライングポロン"},
                                                             {1006, "レビュー"},
                                                             {1007, "薔薇"},
                                                             {1008, "指"}};
    std::vector<std::pair<int, std::string>> found;
    std::vector<int> tops;
    for (const DialogControl& c : dlg.controls) {
        if (c.kind != DialogControl::Kind::AutoRadioButton) continue;
        found.emplace_back(c.id, c.text);
        tops.push_back(c.y);
    }
    EXPECT_EQ(found, radios);
    EXPECT_EQ(dlg.resourceId, 131);
    EXPECT_EQ(dlg.caption, "ソラノハコ");
    // Evenly spaced, each clear of the next, all inside the group box above the buttons.
    ASSERT_EQ(tops.size(), 5u);
    // Each gap must equal the first and be at least 14, so no two radios overlap.
    for (std::size_t i = 1; i < tops.size(); ++i) {
        EXPECT_EQ(tops[i] - tops[i - 1], tops[1] - tops[0]) << "radio " << i;
        EXPECT_GE(tops[i] - tops[i - 1], 14) << "radio " << i;
    }
    // The group box must be the third control, index 2.
    const DialogControl& group = dlg.controls[2];
    ASSERT_EQ(group.kind, DialogControl::Kind::GroupBox);
    EXPECT_GT(tops.front(), group.y);
    // The last radio's top plus its 14 of height must stay within the box's bottom edge, y + cy.
    EXPECT_LE(tops.back() + 14, group.y + group.cy);
}

// The host's area is filled before the run so that any drawing by the preview child would show up.
TEST(Preview, FillsTheHostAndEndsWithIt) {
    HeadlessBackend b;
    b.Install();
    b.Screen().Fill(0, 0, 640, 480, 0x00AA00);
    const HWND host = b.MakeHostWindow(RECT{100, 50, 252, 162});  // a 152 x 112 client area
    HWND child = kNoWindow;
    // At time 20 the child is the only window that is not the host.
    b.At(20, [&] {
        for (HWND h : b.Windows().AllWindows())
            if (h != host) child = h;
        b.Windows().Invalidate(child, nullptr, TRUE);  // a repaint request draws nothing
    });
    // Destroying the host at 500 must end the run then: Now() is 500, there is no timeout against
    // the 10'000 limit, and no window remains.
    b.At(500, [&] { b.DestroyHostWindow(host); });
    b.RunUntil(10'000);
    CSaverApp app(SaverModes());
    const int code = b.RunProgram([&] { return app.Run({"lumidrea", "/p", std::to_string(host)}); });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(b.TimedOut());
    EXPECT_EQ(b.Now(), 500);
    ASSERT_NE(child, kNoWindow);
    // (150, 100) lies inside the host rect 100..252 by 50..162, so keeping the fill colour shows
    // that the child painted nothing there.
    EXPECT_EQ(b.Screen().GetPixel(150, 100) & 0xFFFFFF, 0x00AA00u);
    EXPECT_TRUE(b.Windows().AllWindows().empty());
}

TEST(Preview, ChildCoversTheClientAreaAndUnknownHostsEndStartUp) {
    HeadlessBackend b;
    b.Install();
    const HWND host = b.MakeHostWindow(RECT{100, 50, 252, 162});
    CSaverApp app(SaverModes());
    RECT childRect{};
    b.At(0, [&] {
        for (HWND h : b.Windows().AllWindows())
            if (h != host) childRect = b.Windows().WindowRect(h);
        // Destroying the host at time 0 ends the preview as soon as the child has been measured.
        b.DestroyHostWindow(host);
    });
    b.RunProgram([&] { return app.Run({"lumidrea", "/p", std::to_string(host)}); });
    // The child takes the host's whole rect, both in screen coordinates.
    EXPECT_EQ(childRect, (RECT{100, 50, 252, 162}));

    HeadlessBackend b2;
    b2.Install();
    CSaverApp app2(SaverModes());
    // 999999 names no window. Start-up returns 0 before any message loop, so Now() stays 0
    // although the run was allowed 100.
    b2.RunUntil(100);
    EXPECT_EQ(b2.RunProgram([&] { return app2.Run({"lumidrea", "/p", "999999"}); }), 0);
    EXPECT_EQ(b2.Now(), 0);  // no message loop ran
}

}  // namespace
}  // namespace lumi
