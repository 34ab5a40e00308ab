// Drawing through device contexts, done in software over pixel buffers: a window's device
// context draws on the screen inside the window, a memory device context into a bitmap.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/pixels.h"
#include "platform/core/types.h"
#include "platform/core/window_manager.h"

namespace lumi {

class CWnd;
class CDC;

using COLORREF = std::uint32_t;  // 0x00BBGGRR
constexpr COLORREF RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}

constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr int BITSPIXEL = 12;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int RASTERCAPS = 38;
constexpr int RC_PALETTE = 0x0100;
constexpr int SIZEPALETTE = 104;
constexpr int COLORONCOLOR = 3;
constexpr UINT DIB_RGB_COLORS = 0;

struct BITMAP {
    int bmType = 0;
    int bmWidth = 0;
    int bmHeight = 0;
    int bmWidthBytes = 0;
    std::uint16_t bmPlanes = 1;
    std::uint16_t bmBitsPixel = 0;
};

// A bitmap in the screen's format. Rows are padded to an even number of bytes, as a device
// bitmap's are.
class CBitmap {
public:
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    int GetBitmap(BITMAP* out) const;
    // Copies the rows, top row first, bmWidthBytes each; returns the bytes copied.
    DWORD GetBitmapBits(DWORD count, void* bits) const;
    BOOL DeleteObject();
    // Hands the rows over as they lie (top row first, bmWidthBytes each; a block to give back
    // with std::free) and leaves the bitmap deleted. Null when the bitmap has no rows of its own.
    std::uint8_t* TakeBits() { return m_pixels.ReleaseMemory(); }
    PixelBuffer& Pixels() { return m_pixels; }
    bool Exists() const { return !m_pixels.Empty(); }

private:
    PixelBuffer m_pixels;
};

class CBrush {
public:
    BOOL CreateSolidBrush(COLORREF colour);
    COLORREF Colour() const { return m_colour; }
    bool Exists() const { return m_exists; }

private:
    COLORREF m_colour = 0;
    bool m_exists = false;
};

struct LOGPALETTE {
    std::uint16_t palVersion = 0x300;
    std::vector<PaletteEntry> entries;  // palNumEntries is entries.size()
};

class CPalette {
public:
    BOOL CreatePalette(const LOGPALETTE& palette);
    BOOL DeleteObject();
    bool Exists() const { return m_exists; }
    const std::vector<PaletteEntry>& Entries() const { return m_entries; }

private:
    std::vector<PaletteEntry> m_entries;
    bool m_exists = false;
};

class CDC {
public:
    CDC() = default;
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // A memory context like `dc`; draws into the bitmap selected into it.
    BOOL CreateCompatibleDC(CDC* dc);
    CBitmap* SelectObject(CBitmap* bitmap);
    CBrush* SelectObject(CBrush* brush);
    CPalette* SelectPalette(CPalette* palette, BOOL forceBackground);
    // Puts the selected palette's colours into the screen's palette (8-bit screens); entries changed.
    UINT RealizePalette();
    int SetStretchBltMode(int mode);
    int GetDeviceCaps(int index) const;

    BOOL PatBlt(int x, int y, int width, int height, DWORD rop);
    BOOL BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD rop);
    void FillSolidRect(const RECT& r, COLORREF colour);

    // Device-independent bitmaps: `info` points at the header (40 or 12 bytes) with its colour
    // table behind it, `bits` at the rows. `infoBytes` and `bitsBytes` bound what may be read.
    // Return the scan lines drawn, 0 on failure.
    int SetDIBitsToDevice(int xDest, int yDest, int width, int height, int xSrc, int ySrc, UINT startScan,
                          UINT scanLines, const void* bits, std::size_t bitsBytes, const void* info,
                          std::size_t infoBytes, UINT usage);
    int StretchDIBits(int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                      int srcHeight, const void* bits, std::size_t bitsBytes, const void* info, std::size_t infoBytes,
                      UINT usage, DWORD rop);

    // Where drawing goes, in the target's own coordinates.
    PixelBuffer* Target() const;
    POINT Origin() const { return m_origin; }
    RECT Clip() const { return m_clip; }
    bool IsScreen() const { return m_screen; }
    // After drawing on the screen: lets the backend show the area (target coordinates).
    void Touched(const RECT& targetArea);

    // While one is open, what is drawn on the screen reaches the backend as one area, the bounds
    // of all of it, when the outermost closes: a picture drawn in parts is shown once, whole.
    class UpdateBatch {
    public:
        explicit UpdateBatch(CDC& dc);
        ~UpdateBatch();
        UpdateBatch(const UpdateBatch&) = delete;
        UpdateBatch& operator=(const UpdateBatch&) = delete;

    private:
        CDC& m_dc;
    };
    // The colour a pixel value gets when this context maps a colour.
    std::uint32_t MapColour(COLORREF colour) const;
    const CPalette* SelectedPalette() const { return m_palette; }

protected:
    void AttachToWindow(CWnd* wnd);
    bool m_screen = false;      // draws on the screen
    bool m_memory = false;      // a memory context
    CBitmap* m_bitmap = nullptr;
    CBrush* m_brush = nullptr;
    CPalette* m_palette = nullptr;
    bool m_paletteBackground = false;  // realised as a background palette
    POINT m_origin{};
    RECT m_clip{};
    int m_stretchMode = 1;
    PixelFormat m_format;
    int m_batches = 0;   // open UpdateBatch scopes
    RECT m_batched{};    // what they have drawn so far
};

// The client area of a window.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
};

// The paint bracket: validates the window on construction.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    PaintInfo m_ps;
};

}  // namespace lumi
