// The band through which a stage reaches its window, on a real X server: pieces go round it
// without a round trip per send, and none is written over before the server has read it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "desktop_harness.h"
#include "platform/desktop/x_image_band.h"

// After the test framework: Xlib defines names (None, Bool) that it uses.
#include <X11/Xlib.h>

namespace lumi::test {
namespace {

using namespace std::chrono_literals;

// Another client holds the server (XGrabServer), so it reads none of the band's pieces until it
// lets go. Sending waits for nothing; the band then comes round to the first piece, and taking
// that memory again must wait until the server has read it: each strip of the window shows its
// own piece's colour, not the colour of the piece written over it later.
TEST(DesktopImageBand, SendingWaitsForNothingAndNoPieceIsWrittenOverBeforeTheServerReadsIt) {
    constexpr int kWide = 320, kHigh = 240, kRows = 4;
    std::string why;
    std::unique_ptr<Xvfb> x = Xvfb::Start(kWide, kHigh, 24, why);
    if (!x) GTEST_SKIP() << why;
    const unsigned long window = x->MakeWindow(0, 0, kWide, kHigh, {0, 0, 0});
    ASSERT_TRUE(x->WaitForPixel(5, 5, {0, 0, 0}, 5s));
    Display* own = XOpenDisplay(x->Display().c_str());
    ASSERT_NE(own, nullptr);
    {
        // Room for two pieces of kRows rows: the third comes round to the first.
        std::unique_ptr<XImageBand> band = XImageBand::Create(own, window, std::size_t{kWide} * 4 * kRows * 2);
        ASSERT_NE(band, nullptr);
        ASSERT_TRUE(band->Shared()) << "the server shares no memory";
        const Xvfb::Rgb colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
        const auto put = [&](int k) {
            PixelBuffer piece = band->Take(kWide, kRows);
            const Xvfb::Rgb c = colours[k];
            const std::uint32_t value = piece.MapRgb(
                Rgb{static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g), static_cast<std::uint8_t>(c.b)});
            piece.Fill(0, 0, kWide, kRows, value);
            band->Put(0, k * kRows);
        };

        XGrabServer(x->X());
        XSync(x->X(), False);
        std::atomic<bool> released{false};
        std::thread release([&] {
            std::this_thread::sleep_for(300ms);
            released = true;
            XUngrabServer(x->X());
            XFlush(x->X());
        });
        put(0);
        put(1);
        band->Finish();
        EXPECT_FALSE(released) << "sending waited for the server";
        put(2);  // over the first piece
        EXPECT_TRUE(released) << "the first piece's memory was taken before the server could read it";
        put(3);
        band->Finish();
        release.join();
        XSync(own, False);

        const std::vector<std::uint8_t> screen = x->ScreenRgb();
        ASSERT_EQ(screen.size(), std::size_t{kWide} * kHigh * 3);
        for (int k = 0; k < 4; ++k) {
            for (const int y : {k * kRows, k * kRows + kRows - 1}) {
                const std::size_t at = (static_cast<std::size_t>(y) * kWide + 100) * 3;
                EXPECT_EQ(screen[at], colours[k].r) << "row " << y;
                EXPECT_EQ(screen[at + 1], colours[k].g) << "row " << y;
                EXPECT_EQ(screen[at + 2], colours[k].b) << "row " << y;
            }
        }
    }
    XCloseDisplay(own);
}

}  // namespace
}  // namespace lumi::test
