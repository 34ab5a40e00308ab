// What wine itself costs, measured with the least a screen saver can do, beside which the
// program's own figures are read (bench/wine_speed.sh runs it):
//   wine_probe.exe window           a full-screen top-most popup that paints a white square with
//                                   GDI on its first paint, ending on a key or a click: the start
//                                   of a process and its first picture, and nothing else;
//   wine_probe.exe ddraw            the same picture through DirectDraw as the program sets it up
//                                   (IDirectDraw2, the primary with a clipper, an offscreen surface
//                                   of the screen's size, one Blt on the first paint);
//   wine_probe.exe costs FILE       after the DirectDraw set-up: the median time of each call the
//                                   program's step makes, written to FILE (microseconds), then ends.
#include <windows.h>

#include <ddraw.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Read once in wWinMain from the system metrics before anything else; every surface, rectangle and
// fill below is sized from these two values.
int g_width = 0, g_height = 0;
// Set only after SetUpDirectDraw succeeds, and WM_PAINT chooses the Blt path on it, so the
// DirectDraw globals are never touched while it is false.
bool g_directDraw = false;
IDirectDraw2* g_dd = nullptr;
IDirectDrawSurface* g_primary = nullptr;
IDirectDrawSurface* g_offscreen = nullptr;

// Steps run in a fixed order: the version-1 object, the query up to IDirectDraw2, the cooperative
// level, the primary, an offscreen surface of the screen's size, a clipper bound to the window,
// then the picture drawn into the offscreen surface. The first failing step returns false, and the
// caller then exits.
bool SetUpDirectDraw(HWND window) {
    IDirectDraw* dd1 = nullptr;
    if (DirectDrawCreate(nullptr, &dd1, nullptr) != DD_OK) return false;
    const bool v2 = dd1->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&g_dd)) == S_OK;
    // Only the IDirectDraw2 pointer is kept, so the version-1 interface is released as soon as the
    // query has run.
    dd1->Release();
    // DDSCL_NORMAL keeps windowed mode: the primary stands for the whole desktop, and the clipper
    // set below keeps each Blt inside the window.
    if (!v2 || g_dd->SetCooperativeLevel(window, DDSCL_NORMAL) != DD_OK) return false;
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    if (g_dd->CreateSurface(&d, &g_primary, nullptr) != DD_OK) return false;
    d = DDSURFACEDESC{};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.dwWidth = static_cast<DWORD>(g_width);
    d.dwHeight = static_cast<DWORD>(g_height);
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    if (g_dd->CreateSurface(&d, &g_offscreen, nullptr) != DD_OK) return false;
    IDirectDrawClipper* clipper = nullptr;
    if (g_dd->CreateClipper(0, &clipper, nullptr) != DD_OK) return false;
    clipper->SetHWnd(0, window);
    g_primary->SetClipper(clipper);
    // SetClipper gives the primary its own reference, so the local one can go.
    clipper->Release();
    // A white square in the middle of a black picture.
    DDSURFACEDESC l{};
    l.dwSize = sizeof l;
    if (g_offscreen->Lock(nullptr, &l, DDLOCK_WAIT, nullptr) != DD_OK) return false;
    // The byte width follows the surface's pixel format, which matches the display depth; 32 bits
    // gives 4.
    const int bytes = static_cast<int>(l.ddpfPixelFormat.dwRGBBitCount / 8);
    for (int y = 0; y < g_height; ++y) {
        // Rows advance by lPitch, not by width times bytes, because the surface may pad each row.
        auto* row = static_cast<std::uint8_t*>(l.lpSurface) + static_cast<std::ptrdiff_t>(y) * l.lPitch;
        // This is the middle third of the rows; at 1080 rows it is rows 360 to 719.
        const bool band = y >= g_height / 3 && y < 2 * g_height / 3;
        std::memset(row, 0, static_cast<std::size_t>(g_width * bytes));
        // The white run starts g_width / 3 pixels in and is g_width / 3 pixels long; at 1920 wide
        // and 4 bytes that is 2560 bytes starting 2560 bytes into the row.
        if (band) std::memset(row + g_width / 3 * bytes, 0xFF, static_cast<std::size_t>(g_width / 3 * bytes));
    }
    g_offscreen->Unlock(nullptr);
    return true;
}

