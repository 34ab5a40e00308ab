// A system that paints device-independent bitmaps and palettes itself (GDI on Windows) gets the
// screen's calls, but only pictures whose every byte the system reads lies in the caller's memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/gdi.h"
#include "platform/core/wnd.h"
#include "platform/headless/headless_backend.h"

namespace lumi {
namespace {

// Stands in for the system: each screen DIB call and each palette realisation is recorded instead
// of painted, and the fixed results 7 and 3 show whether a CDC call passed the system's own result
// back.
class PaintingBackend : public HeadlessBackend {
public:
    std::optional<int> PaintScreenDib(const ScreenDibCall& call) override {
        calls.push_back(call);
        return 7;
    }
    // Records only the entry count and the background flag.
    std::optional<UINT> RealizeScreenPalette(const std::vector<PaletteEntry>& entries, bool background) override {
        realised.push_back({entries.size(), background});
        return 3;
    }
    std::vector<ScreenDibCall> calls;
    std::vector<std::pair<std::size_t, bool>> realised;
};

// A 4 x 2 picture of `bitCount` bits with its full colour table; rows padded to 4 bytes.
std::vector<std::uint8_t> Header(int bitCount, std::uint32_t compression = 0) {
    std::vector<std::uint8_t> h(40, 0);
    auto put32 = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) h[static_cast<std::size_t>(at + i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, 4);
    put32(8, 2);
    h[12] = 1;
    h[14] = static_cast<std::uint8_t>(bitCount);
    put32(16, compression);
    // Only pictures of 8 bits or fewer get a colour table, of 4 << bitCount bytes; at 8 bits that
    // is 1024 bytes, so h8 is 1064 bytes in all and h24 stays at 40.
    if (bitCount <= 8) h.resize(40 + (4u << bitCount), 0x40);
    return h;
}

TEST(SystemPainting, OnlyWholePicturesOnTheScreenGoToTheSystem) {
    PaintingBackend b;
    b.Install();
    // A 4-pixel row is 4 bytes at 8 bits and 12 bytes at 24 bits, both already multiples of 4, so
    // the whole pictures need 8 and 24 bytes; 23 is one byte short.
    const std::vector<std::uint8_t> bits(64, 0x11);
    const auto h8 = Header(8), h24 = Header(24), rle = Header(8, 1);
    struct Case {
        const char* what;
        const std::vector<std::uint8_t>* info;
        std::size_t infoBytes;
        std::size_t bitsBytes;
        bool toSystem;
    } cases[] = {
        {"8-bit, whole", &h8, h8.size(), 8, true},
        {"24-bit, whole", &h24, h24.size(), 24, true},
        {"colour table cut short", &h8, h8.size() - 4, 8, false},
        {"rows cut short", &h24, h24.size(), 23, false},
        {"run-length compressed", &rle, rle.size(), 8, false},
    };
    b.RunProgram([&] {
        CWnd w;
        // The window's client area starts at screen (100, 50) and spans 200 x 100, which gives the
        // expected offsets and the clip {100, 50, 300, 150}.
        w.CreateEx(0, WndClass{0, Background::None, true}, "", WS_POPUP | WS_VISIBLE, 100, 50, 200, 100, kNoWindow, 0);
        CClientDC screen(&w);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            b.calls.clear();
            // Destination (3, 4) in the window becomes (103, 54) on the screen, with both scan
            // lines starting from 0.
            const int set = screen.SetDIBitsToDevice(3, 4, 4, 2, 0, 0, 0, 2, bits.data(), c.bitsBytes, c.info->data(),
                                                     c.infoBytes, DIB_RGB_COLORS);
            // Stretches the 4 x 2 source to 8 x 4 at (1, 2), so the call reaches the system at x
            // 101.
            const int stretched = screen.StretchDIBits(1, 2, 8, 4, 0, 0, 4, 2, bits.data(), c.bitsBytes,
                                                       c.info->data(), c.infoBytes, DIB_RGB_COLORS, SRCCOPY);
            // Each case makes two calls, and either both reach the system or neither does.
            EXPECT_EQ(b.calls.size(), c.toSystem ? 2u : 0u);
            // This guards the indexing below when the count was already wrong.
            if (!c.toSystem || b.calls.size() != 2) continue;
            EXPECT_EQ(set, 7);
            EXPECT_EQ(stretched, 7);
            // In screen coordinates, clipped to the window.
            EXPECT_FALSE(b.calls[0].stretch);
            EXPECT_EQ(b.calls[0].x, 103);
            EXPECT_EQ(b.calls[0].y, 54);
            EXPECT_EQ(b.calls[0].scanLines, 2u);
            EXPECT_TRUE(b.calls[1].stretch);
            EXPECT_EQ(b.calls[1].x, 101);
            EXPECT_EQ(b.calls[1].width, 8);
            EXPECT_EQ(b.calls[1].srcWidth, 4);
            EXPECT_EQ(b.calls[1].clip, (RECT{100, 50, 300, 150}));
        }

        // A memory context draws in software, whatever the system.
        CBitmap bitmap;
        bitmap.CreateCompatibleBitmap(&screen, 8, 8);
        CDC mem;
        mem.CreateCompatibleDC(&screen);
        mem.SelectObject(&bitmap);
        b.calls.clear();
        // The 2 expected back is the scan-line count from the software drawing; it is not the
        // backend's 7.
        EXPECT_EQ(mem.SetDIBitsToDevice(0, 0, 4, 2, 0, 0, 0, 2, bits.data(), 32, h24.data(), h24.size(),
                                        DIB_RGB_COLORS),
                  2);
        EXPECT_TRUE(b.calls.empty());

        // The screen's palette is the system's: selected as asked, realised there.
        LOGPALETTE lp;
        lp.entries.assign(20, PaletteEntry{});
        CPalette palette;
        palette.CreatePalette(lp);
        // The TRUE here reaches the backend as the background flag.
        screen.SelectPalette(&palette, TRUE);
        EXPECT_EQ(screen.RealizePalette(), 3u);
        mem.SelectPalette(&palette, FALSE);
        mem.RealizePalette();
        // Only the screen's realisation is recorded: 20 entries, background true. The memory
        // context realises without calling the system.
        EXPECT_EQ(b.realised, (std::vector<std::pair<std::size_t, bool>>{{20, true}}));
        w.DestroyWindow();
        return 0;
    });
}

}  // namespace
}  // namespace lumi
