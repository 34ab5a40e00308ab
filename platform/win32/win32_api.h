// The Win32 calls the backend makes, behind a boundary that keeps <windows.h> out of every file
// that also sees the program's own Win32-shaped names (its macros TRUE, MB_OK, WS_POPUP, ... and
// its renames MessageBox -> MessageBoxW would otherwise collide with them). Only the files of this
// folder that implement these functions include <windows.h>; handles cross as numbers, text as
// UTF-8 (converted to UTF-16 at the call), message numbers are the system's own.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lumi::win32 {

using Handle = std::uintptr_t;  // an HWND's value

struct Box {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The primary screen: its size and the layout of its pixels.
struct ScreenMode {
    int width = 0;
    int height = 0;
    int bits = 0;  // 8, 16, 24 or 32
    std::uint32_t redMask = 0, greenMask = 0, blueMask = 0;
};
ScreenMode PrimaryScreen();

// The other monitors' rectangles in screen coordinates (empty with one monitor).
std::vector<Box> SecondaryMonitors();

// --- windows
// Every message a window of ours receives passes here first. Returning true means it was handled
// and `result` is its answer; false lets default processing have it.
using MessageSink = std::function<bool(Handle window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                                       std::intptr_t& result)>;
void SetMessageSink(MessageSink sink);

enum class Brush { None, White, Black };
// The full-screen top-most popup at (x, y) of that size; 0 when it cannot be made.
Handle CreateScreenWindow(Box rect, Brush brush);
// A visible child of someone else's window, filling `rect` of its client area.
Handle CreateChildWindow(Handle parent, Box rect);
void DestroyWindow(Handle window);
bool IsWindow(Handle window);
Box ClientRect(Handle window);  // left and top are 0
Box WindowRect(Handle window);  // screen coordinates
void Invalidate(Handle window);
void Validate(Handle window);  // the whole window counts as painted
void PostClose(Handle window);

// A device-independent bitmap for GDI to draw: the picture's header, colour table and rows, and
// where it goes, clipped to `clip` (window coordinates).
struct DibDraw {
    bool stretch = false;  // StretchDIBits; else SetDIBitsToDevice
    int x = 0, y = 0, width = 0, height = 0;
    int xSrc = 0, ySrc = 0, srcWidth = 0, srcHeight = 0;
    unsigned startScan = 0, scanLines = 0;
    const void* bits = nullptr;
    const void* info = nullptr;
    Box clip;
};

// The screen window's picture: a DIB section of the screen's format. What the program paints
// with GDI goes to the window and to the picture alike, so a repaint copies the same back.
class ScreenBitmap {
public:
    ScreenBitmap(int width, int height, const ScreenMode& mode);
    ~ScreenBitmap();
    ScreenBitmap(const ScreenBitmap&) = delete;
    ScreenBitmap& operator=(const ScreenBitmap&) = delete;
    bool Ok() const { return m_pixels != nullptr; }
    std::uint8_t* Bits() const { return m_pixels; }
    int Pitch() const { return m_pitch; }
    // The colours of an 8-bit bitmap's indexes: 256 entries of blue, green, red, 0.
    void GetColours(std::uint8_t* bgrx) const;
    void SetColours(const std::uint8_t* bgrx);
    // Copies an area of the bitmap to the same place in the window.
    void Show(Handle window, Box area);
    // The same inside a paint request of the window (validates it).
    void Paint(Handle window);
    // GDI paints the bitmap on the window (through the realised palette) and on the picture;
    // returns the scan lines drawn on the window.
    int PaintDib(Handle window, const DibDraw& draw);
    // An area filled with the stock brush, on the window and on the picture.
    void FillWithBrush(Handle window, Box area, Brush brush);
    // Selects and realises a palette of these colours (red, green, blue each) in the window;
    // on an 8-bit screen the picture's colours become the system palette's. Entries changed.
    unsigned RealizePalette(Handle window, const std::uint8_t* rgb, int count, bool background);

private:
    void* m_dc = nullptr;
    void* m_bitmap = nullptr;
    void* m_old = nullptr;
    void* m_palette = nullptr;  // the palette realised last, selected into the window for drawing
    bool m_paletteBackground = false;
    int m_bits = 0;
    std::uint8_t* m_pixels = nullptr;
    int m_width = 0, m_height = 0, m_pitch = 0;
};

// --- the message loop and timers
// A hidden window that only receives messages (the program's timers go off there); 0 on failure.
Handle CreateMessageWindow();
// The system's timer `id` of that window, going off every `periodMs`; false when none is left.
bool StartTimer(Handle window, std::uintptr_t id, unsigned periodMs);
void StopTimer(Handle window, std::uintptr_t id);
// Posts a message that does nothing: a wait for messages returns.
void PostNothing(Handle window);
// Sleeps until a message arrives, then translates and dispatches it. False when it was the
// quit message; `quitCode` is then its code.
bool DispatchNext(int& quitCode);
std::int64_t TickMs();

// --- input and the user
void ShowPointer(bool show);
void GetPointer(std::int32_t& x, std::int32_t& y);
void SetPointer(std::int32_t x, std::int32_t y);
int ShowMessageBox(Handle owner, const std::string& text, const std::string& caption, unsigned type);

// --- process
std::string ProgramFolder();  // UTF-8, with its trailing backslash
std::string CommandLine();    // UTF-8
[[noreturn]] void EndProcess(int code);

}  // namespace lumi::win32