LRESULT CALLBACK Procedure(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    switch (m) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(w, &ps);
            if (g_directDraw) {
                RECT all{0, 0, g_width, g_height};
                // The window covers the screen from 0,0, so the same rectangle serves as source
                // and destination.
                g_primary->Blt(&all, g_offscreen, &all, DDBLT_WAIT, nullptr);
            } else {
                // This is the same square the DirectDraw picture holds, so both modes show one
                // image.
                RECT square{g_width / 3, g_height / 3, 2 * g_width / 3, 2 * g_height / 3};
                FillRect(dc, &square, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            }
            EndPaint(w, &ps);
            return 0;
        }
        case WM_KEYDOWN:
        // Destroying the window leads to WM_DESTROY, whose PostQuitMessage makes GetMessageW
        // return 0 and ends the loop in wWinMain.
        case WM_LBUTTONDOWN: DestroyWindow(w); return 0;
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: return DefWindowProcW(w, m, wp, lp);
    }
}

// The median of `runs` timings of `step`, in microseconds.
double MedianMicroseconds(int runs, const std::function<void()>& step) {
    LARGE_INTEGER f, a, b;
    QueryPerformanceFrequency(&f);
    std::vector<double> us;
    for (int i = 0; i < runs; ++i) {
        QueryPerformanceCounter(&a);
        step();
        QueryPerformanceCounter(&b);
        // Counter ticks become microseconds by multiplying by 1e6 and dividing by the frequency;
        // 10,000 ticks at 10 MHz gives 1000 us.
        us.push_back(static_cast<double>(b.QuadPart - a.QuadPart) * 1e6 / static_cast<double>(f.QuadPart));
    }
    std::sort(us.begin(), us.end());
    // For an even count this takes the upper of the two middle values: index 100 of 200 samples,
    // or 25 of 50.
    return us[us.size() / 2];
}

