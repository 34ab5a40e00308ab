/*
 * Wraps the Windows calls the rest of the program uses behind plain handles and boxes: windows and
 * their classes, screen and monitor geometry, a screen-sized bitmap, the message loop, timers, the
 * pointer and process details. Every window class sends its messages through one window procedure
 * to the single sink set by SetMessageSink, which may claim a message and give its result;
 * unclaimed messages get the default handling. ScreenBitmap keeps a memory copy of what its window
 * shows: drawing goes into the bitmap and onto the window, so Paint can redraw from the copy, and
 * the last palette realised is kept for later drawing.
 */
#include "platform/win32/win32_api.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/win32/resource_ids.h"
#include "platform/win32/text_conversion.h"

namespace lumi::win32 {
namespace {

// Empty until SetMessageSink is called; until then every message gets the default handling.
MessageSink s_sink;

LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    std::intptr_t result = 0;
    // A sink returning true has handled the message, and result is what the window procedure
    // returns for it.
    if (s_sink && s_sink(reinterpret_cast<Handle>(hwnd), message, w, l, result)) return result;
    return DefWindowProcW(hwnd, message, w, l);
}

HWND ToHwnd(Handle h) { return reinterpret_cast<HWND>(h); }

// One class per background; the invisible cursor on all of them.
const wchar_t* ClassFor(Brush brush) {
    // Registration runs on the first call only; later calls just pick a name.
    static bool registered = false;
    static const wchar_t* const names[] = {L"LumidreaSaverNone", L"LumidreaSaverWhite", L"LumidreaSaverBlack",
                                           L"LumidreaPreview"};
    if (!registered) {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        const HCURSOR cursor = LoadCursorW(instance, MAKEINTRESOURCEW(IDC_INVISIBLE));
        const HBRUSH brushes[] = {nullptr, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)),
                                  static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))};
        // Classes 0 to 2 pair with the brushes array, the first with no background brush so
        // nothing erases the window; class 3 is the preview class, also without background and
        // without double-click messages or saved bits.
        for (int i = 0; i < 4; ++i) {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.style = i < 3 ? (CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS) : (CS_HREDRAW | CS_VREDRAW);
            wc.lpfnWndProc = WindowProcedure;
            wc.hInstance = instance;
            wc.hCursor = cursor;
            wc.hbrBackground = i < 3 ? brushes[i] : nullptr;
            wc.lpszClassName = names[i];
            RegisterClassExW(&wc);
        }
        registered = true;
    }
    // Brush::None, and any value not listed, gives the class without background.
    switch (brush) {
        case Brush::White: return names[1];
        case Brush::Black: return names[2];
        case Brush::None: break;
    }
    return names[0];
}

const wchar_t* PreviewClass() {
    // Makes sure all four classes are registered before the preview name is used.
    ClassFor(Brush::None);
    return L"LumidreaPreview";
}

}  // namespace

void SetMessageSink(MessageSink sink) { s_sink = std::move(sink); }

