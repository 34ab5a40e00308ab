// The window manager's hooks for backends with a real window system.
#include <gtest/gtest.h>

#include "platform/core/wnd.h"
#include "platform/headless/headless_backend.h"

namespace lumi {
namespace {

struct CountingWnd : CWnd {
    int creates = 0;
    int OnCreate() override {
        ++creates;
        return 0;
    }
};

TEST(WindowHooks, AForeignWindowKeepsItsOwnersNumberAndOursStepOverIt) {
    HeadlessBackend b;
    b.Install();
    WindowManager& wm = b.Windows();
    EXPECT_TRUE(wm.AdoptForeign(0x11, RECT{0, 0, 152, 112}));
    EXPECT_FALSE(wm.AdoptForeign(0x11, RECT{}));       // taken
    EXPECT_FALSE(wm.AdoptForeign(kNoWindow, RECT{}));  // no number
    EXPECT_TRUE(wm.IsWindow(0x11));
    EXPECT_EQ(wm.Object(0x11), nullptr);
    // Our handles count from 0x10 and never take an adopted one.
    std::vector<std::unique_ptr<CountingWnd>> ours;
    for (int i = 0; i < 3; ++i) {
        ours.push_back(std::make_unique<CountingWnd>());
        ASSERT_TRUE(ours.back()->CreateEx(0, WndClass{}, "", WS_CHILD, 0, 0, 10, 10, 0x11, 0));
        EXPECT_NE(ours.back()->m_hWnd, 0x11u);
    }
    EXPECT_EQ(wm.Object(0x11), nullptr);
    // Destroying the foreign window takes its children with it.
    wm.Destroy(0x11);
    for (auto& w : ours) EXPECT_EQ(w->m_hWnd, kNoWindow);
}

TEST(WindowHooks, CreatingHookSeesTheWindowFirstAndCanRefuseIt) {
    HeadlessBackend b;
    b.Install();
    WindowManager& wm = b.Windows();
    std::vector<std::pair<HWND, HWND>> seen;
    bool allow = true;
    wm.onCreating = [&](HWND h, HWND parent) {
        seen.emplace_back(h, parent);
        EXPECT_TRUE(wm.IsWindow(h));  // the record exists: rect and class can be read
        return allow;
    };
    CountingWnd parent, refused;
    ASSERT_TRUE(parent.CreateEx(0, WndClass{}, "", WS_POPUP, 0, 0, 50, 50, kNoWindow, 0));
    EXPECT_EQ(parent.creates, 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::make_pair(parent.m_hWnd, kNoWindow));
    allow = false;
    EXPECT_FALSE(refused.CreateEx(0, WndClass{}, "", WS_CHILD, 0, 0, 5, 5, parent.m_hWnd, 0));
    EXPECT_EQ(refused.creates, 0) << "a refused window must get no creation message";
    EXPECT_EQ(refused.m_hWnd, kNoWindow);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(wm.AllWindows().size(), 1u);
    parent.DestroyWindow();
}

}  // namespace
}  // namespace lumi
