/*
 * Tests the display device and its surfaces against a headless backend installed by EngineEnv,
 * with faults injected through env.backend.faults.display. Each test builds its own env and device
 * and calls Create. It then checks pixel-format queries, creation and teardown order, Present,
 * BltFrom recovery and the FillBits and CopyBits pixel writers. Results are read back either from
 * a surface through its lock or from ThePlatform().Screen(). PresentRig gives a 32-bit device
 * whose offscreen pixels all differ and are never zero, so each painted screen pixel can be traced
 * to its source. The env is always declared before the device, so the device is destroyed, and
 * gives back its objects, while the backend is still installed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "engine/ddraw_device.h"
#include "engine_fixtures.h"
#include "platform/core/ddraw.h"

namespace lumi {
namespace {
using test::EngineEnv;
using test::EngineEnvOptions;

// Options for a w by h display in format f, with the window covering exactly that area from the
// screen origin, so window and screen coincide.
EngineEnvOptions WithFormat(PixelFormat f, int w = 64, int h = 32) {
    EngineEnvOptions o;
    o.width = w;
    o.height = h;
    o.format = f;
    o.window = RECT{0, 0, w, h};
    return o;
}

// Bytes of a surface, read through its own lock.
std::vector<std::uint8_t> SurfaceBytes(CSurface* s, int x, int y, int bytes, int bpp) {
    // The address is found with the surface's pitch, not width times bpp, since rows may be
    // padded; x, y and bytes must stay inside the surface.
    DDSURFACEDESC d{};
    d.dwSize = kSurfaceDescSize;
    EXPECT_EQ(s->m_pSurface->Lock(nullptr, &d, 0, nullptr), DD_OK);
    const auto* p = static_cast<const std::uint8_t*>(d.lpSurface) + y * d.lPitch + x * bpp;
    std::vector<std::uint8_t> out(p, p + bytes);
    s->m_pSurface->Unlock(nullptr);
    return out;
}

// Writes pitch times height bytes, padding included; the ASSERT returns early from this void
// helper if the lock fails.
void FillSurface(CSurface* s, std::uint8_t value) {
    DDSURFACEDESC d{};
    d.dwSize = kSurfaceDescSize;
    ASSERT_EQ(s->m_pSurface->Lock(nullptr, &d, 0, nullptr), DD_OK);
    std::memset(d.lpSurface, value, static_cast<std::size_t>(d.lPitch) * d.dwHeight);
    s->m_pSurface->Unlock(nullptr);
}

// Index 0 of each array is blue, 1 green, 2 red. For 5-6-5 the red mask 0xF800 gives shift 11 and
// mask 0x1F once shifted down, and green 0x07E0 gives shift 5 and mask 0x3F.
TEST(PixelLayout, MasksGiveMaskLossAndShiftPerChannelInBlueGreenRedOrder) {
    struct Case {
        const char* name;
        PixelFormat format;
        std::uint8_t mask[3], loss[3], shift[3];
    } cases[] = {
        {"5-6-5", PixelFormat::Rgb565(), {0x1F, 0x3F, 0x1F}, {3, 2, 3}, {0, 5, 11}},
        {"5-5-5", PixelFormat::Rgb555(), {0x1F, 0x1F, 0x1F}, {3, 3, 3}, {0, 5, 10}},
        {"32-bit", PixelFormat::Xrgb32(), {0xFF, 0xFF, 0xFF}, {2, 2, 2}, {0, 8, 16}},
        {"24-bit", PixelFormat::Bgr24(), {0xFF, 0xFF, 0xFF}, {2, 2, 2}, {0, 8, 16}},
        {"4-4-4 in 16 bits", PixelFormat{16, 0x0F00, 0x00F0, 0x000F}, {0x0F, 0x0F, 0x0F}, {2, 2, 2}, {0, 4, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh env per case, since the display format is fixed when the backend is built.
        EngineEnv env(WithFormat(c.format));
        CDDrawDevice dev;
        ASSERT_TRUE(dev.Create(&env.window, 64, 32));
        RGBLAYOUT layout;
        // 0xAA fills the whole layout so any write to the fourth, unused slot shows up below.
        std::memset(&layout, 0xAA, sizeof layout);
        ASSERT_TRUE(dev.m_pPrimary->GetPixelFormat(&layout));
        for (int ch = 0; ch < 3; ++ch) {
            EXPECT_EQ(layout.rgbMask[ch], c.mask[ch]) << ch;
            EXPECT_EQ(layout.rgbLoss[ch], c.loss[ch]) << ch;
            EXPECT_EQ(layout.rgbShift[ch], c.shift[ch]) << ch;
        }
        // The spare bytes are left as they were.
        EXPECT_EQ(layout.rgbMask[3], 0xAA);
        EXPECT_EQ(layout.rgbLoss[3], 0xAA);
        EXPECT_EQ(layout.rgbShift[3], 0xAA);
    }
}

// Three ways GetPixelFormat returns false: a CSurface never created, an 8-bit palette display, and
// a failing surface description.
TEST(PixelLayout, NoLayoutWithoutMasksOrSurfaceOrDescription) {
    RGBLAYOUT layout{};
    CSurface empty;
    EXPECT_FALSE(empty.GetPixelFormat(&layout));
    {
        EngineEnv env(WithFormat(PixelFormat::Indexed8()));
        CDDrawDevice dev;
        ASSERT_TRUE(dev.Create(&env.window, 64, 32));
        EXPECT_EQ(dev.m_nBitsPixel, 8);
        EXPECT_FALSE(dev.m_pPrimary->GetPixelFormat(&layout));  // palette display: zero masks
    }
    {
        EngineEnv env(WithFormat(PixelFormat::Rgb565()));
        CDDrawDevice dev;
        ASSERT_TRUE(dev.Create(&env.window, 64, 32));
        // Fail with only a call injects one failure: the first query fails and the next succeeds,
        // so a failed description leaves the surface usable.
        env.backend.faults.display.Fail(DisplayCall::GetSurfaceDesc);
        EXPECT_FALSE(dev.m_pPrimary->GetPixelFormat(&layout));
        EXPECT_TRUE(dev.m_pPrimary->GetPixelFormat(&layout));
    }
}

// For each display format, Create records owner, size and depth, attaches the clipper to the
// window handle, and makes the offscreen surface in the display's bit count and masks.
TEST(DisplayDevice, CreateSetsUpBothSurfacesInTheDisplayFormatAndReadsTheDepth) {
    const PixelFormat formats[] = {PixelFormat::Rgb565(), PixelFormat::Rgb555(), PixelFormat::Bgr24(),
                                   PixelFormat::Xrgb32(), PixelFormat::Indexed8()};
    for (const PixelFormat& f : formats) {
        SCOPED_TRACE(f.bits);
        EngineEnv env(WithFormat(f, 200, 100));
        CDDrawDevice dev;
        // Before Create the device holds 8 bits and the normal cooperative level.
        EXPECT_EQ(dev.m_nBitsPixel, 8);
        EXPECT_EQ(dev.m_dwCoopLevel, DDSCL_NORMAL);
        // The 120 by 70 surface differs from the 200 by 100 display, so the offscreen size is seen
        // to come from Create's arguments and not from the screen.
        ASSERT_TRUE(dev.Create(&env.window, 120, 70));
        EXPECT_EQ(dev.m_nBitsPixel, f.bits);
        EXPECT_EQ(dev.m_pOwner, &env.window);
        EXPECT_EQ(dev.m_cxSurface, 120);
        EXPECT_EQ(dev.m_cySurface, 70);
        ASSERT_NE(dev.m_pDD2, nullptr);
        ASSERT_NE(dev.m_pClipper, nullptr);
        EXPECT_EQ(dev.m_pClipper->GetHWnd(), env.window.m_hWnd);
        EXPECT_EQ(dev.m_pOffscreen->m_ddsd.dwWidth, 120u);
        EXPECT_EQ(dev.m_pOffscreen->m_ddsd.dwHeight, 70u);
        // Only caps, height and width are requested, so the surface takes the display's pixel
        // format, which the lines below check.
        EXPECT_EQ(dev.m_pOffscreen->m_ddsd.dwFlags, DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH);
        EXPECT_EQ(dev.m_pPrimary->m_ddsd.dwWidth, 0u);  // the primary's description carries no size
        DDSURFACEDESC d{};
        d.dwSize = kSurfaceDescSize;
        ASSERT_EQ(dev.m_pOffscreen->m_pSurface->GetSurfaceDesc(&d), DD_OK);
        EXPECT_EQ(static_cast<int>(d.ddpfPixelFormat.dwRGBBitCount), f.bits);
        EXPECT_EQ(d.ddpfPixelFormat.dwRBitMask, f.redMask);
        EXPECT_EQ(d.ddpfPixelFormat.dwGBitMask, f.greenMask);
    }
}

// Each case fails one step of Create and lists the objects given back, in order. Failing SetHWnd
// gives back primary, offscreen, clipper, DirectDraw2, DirectDraw; failing SetClipper gives back
// the clipper first. Failing the cooperative level or the primary surface gives back DirectDraw2
// then DirectDraw.
TEST(DisplayDevice, CreateFailingAtEachStepGivesBackWhatWasMadeInOrder) {
    struct Case {
        DisplayCall call;
        std::vector<std::string> givenBack;
    } cases[] = {
        {DisplayCall::DirectDrawCreate, {}},
        {DisplayCall::QueryInterface, {"DirectDraw"}},
        {DisplayCall::SetCooperativeLevel, {"DirectDraw2", "DirectDraw"}},
        {DisplayCall::CreatePrimarySurface, {"DirectDraw2", "DirectDraw"}},
        {DisplayCall::CreateOffscreenSurface, {"primary", "DirectDraw2", "DirectDraw"}},
        {DisplayCall::CreateClipper, {"primary", "offscreen", "DirectDraw2", "DirectDraw"}},
        {DisplayCall::SetHWnd, {"primary", "offscreen", "clipper", "DirectDraw2", "DirectDraw"}},
        {DisplayCall::SetClipper, {"clipper", "primary", "offscreen", "DirectDraw2", "DirectDraw"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.call));
        EngineEnv env(WithFormat(PixelFormat::Rgb565()));
        CDDrawDevice dev;
        dev.m_nBitsPixel = 24;  // kept by a failed Create
        env.backend.faults.display.Fail(c.call);
        EXPECT_FALSE(dev.Create(&env.window, 64, 32));
        // The log names every backend object given back since the env was made, in order.
        EXPECT_EQ(env.backend.faults.display.ReleaseLog(), c.givenBack);
        EXPECT_EQ(dev.m_pDD, nullptr);
        EXPECT_EQ(dev.m_pDD2, nullptr);
        EXPECT_EQ(dev.m_pClipper, nullptr);
        EXPECT_EQ(dev.m_pPrimary, nullptr);
        EXPECT_EQ(dev.m_pOffscreen, nullptr);
        EXPECT_EQ(dev.m_nBitsPixel, 24);
        // Live counts confirm that every object made was freed, not only logged.
        EXPECT_EQ(env.backend.faults.display.LiveDisplays(), 0);
        EXPECT_EQ(env.backend.faults.display.LiveSurfaces(), 0);
        EXPECT_EQ(env.backend.faults.display.LiveClippers(), 0);
    }
}

// With no display layer, Create fails and no DirectDraw object stays alive.
TEST(DisplayDevice, NoDisplayLayerMeansNoDevice) {
    EngineEnv env(WithFormat(PixelFormat::Xrgb32()));
    env.backend.SetDisplayAvailable(false);
    CDDrawDevice dev;
    EXPECT_FALSE(dev.Create(&env.window, 64, 32));
    EXPECT_EQ(dev.m_pDD2, nullptr);
    EXPECT_EQ(env.backend.faults.display.LiveDisplays(), 0);
}

// A second Create on a set-up device first gives back the old set, in the same order as Release,
// then builds one display, two surfaces and one clipper at the new 32 by 16 size.
TEST(DisplayDevice, CreateOnASetUpDeviceGivesBackTheOldObjectsFirstAndReleaseEmptiesIt) {
    EngineEnv env(WithFormat(PixelFormat::Xrgb32()));
    {
        CDDrawDevice dev;
        ASSERT_TRUE(dev.Create(&env.window, 64, 32));
        // A first Create on a fresh device gives nothing back.
        EXPECT_TRUE(env.backend.faults.display.ReleaseLog().empty());
        ASSERT_TRUE(dev.Create(&env.window, 32, 16));
        const std::vector<std::string> order{"primary", "offscreen", "clipper", "DirectDraw2", "DirectDraw"};
        EXPECT_EQ(env.backend.faults.display.ReleaseLog(), order);
        EXPECT_EQ(env.backend.faults.display.LiveDisplays(), 1);
        EXPECT_EQ(env.backend.faults.display.LiveSurfaces(), 2);
        EXPECT_EQ(env.backend.faults.display.LiveClippers(), 1);
        EXPECT_EQ(dev.m_pOffscreen->m_ddsd.dwWidth, 32u);

        dev.Release();
        EXPECT_EQ(dev.m_pDD2, nullptr);
        EXPECT_EQ(dev.m_pPrimary, nullptr);
        EXPECT_EQ(env.backend.faults.display.LiveSurfaces(), 0);
        dev.Release();  // nothing more to give back
        // Five entries from the second Create's teardown plus five from the first Release; the
        // second Release added none.
        EXPECT_EQ(env.backend.faults.display.ReleaseLog().size(), 10u);
        // A released device can be created again; this set is given back by the destructor when
        // the block ends.
        ASSERT_TRUE(dev.Create(&env.window, 64, 32));
    }
    // Destruction releases.
    EXPECT_EQ(env.backend.faults.display.LiveDisplays(), 0);
    EXPECT_EQ(env.backend.faults.display.LiveSurfaces(), 0);
    EXPECT_EQ(env.backend.faults.display.LiveClippers(), 0);
}

// A 32-bit device whose offscreen pixels are (x + 1) + (y + 1) * 1000, over a black screen.
struct PresentRig {
    // The display is 320 by 200 in the env's default format and the device surface 100 by 60. env
    // is declared before dev, so it is built, and its backend installed, before the body creates
    // the device.
    explicit PresentRig(RECT window) : env([&] {
        EngineEnvOptions o;
        o.width = 320;
        o.height = 200;
        o.window = window;
        return o;
    }()) {
        // Pixel (x, y) gets (x + 1) + (y + 1) * 1000, so (2, 3) holds 3 + 4000 = 4003; no value is
        // zero, which lets Painted tell written pixels from the black screen.
        EXPECT_TRUE(dev.Create(&env.window, 100, 60));
        DDSURFACEDESC d{};
        d.dwSize = kSurfaceDescSize;
        EXPECT_EQ(dev.m_pOffscreen->m_pSurface->Lock(nullptr, &d, 0, nullptr), DD_OK);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 100; ++x) {
                const std::uint32_t v = static_cast<std::uint32_t>((x + 1) + (y + 1) * 1000);
                std::memcpy(static_cast<std::uint8_t*>(d.lpSurface) + y * d.lPitch + x * 4, &v, 4);
            }
        dev.m_pOffscreen->m_pSurface->Unlock(nullptr);
        // Clears what setup recorded, so tests see only the updates and calls their own Present
        // makes.
        env.backend.ClearRecords();
    }
    // Recomputes the pattern; Painted calls it with screen coordinates minus the offset the pixels
    // were drawn at.
    static std::uint32_t Offscreen(int x, int y) { return static_cast<std::uint32_t>((x + 1) + (y + 1) * 1000); }
    // Screen rectangle that received offscreen pixels, checking each against `from`.
    RECT Painted(POINT from) const {
        // Scans the whole screen, takes each nonzero pixel as painted, checks it against the
        // offscreen pixel at its position minus from, and returns their bounding box, or RECT{}
        // when nothing was painted.
        RECT r{};
        bool any = false;
        const PixelBuffer& s = ThePlatform().Screen();
        for (int y = 0; y < s.Height(); ++y)
            for (int x = 0; x < s.Width(); ++x) {
                const std::uint32_t v = s.GetPixel(x, y);
                if (!v) continue;
                EXPECT_EQ(v, Offscreen(x - from.x, y - from.y)) << x << "," << y;
                // The first painted pixel starts the box, so the zeroed r cannot pull its left and
                // top to 0.
                if (!any) r = RECT{x, y, x + 1, y + 1};
                r = RECT{std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1), std::max(r.bottom, y + 1)};
                any = true;
            }
        return r;
    }
    EngineEnv env;
    CDDrawDevice dev;
};

// With an area, Present copies it to the same screen coordinates, whatever the origin (40, 40
// here), clipped to the 100 by 60 surface: {90, 50, 140, 90} becomes {90, 50, 100, 60}. Areas that
// clip to nothing, or are empty, make no Blt and post no update.
TEST(Present, AnAreaGoesToTheSameScreenCoordinatesClippedToTheSurfaceWhateverTheOrigin) {
    struct Case {
        const char* name;
        RECT area;
        RECT painted;
        bool blt;
    } cases[] = {
        {"inside", {10, 5, 30, 25}, {10, 5, 30, 25}, true},
        {"partly off the right and bottom", {90, 50, 140, 90}, {90, 50, 100, 60}, true},
        {"partly off the left and top", {-20, -10, 5, 4}, {0, 0, 5, 4}, true},
        {"wholly off", {100, 0, 150, 60}, {}, false},
        {"wholly off, negative", {-50, -50, 0, 10}, {}, false},
        {"empty", {20, 20, 20, 40}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PresentRig rig(RECT{0, 0, 320, 200});
        // Blits are counted from here, so only those made by Present are compared.
        const int blts = rig.env.backend.faults.display.Calls(DisplayCall::Blt);
        const POINT origin{40, 40};
        rig.dev.Present(&rig.env.window, &c.area, &origin);
        EXPECT_EQ(rig.env.backend.faults.display.Calls(DisplayCall::Blt) - blts, c.blt ? 1 : 0);
        EXPECT_EQ(rig.Painted(POINT{0, 0}), c.painted);
        if (c.blt) {
            ASSERT_EQ(rig.env.backend.Updates().size(), 1u);
            // The update carries the area after clipping, not the one asked for.
            EXPECT_EQ(rig.env.backend.Updates()[0].area, std::optional<RECT>(c.painted));
            EXPECT_EQ(rig.env.backend.Updates()[0].kind, ScreenUpdate::Present);
        } else {
            EXPECT_TRUE(rig.env.backend.Updates().empty());
        }
    }
}

// A frame presented over what the screen already shows writes the pixels that differ and tells
// the backend where they lie; the record keeps the area presented.
TEST(Present, AFrameTellsWhichPixelsOfItsAreaDifferFromTheScreen) {
    // Each changed point gets byte 3 of its 32-bit pixel set to 0x5A, read back here as value |
    // 0x5A000000. differing is the box around the changed points that lie inside the area: in the
    // last case {50, 50} lies outside {0, 0, 40, 40}, leaving {12, 5, 13, 6}.
    struct Case {
        const char* name;
        std::vector<POINT> changed;  // offscreen pixels given new values after the first present
        RECT area;
        RECT differing;
    } cases[] = {
        {"nothing changed", {}, {0, 0, 100, 60}, {}},
        {"one pixel", {{17, 4}}, {10, 0, 30, 10}, {17, 4, 18, 5}},
        {"far apart", {{1, 2}, {98, 57}}, {0, 0, 100, 60}, {1, 2, 99, 58}},
        {"first and last of a row", {{0, 30}, {99, 30}}, {0, 0, 100, 60}, {0, 30, 100, 31}},
        {"a change outside the area is left for later", {{50, 50}, {12, 5}}, {0, 0, 40, 40}, {12, 5, 13, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PresentRig rig(RECT{0, 0, 320, 200});
        const RECT all{0, 0, 100, 60};
        // The whole surface is presented first, so the screen matches the offscreen before
        // anything changes.
        rig.dev.Present(&rig.env.window, &all, nullptr);
        DDSURFACEDESC d{};
        d.dwSize = kSurfaceDescSize;
        ASSERT_EQ(rig.dev.m_pOffscreen->m_pSurface->Lock(nullptr, &d, 0, nullptr), DD_OK);
        // The pattern peaks at 100 + 60 * 1000 = 60100, below 2^24, so byte 3 was zero and writing
        // 0x5A equals OR-ing in 0x5A000000.
        for (const POINT p : c.changed) static_cast<std::uint8_t*>(d.lpSurface)[p.y * d.lPitch + p.x * 4 + 3] = 0x5A;
        rig.dev.m_pOffscreen->m_pSurface->Unlock(nullptr);
        // Keeps only the second Present's update for the checks below.
        rig.env.backend.ClearRecords();

        rig.dev.Present(&rig.env.window, &c.area, nullptr);
        ASSERT_EQ(rig.env.backend.Updates().size(), 1u);
        const auto& update = rig.env.backend.Updates()[0];
        EXPECT_EQ(update.area, std::optional<RECT>(c.area));
        EXPECT_EQ(update.kind, ScreenUpdate::Present);
        // The update carries both the presented area and the smaller box where screen and frame
        // differed.
        EXPECT_EQ(update.changed, std::optional<RECT>(c.differing));
        const PixelBuffer& screen = ThePlatform().Screen();
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 100; ++x) {
                const bool moved = std::find(c.changed.begin(), c.changed.end(), POINT{x, y}) != c.changed.end();
                const bool inArea = x >= c.area.left && x < c.area.right && y >= c.area.top && y < c.area.bottom;
                // A changed pixel shows its new value only inside the area; outside it the screen
                // keeps what the first Present wrote.
                const std::uint32_t want = PresentRig::Offscreen(x, y) | (moved && inArea ? 0x5A000000u : 0u);
                ASSERT_EQ(screen.GetPixel(x, y), want) << x << "," << y;
            }
    }
}

// Without an area the whole 100 by 60 surface is drawn at the window's client origin plus the
// given origin, clipped to the window and screen. A popup at (30, 20) puts surface pixel (0, 0) at
// (30, 20); origin (250, 170) would reach (350, 230) and is cut at 320 by 200.
TEST(Present, WithoutAnAreaTheWholeSurfaceGoesToTheClientOriginClippedToTheWindow) {
    struct Case {
        const char* name;
        RECT window;
        POINT origin;
        bool nullOrigin;
        RECT painted;
        POINT from;
    } cases[] = {
        {"window at the corner, no origin", {0, 0, 320, 200}, {}, true, {0, 0, 100, 60}, {0, 0}},
        {"window moved: its client origin", {30, 20, 320, 200}, {0, 0}, false, {30, 20, 130, 80}, {30, 20}},
        {"origin inside the window", {30, 20, 320, 200}, {5, 7}, false, {35, 27, 135, 87}, {35, 27}},
        {"clipped to a small window", {10, 10, 60, 40}, {0, 0}, false, {10, 10, 60, 40}, {10, 10}},
        {"partly off the screen", {0, 0, 320, 200}, {250, 170}, false, {250, 170, 320, 200}, {250, 170}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PresentRig rig(c.window);
        rig.dev.Present(&rig.env.window, nullptr, c.nullOrigin ? nullptr : &c.origin);
        EXPECT_EQ(rig.Painted(c.from), c.painted);
    }
}

// With every surface lost, the first Blt fails, both destination and source are restored, and the
// one retry succeeds: two restores and two blits.
TEST(BltFrom, ALostSurfaceIsRestoredWithItsSourceAndTheBlitRetried) {
    PresentRig rig(RECT{0, 0, 320, 200});
    rig.env.backend.faults.display.LoseAllSurfaces();
    RECT area{0, 0, 10, 10};
    RECT dest = area;
    EXPECT_TRUE(rig.dev.m_pPrimary->BltFrom(&dest, rig.dev.m_pOffscreen, &area, DDBLT_WAIT, nullptr));
    EXPECT_EQ(rig.env.backend.faults.display.Calls(DisplayCall::Restore), 2);
    EXPECT_EQ(rig.env.backend.faults.display.Calls(DisplayCall::Blt), 2);
    EXPECT_EQ(rig.Painted(POINT{0, 0}), area);
}

// Fail takes the call, how many times, the error code and how many calls to let pass first; with
// skip 1 the destination's restore succeeds and the source's fails. A failed restore ends BltFrom
// at once. A lasting error stops after kMaxBltAttempts blits, with two restores per attempt when
// the error is a loss.
TEST(BltFrom, FailedRestoresAndEndlessErrorsEndInFalse) {
    struct Case {
        const char* name;
        bool lose;
        DisplayCall fail;
        int times;
        HRESULT code;
        int skip;
        BOOL result;
        int blts, restores;
    } cases[] = {
        {"first restore fails: the second is not tried", true, DisplayCall::Restore, 1, DDERR_GENERIC, 0, FALSE, 1, 1},
        {"the source's restore fails", true, DisplayCall::Restore, 1, DDERR_GENERIC, 1, FALSE, 1, 2},
        {"one other error: tried again", false, DisplayCall::Blt, 1, DDERR_GENERIC, 0, TRUE, 2, 0},
        {"other errors without end: bounded", false, DisplayCall::Blt, 1000, DDERR_GENERIC, 0, FALSE,
         kMaxBltAttempts, 0},
        {"lost without end: bounded", false, DisplayCall::Blt, 1000, DDERR_SURFACELOST, 0, FALSE, kMaxBltAttempts,
         2 * kMaxBltAttempts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PresentRig rig(RECT{0, 0, 320, 200});
        if (c.lose) rig.env.backend.faults.display.LoseAllSurfaces();
        rig.env.backend.faults.display.Fail(c.fail, c.times, c.code, c.skip);
        RECT area{0, 0, 10, 10};
        RECT dest = area;
        EXPECT_EQ(rig.dev.m_pPrimary->BltFrom(&dest, rig.dev.m_pOffscreen, &area, DDBLT_WAIT, nullptr), c.result);
        EXPECT_EQ(rig.env.backend.faults.display.Calls(DisplayCall::Blt), c.blts);
        EXPECT_EQ(rig.env.backend.faults.display.Calls(DisplayCall::Restore), c.restores);
        EXPECT_EQ(rig.Painted(POINT{0, 0}), c.result ? area : RECT{});
    }
}

// Raising the backend's screen generation from 0 to 1 makes the next Present restore both surfaces
// and blit again, as a lost surface would. The device is made with no window, and Install runs
// before Create, as EngineEnv does.
TEST(BltFrom, AScreenMadeAgainByTheBackendCountsAsLost) {
    // A backend that replaces its screen (a dropped window surface) says so by its generation.
    class RegeneratingBackend : public HeadlessBackend {
    public:
        using HeadlessBackend::HeadlessBackend;
        std::uint64_t ScreenGeneration() override { return generation; }
        std::uint64_t generation = 0;
    };
    HeadlessBackend::Options o;
    o.width = 64;
    o.height = 32;
    RegeneratingBackend b(o);
    b.Install();
    CDDrawDevice dev;
    ASSERT_TRUE(dev.Create(nullptr, 64, 32));
    b.generation = 1;
    dev.Present(nullptr, nullptr, nullptr);
    EXPECT_EQ(b.faults.display.Calls(DisplayCall::Restore), 2);
    EXPECT_EQ(b.faults.display.Calls(DisplayCall::Blt), 2);
    dev.Release();
}

// src is one row of depth / 8 byte pixels and key one pixel. whereEqual true copies only pixels
// equal to the key; false copies all but those. before is what the destination row holds and after
// what it must hold.
struct CopyCase {
    const char* name;
    int depth;
    std::vector<std::uint8_t> src;  // one row
    std::vector<std::uint8_t> key;
    bool whereEqual;
    std::vector<std::uint8_t> before, after;
};

// Any depth other than 8, 16 or 24 falls back to 32-bit.
PixelFormat FormatFor(int depth) {
    switch (depth) {
        case 8: return PixelFormat::Indexed8();
        case 16: return PixelFormat::Rgb565();
        case 24: return PixelFormat::Bgr24();
        default: return PixelFormat::Xrgb32();
    }
}

// Filling only the rows that do not hold the pixel yet gives the surface a plain fill gives:
// rows that hold it, hold part of it, or differ, at every depth, clipped at the surface's edges.
TEST(FillBits, LeavingRowsThatHoldThePixelGivesThePlainFillsSurface) {
    // Two devices per depth: one fills the rectangle plainly, the other with changingOnly set;
    // their surfaces must match byte for byte. Only the first bpp bytes of the four-byte pixel are
    // used.
    for (const PixelFormat format : {PixelFormat::Rgb565(), PixelFormat::Bgr24(), PixelFormat::Xrgb32()}) {
        SCOPED_TRACE(format.bits);
        const int bpp = format.bits / 8;
        const std::vector<std::uint8_t> pixel{0x21, 0x43, 0x65, 0x87};
        std::vector<std::uint8_t> surfaces[2];
        for (const bool changingOnly : {false, true}) {
            EngineEnv env(WithFormat(format));
            CDDrawDevice dev;
            ASSERT_TRUE(dev.Create(&env.window, 16, 8));
            // Row 1 holds the pixel inside the rectangle, row 2 in part, row 3 outside it only.
            ASSERT_TRUE(dev.m_pOffscreen->FillBits(pixel.data(), 2, 1, 14, 1, format.bits));
            // Earlier fills used the same argument order: x, y, width, height, bits.
            ASSERT_TRUE(dev.m_pOffscreen->FillBits(pixel.data(), 2, 2, 5, 1, format.bits));
            ASSERT_TRUE(dev.m_pOffscreen->FillBits(pixel.data(), 0, 3, 2, 1, format.bits));
            // The rectangle x 2..22, y -1..5 is cut to x 2..16 and rows 0..4. Row 1 already holds
            // the pixel across it, row 2 only on x 2..7, and row 3 only left of it.
            EXPECT_TRUE(dev.m_pOffscreen->FillBits(pixel.data(), 2, -1, 20, 6, format.bits, changingOnly));
            for (int y = 0; y < 8; ++y) {
                // Full 16-pixel rows are read and joined into one buffer per mode, for the
                // byte-for-byte comparison.
                const std::vector<std::uint8_t> row = SurfaceBytes(dev.m_pOffscreen, 0, y, 16 * bpp, bpp);
                surfaces[changingOnly].insert(surfaces[changingOnly].end(), row.begin(), row.end());
            }
        }
        EXPECT_EQ(surfaces[1], surfaces[0]);
        // Inside the rectangle every pixel is filled, and the rows below it are untouched.
        EXPECT_EQ(std::vector<std::uint8_t>(surfaces[1].begin() + 4 * 16 * bpp + 2 * bpp, surfaces[1].begin() + 4 * 16 * bpp + 3 * bpp),
                  std::vector<std::uint8_t>(pixel.begin(), pixel.begin() + bpp));
        EXPECT_EQ(std::vector<std::uint8_t>(surfaces[1].begin() + 5 * 16 * bpp, surfaces[1].end()),
                  std::vector<std::uint8_t>(3 * 16 * bpp, 0));
    }
}

// Keys compare whole pixels: the 16-bit pixel 0x34 0x99 shares its first byte with key 0x34 0x12
// and is still drawn, as is the 24-bit pixel 10 20 31.
TEST(CopyBits, KeyedRowsCompareWholePixelsAtTheirDepth) {
    const CopyCase cases[] = {
        {"8-bit, key transparent", 8, {5, 7, 5, 9}, {5}, false, {1, 1, 1, 1}, {1, 7, 1, 9}},
        {"8-bit, stencil", 8, {5, 7, 5, 9}, {5}, true, {1, 1, 1, 1}, {5, 1, 5, 1}},
        {"16-bit, one byte equal is not equal", 16, {0x34, 0x12, 0x34, 0x99, 0x00, 0x12}, {0x34, 0x12}, false,
         {1, 1, 1, 1, 1, 1}, {1, 1, 0x34, 0x99, 0x00, 0x12}},
        {"24-bit, two of three bytes equal is drawn", 24, {10, 20, 30, 10, 20, 31, 11, 20, 30}, {10, 20, 30}, false,
         {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 10, 20, 31, 11, 20, 30}},
        {"24-bit stencil", 24, {10, 20, 30, 10, 20, 31, 10, 20, 30}, {10, 20, 30}, true, {7, 7, 7, 7, 7, 7, 7, 7, 7},
         {10, 20, 30, 7, 7, 7, 10, 20, 30}},
        {"32-bit, the fourth byte counts", 32, {1, 2, 3, 4, 1, 2, 3, 5}, {1, 2, 3, 4}, false,
         {9, 9, 9, 9, 9, 9, 9, 9}, {9, 9, 9, 9, 1, 2, 3, 5}},
        {"32-bit stencil", 32, {1, 2, 3, 4, 1, 2, 3, 5}, {1, 2, 3, 4}, true, {9, 9, 9, 9, 9, 9, 9, 9},
         {1, 2, 3, 4, 9, 9, 9, 9}},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        EngineEnv env(WithFormat(FormatFor(c.depth)));
        CDDrawDevice dev;
        ASSERT_TRUE(dev.Create(&env.window, 64, 32));
        const int bpp = c.depth / 8;
        // Width in pixels: a 9-byte 24-bit row is 3 pixels.
        const int width = static_cast<int>(c.src.size()) / bpp;
        // Writes the row at (3, 2) over the "before" bytes.
        DDSURFACEDESC d{};
        d.dwSize = kSurfaceDescSize;
        ASSERT_EQ(dev.m_pOffscreen->m_pSurface->Lock(nullptr, &d, 0, nullptr), DD_OK);
        std::memcpy(static_cast<std::uint8_t*>(d.lpSurface) + 2 * d.lPitch + 3 * bpp, c.before.data(), c.before.size());
        dev.m_pOffscreen->m_pSurface->Unlock(nullptr);
        // The source pitch is 0, which serves for a single row; the row lands at (3, 2).
        EXPECT_TRUE(dev.m_pOffscreen->CopyBits(c.src.data(), width, 1, 0, 3, 2, c.key.data(), c.depth, c.whereEqual));
        EXPECT_EQ(SurfaceBytes(dev.m_pOffscreen, 3, 2, static_cast<int>(c.after.size()), bpp), c.after);
    }
}

// Source rows are read downwards in memory, one pitch before the last: from rows + 16 the first
// row copied is 17..21, then 9..13 from rows + 8, then 1..5 from rows.
TEST(CopyBits, SourceRowsAreReadDownwardsInMemory) {
    EngineEnv env(WithFormat(PixelFormat::Indexed8()));
    CDDrawDevice dev;
    ASSERT_TRUE(dev.Create(&env.window, 64, 32));
    // Three rows of 8 bytes; src points at the last, so the second row copied is 8 bytes before it.
    std::uint8_t rows[24];
    for (int i = 0; i < 24; ++i) rows[i] = static_cast<std::uint8_t>(i + 1);
    const std::uint8_t* keys[] = {nullptr, rows + 23};  // the key matches none of the pixels copied
    // Run once without and once with a key, so both copy paths keep the same row order.
    for (const std::uint8_t* key : keys) {
        FillSurface(dev.m_pOffscreen, 0);
        EXPECT_TRUE(dev.m_pOffscreen->CopyBits(rows + 16, 5, 3, 8, 1, 1, key, 8, FALSE));
        EXPECT_EQ(SurfaceBytes(dev.m_pOffscreen, 1, 1, 5, 1), (std::vector<std::uint8_t>{17, 18, 19, 20, 21}));
        EXPECT_EQ(SurfaceBytes(dev.m_pOffscreen, 1, 2, 5, 1), (std::vector<std::uint8_t>{9, 10, 11, 12, 13}));
        EXPECT_EQ(SurfaceBytes(dev.m_pOffscreen, 1, 3, 5, 1), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
        // The row below the three copied stays zero, so no fourth row is read.
        EXPECT_EQ(SurfaceBytes(dev.m_pOffscreen, 0, 4, 7, 1), std::vector<std::uint8_t>(7, 0));
    }
}

// Depth 15, zero height and zero width each still lock the surface and return TRUE but write
// nothing. A failed lock or a lost surface returns FALSE; after Restore the bytes are still zero
// and the next copy writes them.
TEST(CopyBits, OddDepthsAndEmptyRowsCopyNothingButSucceedAndAFailedLockFails) {
    EngineEnv env(WithFormat(PixelFormat::Rgb565()));
    CDDrawDevice dev;
    ASSERT_TRUE(dev.Create(&env.window, 64, 32));
    // Only the first 8 bytes are 0xFF, exactly the four 16-bit pixels each copy reads.
    const std::uint8_t src[64] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const int locks = env.backend.faults.display.Calls(DisplayCall::Lock);
    EXPECT_TRUE(dev.m_pOffscreen->CopyBits(src, 4, 1, 0, 0, 0, nullptr, 15, FALSE));
    EXPECT_TRUE(dev.m_pOffscreen->CopyBits(src, 4, 0, 0, 0, 0, nullptr, 16, FALSE));
    EXPECT_TRUE(dev.m_pOffscreen->CopyBits(src, 0, 1, 0, 0, 0, src, 16, FALSE));
    // Three locks for three calls: the nothing-to-copy cases are found only after locking.
    EXPECT_EQ(env.backend.faults.display.Calls(DisplayCall::Lock) - locks, 3);
    EXPECT_EQ(SurfaceBytes(dev.m_pOffscreen, 0, 0, 8, 2), std::vector<std::uint8_t>(8, 0));

    env.backend.faults.display.Fail(DisplayCall::Lock);
    EXPECT_FALSE(dev.m_pOffscreen->CopyBits(src, 4, 1, 0, 0, 0, nullptr, 16, FALSE));
    env.backend.faults.display.LoseSurface(dev.m_pOffscreen->m_pSurface);
    EXPECT_FALSE(dev.m_pOffscreen->CopyBits(src, 4, 1, 0, 0, 0, nullptr, 16, FALSE));
    ASSERT_TRUE(dev.m_pOffscreen->Restore());
    EXPECT_EQ(SurfaceBytes(dev.m_pOffscreen, 0, 0, 8, 2), std::vector<std::uint8_t>(8, 0));
    EXPECT_TRUE(dev.m_pOffscreen->CopyBits(src, 4, 1, 0, 0, 0, nullptr, 16, FALSE));
    EXPECT_EQ(SurfaceBytes(dev.m_pOffscreen, 0, 0, 8, 2), std::vector<std::uint8_t>(8, 0xFF));
}

// The 16 by 6 source at (-3, -1) spans x -3..13 and y -1..5, which covers the whole 8 by 4 surface
// once cut, so every byte becomes 7. top points at the last row, since rows are read downwards.
TEST(CopyBits, ARectangleReachingPastTheSurfaceIsCutAtItsEdges) {
    EngineEnv env(WithFormat(PixelFormat::Indexed8()));
    CDDrawDevice dev;
    ASSERT_TRUE(dev.Create(&env.window, 8, 4));
    std::vector<std::uint8_t> src(16 * 6, 7);
    const std::uint8_t* top = src.data() + 16 * 5;
    EXPECT_TRUE(dev.m_pOffscreen->CopyBits(top, 16, 6, 16, -3, -1, nullptr, 8, FALSE));
    for (int y = 0; y < 4; ++y) EXPECT_EQ(SurfaceBytes(dev.m_pOffscreen, 0, y, 8, 1), std::vector<std::uint8_t>(8, 7));
}

}  // namespace
}  // namespace lumi