ScreenMode PrimaryScreen() {
    ScreenMode m;
    m.width = GetSystemMetrics(SM_CXSCREEN);
    m.height = GetSystemMetrics(SM_CYSCREEN);
    HDC dc = GetDC(nullptr);
    // Bits per plane times planes: 8 bits on 1 plane gives 8.
    m.bits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    if (m.bits == 16) {
        // 5-6-5 or 5-5-5: ask the screen's own bitmap for its masks.
        HBITMAP probe = CreateCompatibleBitmap(dc, 1, 1);
        struct {
            BITMAPINFOHEADER h;
            DWORD masks[3];
        } info{};
        info.h.biSize = sizeof info.h;
        // The first call, with biBitCount zero, fills the header from the bitmap; the second, with
        // that header, fills the three masks after it.
        GetDIBits(dc, probe, 0, 1, nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
        GetDIBits(dc, probe, 0, 1, nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
        DeleteObject(probe);
        // A green mask of 0x03E0 means 5-5-5; anything else, including no masks at all, is taken
        // as 5-6-5.
        if (info.h.biCompression == BI_BITFIELDS && info.masks[1] == 0x03E0) {
            m.redMask = 0x7C00, m.greenMask = 0x03E0, m.blueMask = 0x001F;
        } else {
            m.redMask = 0xF800, m.greenMask = 0x07E0, m.blueMask = 0x001F;
        }
    } else if (m.bits >= 24) {
        // 24 and 32 bits are taken as 8 bits per channel, red highest.
        m.redMask = 0xFF0000, m.greenMask = 0x00FF00, m.blueMask = 0x0000FF;
    }
    ReleaseDC(nullptr, dc);
    return m;
}

std::vector<Box> SecondaryMonitors() {
    std::vector<Box> out;
    // The LPARAM carries the address of out into the capture-less lambda, which converts to the
    // plain callback the system wants.
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
            MONITORINFO info{};
            info.cbSize = sizeof info;
            // The primary monitor is left out; the rest come in virtual-screen coordinates, which
            // may be negative.
            if (GetMonitorInfoW(monitor, &info) && !(info.dwFlags & MONITORINFOF_PRIMARY)) {
                const RECT& r = info.rcMonitor;
                reinterpret_cast<std::vector<Box>*>(data)->push_back(Box{r.left, r.top, r.right, r.bottom});
            }
            // TRUE keeps the enumeration going over every monitor.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&out));
    return out;
}

Handle CreateScreenWindow(Box r, Brush brush) {
    // A visible top-most popup covering the box exactly, its width and height taken from the box's
    // edges.
    HWND hwnd = CreateWindowExW(WS_EX_TOPMOST, ClassFor(brush), L"", WS_POPUP | WS_VISIBLE, r.left, r.top,
                                r.right - r.left, r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr),
                                nullptr);
    // Brought to the foreground so it receives keyboard input.
    if (hwnd) SetForegroundWindow(hwnd);
    return reinterpret_cast<Handle>(hwnd);
}

Handle CreateChildWindow(Handle parent, Box r) {
    HWND hwnd = CreateWindowExW(0, PreviewClass(), L"", WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left,
                                r.bottom - r.top, ToHwnd(parent), nullptr, GetModuleHandleW(nullptr), nullptr);
    return reinterpret_cast<Handle>(hwnd);
}

void DestroyWindow(Handle window) {
    // A handle already destroyed, or 0, is passed over.
    if (::IsWindow(ToHwnd(window))) ::DestroyWindow(ToHwnd(window));
}

// 0 gives false without asking the system.
bool IsWindow(Handle window) { return window != 0 && ::IsWindow(ToHwnd(window)); }

Box ClientRect(Handle window) {
    RECT r{};
    ::GetClientRect(ToHwnd(window), &r);
    return Box{r.left, r.top, r.right, r.bottom};
}

Box WindowRect(Handle window) {
    RECT r{};
    ::GetClientRect(ToHwnd(window), &r);
    // Maps the client rectangle's two corners to the screen, so this is the client area in screen
    // coordinates, not the frame.
    MapWindowPoints(ToHwnd(window), nullptr, reinterpret_cast<POINT*>(&r), 2);
    return Box{r.left, r.top, r.right, r.bottom};
}

// FALSE marks the update region without erasing the background first.
void Invalidate(Handle window) { InvalidateRect(ToHwnd(window), nullptr, FALSE); }

void Validate(Handle window) { ValidateRect(ToHwnd(window), nullptr); }

// Posted, not sent, so the close is handled later by the message loop.
void PostClose(Handle window) { PostMessageW(ToHwnd(window), WM_CLOSE, 0, 0); }

// ---------------------------------------------------------------- the screen bitmap

ScreenBitmap::ScreenBitmap(int width, int height, const ScreenMode& mode) : m_width(width), m_height(height) {
    // The header with what follows it: the channel masks at 16 bits, the colour table at 8.
    struct {
        BITMAPINFOHEADER h;
        union {
            DWORD masks[3];
            RGBQUAD colours[256];
        };
    } info{};
    info.h.biSize = sizeof info.h;
    info.h.biWidth = width;
    info.h.biHeight = -height;  // top row first, as the program's pixel rows are
    info.h.biPlanes = 1;
    info.h.biBitCount = static_cast<WORD>(mode.bits);
    // Only 16 bits uses the masks as bit fields; 8 bits takes the colour table below.
    info.h.biCompression = mode.bits == 16 ? BI_BITFIELDS : BI_RGB;
    HDC screen = GetDC(nullptr);
    if (mode.bits == 8) {
        // The system palette's colours, so the desktop's indexes keep their meaning in the copy.
        PALETTEENTRY system[256]{};
        // The system palette is read into the colour table, which holds 256 entries.
        GetSystemPaletteEntries(screen, 0, 256, system);
        for (int i = 0; i < 256; ++i) info.colours[i] = RGBQUAD{system[i].peBlue, system[i].peGreen, system[i].peRed, 0};
    } else {
        info.masks[0] = mode.redMask;
        info.masks[1] = mode.greenMask;
        info.masks[2] = mode.blueMask;
    }
    void* bits = nullptr;
    // On failure the members keep their initial values, m_dc among them, and every method below
    // checks m_dc before touching the bitmap.
    HBITMAP bitmap = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) {
        HDC dc = CreateCompatibleDC(screen);
        // The previous object is kept so the destructor can select it back before deleting the
        // device context.
        m_old = SelectObject(dc, bitmap);
        // The desktop as it is now: the first picture of a window without background.
        BitBlt(dc, 0, 0, width, height, screen, 0, 0, SRCCOPY);
        // GDI finishes the copy before the program reads m_pixels directly.
        GdiFlush();
        m_dc = dc;
        m_bitmap = bitmap;
        m_pixels = static_cast<std::uint8_t*>(bits);
        m_bits = mode.bits;
        // Rows are padded to a multiple of four bytes: 641 pixels at 24 bits are 1923 bytes,
        // rounded up to 1924.
        m_pitch = ((width * mode.bits + 31) / 32) * 4;
    } else if (bitmap) {
        DeleteObject(bitmap);
    }
    ReleaseDC(nullptr, screen);
}