void MeasureCosts(HWND window, const std::wstring& file) {
    RECT all{0, 0, g_width, g_height};
    RECT area{g_width / 2 - 200, g_height / 2 - 150, g_width / 2 + 200, g_height / 2 + 150};  // 400 x 300
    DDSURFACEDESC l{};
    l.dwSize = sizeof l;
    // The lock only reads the pixel format, giving the same byte width the set-up used.
    g_offscreen->Lock(nullptr, &l, DDLOCK_WAIT, nullptr);
    const int bytes = static_cast<int>(l.ddpfPixelFormat.dwRGBBitCount / 8);
    g_offscreen->Unlock(nullptr);
    // The plain buffers have the screen's size, so the memory copy uses the same offsets and pitch
    // as the surfaces.
    std::vector<std::uint8_t> memory(static_cast<std::size_t>(g_width) * g_height * bytes);
    std::vector<std::uint8_t> picture(memory.size(), 0x40);
    const int rowBytes = 400 * bytes, pitch = g_width * bytes;
    // This is the byte offset of the area's top-left corner; at 1920 x 1080 and 4 bytes the area
    // starts at row 390, column 760, so 390 * 7680 + 760 * 4 = 2,998,240.
    const std::size_t first = static_cast<std::size_t>(area.top) * pitch + static_cast<std::size_t>(area.left) * bytes;

    struct Row {
        const char* what;
        double us;
    };
    std::vector<Row> rows;
    const int runs = 200;
    rows.push_back({"Lock and Unlock of the whole offscreen surface", MedianMicroseconds(runs, [&] {
                        DDSURFACEDESC d{};
                        d.dwSize = sizeof d;
                        // Unlike the set-up, this lock passes no DDLOCK_WAIT.
                        g_offscreen->Lock(nullptr, &d, 0, nullptr);
                        g_offscreen->Unlock(nullptr);
                    })});
    rows.push_back({"Blt of the 400 x 300 area to the primary, after a Lock of the offscreen surface",
                    MedianMicroseconds(runs, [&] {
                        DDSURFACEDESC d{};
                        d.dwSize = sizeof d;
                        // The lock before the Blt is there to compare with the next row, which
                        // blits the same area from an untouched source.
                        g_offscreen->Lock(nullptr, &d, 0, nullptr);
                        g_offscreen->Unlock(nullptr);
                        g_primary->Blt(&area, g_offscreen, &area, DDBLT_WAIT, nullptr);
                    })});
    rows.push_back({"Blt of the 400 x 300 area to the primary, source unchanged", MedianMicroseconds(runs, [&] {
                        g_primary->Blt(&area, g_offscreen, &area, DDBLT_WAIT, nullptr);
                    })});
    // Whole-surface rows take runs / 4, so 50 samples each.
    rows.push_back({"Blt of the whole surface to the primary", MedianMicroseconds(runs / 4, [&] {
                        g_primary->Blt(&all, g_offscreen, &all, DDBLT_WAIT, nullptr);
                    })});
    // The same areas from a DIB section to the window with GDI, as the backend shows its own bitmap.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = g_width;
    // A negative height makes the DIB top-down, so row 0 is the top row, as in the surfaces.
    info.bmiHeader.biHeight = -g_height;
    info.bmiHeader.biPlanes = 1;
    // The DIB is 32 bits whatever the screen depth is.
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC screen = GetDC(window);
    HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memoryDc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memoryDc, dib);
    rows.push_back({"BitBlt of the 400 x 300 area from a DIB section to the window", MedianMicroseconds(runs, [&] {
                        BitBlt(screen, area.left, area.top, 400, 300, memoryDc, area.left, area.top, SRCCOPY);
                        // GdiFlush forces the batched BitBlt to run inside the timed step rather
                        // than after it.
                        GdiFlush();
                    })});
    rows.push_back({"BitBlt of the whole DIB section to the window", MedianMicroseconds(runs / 4, [&] {
                        BitBlt(screen, 0, 0, g_width, g_height, memoryDc, 0, 0, SRCCOPY);
                        GdiFlush();
                    })});
    // The old bitmap goes back into the DC before the DC and the DIB are deleted.
    SelectObject(memoryDc, old);
    DeleteDC(memoryDc);
    DeleteObject(dib);
    ReleaseDC(window, screen);
    rows.push_back({"copy of the 400 x 300 area in plain memory (a compose without keys)",
                    MedianMicroseconds(runs, [&] {
                        for (int y = 0; y < 300; ++y)
                            std::memcpy(memory.data() + first + static_cast<std::size_t>(y) * pitch,
                                        picture.data() + first + static_cast<std::size_t>(y) * pitch,
                                        static_cast<std::size_t>(rowBytes));
                    })});
    FILE* out = _wfopen(file.c_str(), L"w");
    // An unopenable file ends the run with nothing written.
    if (!out) return;
    // The output is a Markdown table whose heading gives the screen size and the depth, bytes
    // times 8.
    std::fprintf(out, "| call (%d x %d, %d bits) | median |\n|---|---:|\n", g_width, g_height, bytes * 8);
    for (const Row& r : rows) std::fprintf(out, "| %s | %.0f us |\n", r.what, r.us);
    std::fclose(out);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    // With no argument the mode is "window"; any other word takes the DirectDraw set-up, and only
    // "costs" measures.
    const std::wstring what = argc > 1 ? argv[1] : L"window";
    g_width = GetSystemMetrics(SM_CXSCREEN);
    g_height = GetSystemMetrics(SM_CYSCREEN);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Procedure;
    wc.hInstance = instance;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = L"WineProbe";
    RegisterClassExW(&wc);
    // The window is a top-most popup covering the whole screen, painted black by the class brush
    // before each first paint.
    HWND window = CreateWindowExW(WS_EX_TOPMOST, L"WineProbe", L"", WS_POPUP | WS_VISIBLE, 0, 0, g_width, g_height,
                                  nullptr, nullptr, instance, nullptr);
    if (!window) return 1;
    if (what != L"window") {
        if (!SetUpDirectDraw(window)) return 1;
        g_directDraw = true;
    }
    if (what == L"costs") {
        // UpdateWindow sends the first WM_PAINT at once, so the picture is shown before any
        // timing; costs mode never enters the message loop.
        UpdateWindow(window);
        MeasureCosts(window, argc > 2 ? argv[2] : L"costs.txt");
        return 0;
    }
    MSG m;
    // GetMessageW returns 0 on WM_QUIT and -1 on error; the loop stops on both.
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    return 0;
}
