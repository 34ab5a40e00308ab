// Our own X connection on a real X server: reading the picture under a window, and seeing a
// watched window go.
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <string>
#include <vector>

#include "desktop_harness.h"
#include "platform/desktop/x11_connection.h"

// After the test framework: Xlib defines names (None, Bool) that it uses.
#include <X11/Xlib.h>

namespace lumi::test {
namespace {

// The desktop is read a band of rows at a time, through shared memory or (a server that shares
// none) the connection: every band, the short last one too, lands where it belongs, for an area
// at the screen's corner and one further in, at 24 and 16 bits.
TEST(DesktopReadPicture, BandByBandGivesTheScreenAsItIs) {
    constexpr int kWide = 320, kHigh = 240;
    const struct {
        const char* name;
        int depth;
        std::vector<std::string> options;
    } servers[] = {{"24 bits", 24, {}}, {"16 bits", 16, {}}, {"a server that shares no memory", 24, {"-extension", "MIT-SHM"}}};
    for (const auto& server : servers) {
        SCOPED_TRACE(server.name);
        std::string why;
        std::unique_ptr<Xvfb> x = Xvfb::Start(kWide, kHigh, server.depth, why, server.options);
        if (!x) GTEST_SKIP() << why;
        // Colours every depth holds exactly, in stripes and blocks across the bands.
        const Xvfb::Rgb colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {255, 0, 255}};
        for (int k = 0; k < 12; ++k)
            x->MakeWindow((k * 37) % (kWide - 40), k * 19, 40 + k * 9, 11 + k % 4, colours[k % 5]);
        ASSERT_EQ(setenv("DISPLAY", x->Display().c_str(), 1), 0);
        std::unique_ptr<X11Connection> connection = X11Connection::Open();
        ASSERT_NE(connection, nullptr);
        const PixelFormat format = server.depth == 16 ? PixelFormat::Rgb565() : PixelFormat::Xrgb32();
        const std::vector<std::uint8_t> screen = x->ScreenRgb();
        for (const RECT area : {RECT{0, 0, kWide, kHigh}, RECT{13, 29, kWide, kHigh}}) {
            // Bands of 7 rows (the last one shorter), and one band for the whole area.
            for (const std::size_t bandBytes : {std::size_t{kWide} * 4 * 7, X11Connection::kReadBandBytes}) {
                SCOPED_TRACE(::testing::Message() << "area from " << area.left << "," << area.top << ", band of "
                                                  << bandBytes << " bytes");
                PixelBuffer dest(area.Width(), area.Height(), format);
                ASSERT_TRUE(connection->ReadPicture(connection->Root(), area, dest, bandBytes));
                int wrong = 0;
                for (int y = 0; y < area.Height() && wrong < 5; ++y)
                    for (int x0 = 0; x0 < area.Width() && wrong < 5; ++x0) {
                        const std::size_t at = (static_cast<std::size_t>(y + area.top) * kWide + (x0 + area.left)) * 3;
                        const Rgb got = dest.GetRgb(x0, y);
                        if (got.r != screen[at] || got.g != screen[at + 1] || got.b != screen[at + 2]) {
                            ADD_FAILURE() << "pixel " << x0 << "," << y << " reads " << int{got.r} << " " << int{got.g}
                                          << " " << int{got.b};
                            ++wrong;
                        }
                    }
            }
        }
        connection.reset();
        unsetenv("DISPLAY");
    }
}

// A watched window's end that a call waiting for a reply has read into the queue leaves the
// socket quiet: the connection must say the event waits, or the loop would wait on the socket
// for ever (a preview whose host is gone would never end).
TEST(DesktopWatchedWindow, AnEndReadWithAReplyIsSeenAsQueuedThoughTheSocketIsQuiet) {
    std::string why;
    std::unique_ptr<Xvfb> x = Xvfb::Start(320, 240, 24, why);
    if (!x) GTEST_SKIP() << why;
    ASSERT_EQ(setenv("DISPLAY", x->Display().c_str(), 1), 0);
    std::unique_ptr<X11Connection> connection = X11Connection::Open();
    ASSERT_NE(connection, nullptr);
    const unsigned long host = x->MakeWindow(10, 10, 100, 80, {0, 128, 0});
    connection->Watch(host, true);
    EXPECT_TRUE(connection->TakeGone().empty());
    EXPECT_FALSE(connection->EventsQueued());
    x->DestroyWindow(host);
    // A round trip reads what the server sent before its reply: the end of the window.
    EXPECT_FALSE(connection->WindowRect(host).has_value());
    pollfd socket{connection->Fd(), POLLIN, 0};
    ASSERT_EQ(poll(&socket, 1, 0), 0) << "the event was expected in the queue, not on the socket";
    EXPECT_TRUE(connection->EventsQueued());
    const std::vector<XWindowId> gone = connection->TakeGone();
    EXPECT_NE(std::find(gone.begin(), gone.end(), host), gone.end());
    EXPECT_FALSE(connection->EventsQueued());
    connection.reset();
    unsetenv("DISPLAY");
}

// A request waits in Xlib until it is sent: made, it is unsent; sent, nothing is left unsent and
// the server has it (another client sees the window it made).
TEST(DesktopRequests, OneMadeWaitsUnsentUntilSentAndThenReachesTheServer) {
    std::string why;
    std::unique_ptr<Xvfb> x = Xvfb::Start(320, 240, 24, why);
    if (!x) GTEST_SKIP() << why;
    Display* d = XOpenDisplay(x->Display().c_str());
    ASSERT_NE(d, nullptr);
    XSync(d, False);
    EXPECT_FALSE(RequestsUnsent(d));
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, 50, 40, 0, 0, 0);
    EXPECT_TRUE(RequestsUnsent(d));
    SendUnsent(d);
    EXPECT_FALSE(RequestsUnsent(d));
    bool seen = false;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         !seen && std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
        const std::vector<unsigned long> children = x->Children(x->Root());
        seen = std::find(children.begin(), children.end(), w) != children.end();
    }
    EXPECT_TRUE(seen) << "the window never reached the server";
    XCloseDisplay(d);
}

}  // namespace
}  // namespace lumi::test