ScreenBitmap::~ScreenBitmap() {
    if (m_dc) {
        // The bitmap is selected back out first, so it is in no device context when deleted.
        SelectObject(static_cast<HDC>(m_dc), static_cast<HGDIOBJ>(m_old));
        DeleteDC(static_cast<HDC>(m_dc));
    }
    if (m_bitmap) DeleteObject(static_cast<HBITMAP>(m_bitmap));
    if (m_palette) DeleteObject(static_cast<HPALETTE>(m_palette));
}

void ScreenBitmap::GetColours(std::uint8_t* bgrx) const {
    // bgrx must hold 256 entries of four bytes each, blue, green, red and one unused, as RGBQUAD
    // lays them out; only an 8-bit bitmap has such a table.
    if (m_dc) GetDIBColorTable(static_cast<HDC>(m_dc), 0, 256, reinterpret_cast<RGBQUAD*>(bgrx));
}

void ScreenBitmap::SetColours(const std::uint8_t* bgrx) {
    if (m_dc) SetDIBColorTable(static_cast<HDC>(m_dc), 0, 256, reinterpret_cast<const RGBQUAD*>(bgrx));
}

namespace {
// The window's device context with the realised palette selected (as a background palette, so
// drawing does not take the foreground's colours); restored on release.
class WindowDc {
public:
    WindowDc(Handle window, void* palette, bool background, bool paint = false)
        : m_window(ToHwnd(window)), m_paint(paint) {
        // With paint set, BeginPaint validates the update region and PaintArea gives the part to
        // redraw; otherwise PaintArea stays empty.
        m_dc = paint ? BeginPaint(m_window, &m_ps) : GetDC(m_window);
        // Saved before the palette is selected, so the destructor's RestoreDC puts back the
        // palette selected before.
        m_saved = SaveDC(m_dc);
        if (palette) {
            SelectPalette(m_dc, static_cast<HPALETTE>(palette), background);
            ::RealizePalette(m_dc);
        }
    }
    ~WindowDc() {
        RestoreDC(m_dc, m_saved);
        if (m_paint)
            EndPaint(m_window, &m_ps);
        else
            ReleaseDC(m_window, m_dc);
    }
    HDC Get() const { return m_dc; }
    const RECT& PaintArea() const { return m_ps.rcPaint; }

private:
    HWND m_window;
    bool m_paint;
    PAINTSTRUCT m_ps{};
    HDC m_dc = nullptr;
    int m_saved = 0;
};

int DrawDib(HDC dc, const DibDraw& d) {
    const int saved = SaveDC(dc);
    // Clipping is narrowed inside a saved state, so the caller's clip region comes back
    // afterwards.
    IntersectClipRect(dc, d.clip.left, d.clip.top, d.clip.right, d.clip.bottom);
    // When shrinking, COLORONCOLOR drops whole rows and columns instead of blending them.
    SetStretchBltMode(dc, COLORONCOLOR);
    const auto* info = static_cast<const BITMAPINFO*>(d.info);
    const int lines = d.stretch ? StretchDIBits(dc, d.x, d.y, d.width, d.height, d.xSrc, d.ySrc, d.srcWidth,
                                                d.srcHeight, d.bits, info, DIB_RGB_COLORS, SRCCOPY)
                                : SetDIBitsToDevice(dc, d.x, d.y, static_cast<DWORD>(d.width),
                                                    static_cast<DWORD>(d.height), d.xSrc, d.ySrc, d.startScan,
                                                    d.scanLines, d.bits, info, DIB_RGB_COLORS);
    RestoreDC(dc, saved);
    // The number of scan lines drawn, as the GDI call reported it.
    return lines;
}
}  // namespace

void ScreenBitmap::Show(Handle window, Box a) {
    if (!m_dc) return;
    WindowDc dc(window, m_palette, true);
    // Copies the box from the bitmap to the same place in the window.
    BitBlt(dc.Get(), a.left, a.top, a.right - a.left, a.bottom - a.top, static_cast<HDC>(m_dc), a.left, a.top,
           SRCCOPY);
}

void ScreenBitmap::Paint(Handle window) {
    // The paint context is made even without a bitmap, so EndPaint still validates the window and
    // the paint message is not repeated.
    WindowDc dc(window, m_palette, true, true);
    if (m_dc) {
        const RECT& a = dc.PaintArea();
        BitBlt(dc.Get(), a.left, a.top, a.right - a.left, a.bottom - a.top, static_cast<HDC>(m_dc), a.left, a.top,
               SRCCOPY);
    }
}

int ScreenBitmap::PaintDib(Handle window, const DibDraw& draw) {
    if (m_dc) {
        // The bitmap gets the drawing first, so a later Paint or Show repeats it.
        DrawDib(static_cast<HDC>(m_dc), draw);
        GdiFlush();
    }
    // Drawn with the background choice of the last RealizePalette, while Show, Paint and
    // FillWithBrush always use a background palette.
    WindowDc dc(window, m_palette, m_paletteBackground);
    return DrawDib(dc.Get(), draw);
}

void ScreenBitmap::FillWithBrush(Handle window, Box a, Brush brush) {
    // Without a brush nothing is drawn, neither in the bitmap nor in the window.
    if (brush == Brush::None) return;
    const RECT r{a.left, a.top, a.right, a.bottom};
    const auto stock = static_cast<HBRUSH>(GetStockObject(brush == Brush::White ? WHITE_BRUSH : BLACK_BRUSH));
    if (m_dc) {
        FillRect(static_cast<HDC>(m_dc), &r, stock);
        GdiFlush();
    }
    WindowDc dc(window, m_palette, true);
    FillRect(dc.Get(), &r, stock);
}

unsigned ScreenBitmap::RealizePalette(Handle window, const std::uint8_t* rgb, int count, bool background) {
    // One to 256 entries; rgb must hold three bytes per entry, so a count of 300 reads 768 bytes
    // and 0 reads 3.
    count = std::clamp(count, 1, 256);
    // LOGPALETTE already holds one entry, so this leaves one spare.
    std::vector<std::uint8_t> storage(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * static_cast<std::size_t>(count));
    auto* lp = reinterpret_cast<LOGPALETTE*>(storage.data());
    // 0x300 is the version a GDI logical palette carries.
    lp->palVersion = 0x300;
    lp->palNumEntries = static_cast<WORD>(count);
    for (int i = 0; i < count; ++i)
        lp->palPalEntry[i] = PALETTEENTRY{rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2], 0};
    HPALETTE palette = CreatePalette(lp);
    // If the palette cannot be made, the one in use stays.
    if (!palette) return 0;
    // The old palette is selected nowhere: every device context here gives it back on release.
    if (m_palette) DeleteObject(static_cast<HPALETTE>(m_palette));
    m_palette = palette;
    m_paletteBackground = background;
    HWND hwnd = ToHwnd(window);
    HDC dc = GetDC(hwnd);
    const int saved = SaveDC(dc);
    SelectPalette(dc, palette, background);
    // How many system palette entries changed; GDI_ERROR is returned as 0 below.
    const UINT changed = ::RealizePalette(dc);
    if (m_bits == 8 && m_dc) {
        // The picture's indexes mean the system palette's colours now.
        PALETTEENTRY system[256]{};
        if (GetSystemPaletteEntries(dc, 0, 256, system) == 256) {
            RGBQUAD table[256];
            for (int i = 0; i < 256; ++i) table[i] = RGBQUAD{system[i].peBlue, system[i].peGreen, system[i].peRed, 0};
            SetDIBColorTable(static_cast<HDC>(m_dc), 0, 256, table);
        }
    }
    RestoreDC(dc, saved);
    ReleaseDC(hwnd, dc);
    return changed == GDI_ERROR ? 0 : changed;
}

// ---------------------------------------------------------------- the message loop

Handle CreateMessageWindow() {
    // Registered once, on the first call; if that fails every call returns 0.
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = WindowProcedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"LumidreaMessages";
        return RegisterClassExW(&wc) != 0;
    }();
    if (!registered) return 0;
    // HWND_MESSAGE makes a message-only window: never shown, yet it gets posted messages and
    // timers.
    HWND hwnd = CreateWindowExW(0, L"LumidreaMessages", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    return reinterpret_cast<Handle>(hwnd);
}

bool StartTimer(Handle window, std::uintptr_t id, unsigned periodMs) {
    // With no callback the timer comes as WM_TIMER through the window's sink; an id already
    // running is reset to the new period.
    return ::SetTimer(ToHwnd(window), id, periodMs, nullptr) != 0;
}

void StopTimer(Handle window, std::uintptr_t id) { ::KillTimer(ToHwnd(window), id); }

// WM_NULL wakes a waiting GetMessageW without any effect of its own.
void PostNothing(Handle window) { PostMessageW(ToHwnd(window), WM_NULL, 0, 0); }

bool DispatchNext(int& quitCode) {
    MSG m;
    // Waits for the next message for any window of this thread.
    const BOOL got = GetMessageW(&m, nullptr, 0, 0);
    if (got == 0) {
        // The quit message's wParam holds the code given to PostQuitMessage.
        quitCode = static_cast<int>(m.wParam);
        return false;
    }
    if (got == -1) {
        // -1 is a GetMessageW error; the loop ends with code 0.
        quitCode = 0;
        return false;
    }
    // Turns key presses into character messages before dispatch.
    TranslateMessage(&m);
    DispatchMessageW(&m);
    return true;
}

// The 64-bit count does not wrap after 49.7 days as GetTickCount does.
std::int64_t TickMs() { return static_cast<std::int64_t>(GetTickCount64()); }

// ---------------------------------------------------------------- input and the user

void ShowPointer(bool show) {
    // ShowCursor counts: bring the count to just below or at zero.
    if (show) {
        // ShowCursor returns the new count, which other callers may have moved by any amount, so
        // one call is not enough; showing stops at zero, hiding at minus one.
        while (ShowCursor(TRUE) < 0) {
        }
    } else {
        while (ShowCursor(FALSE) >= 0) {
        }
    }
}

void GetPointer(std::int32_t& x, std::int32_t& y) {
    POINT p{};
    ::GetCursorPos(&p);
    x = p.x;
    y = p.y;
}

void SetPointer(std::int32_t x, std::int32_t y) { ::SetCursorPos(x, y); }

// Both strings go to the system as UTF-16.
int ShowMessageBox(Handle owner, const std::string& text, const std::string& caption, unsigned type) {
    // Above the top-most saver window, whoever owns the box.
    return MessageBoxW(ToHwnd(owner), Utf8ToUtf16(text).c_str(), Utf8ToUtf16(caption).c_str(),
                       type | MB_TOPMOST | MB_SETFOREGROUND);
}

// ---------------------------------------------------------------- process

std::string ProgramFolder() {
    // 32768 characters leave room for the longest path Windows allows.
    std::wstring path(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // n is the length copied, without the terminating null.
    path.resize(n);
    const std::size_t slash = path.find_last_of(L"\\/");
    // Keeps the trailing separator so a file name can be appended directly; no separator gives an
    // empty string.
    return Utf16ToUtf8(slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1));
}

// The whole line the process was started with, program name included.
std::string CommandLine() { return Utf16ToUtf8(GetCommandLineW()); }

// ExitProcess does not return.
void EndProcess(int code) { ::ExitProcess(static_cast<UINT>(code)); }

}  // namespace lumi::win32
