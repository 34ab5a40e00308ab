// The engine's only contact with the screen: a DirectDraw device with a primary surface (the
// screen, clipped to the owner window) and one offscreen surface into which pictures are composed.
#pragma once
#include <cstdint>

#include "platform/core/ddraw.h"
#include "platform/core/types.h"

namespace lumi {

class CWnd;
struct KeyRunsWindow;

// The 16-bit layout of a surface, per channel in blue, green, red order (byte 3 of each group spare).
struct RGBLAYOUT {
    std::uint8_t rgbMask[4];   // channel mask shifted down to bit 0, low 8 bits
    std::uint8_t rgbLoss[4];   // right shift reducing an 8-bit component to the channel (3 for 5 bits, else 2)
    std::uint8_t rgbShift[4];  // left shift putting a channel value in place
};
static_assert(sizeof(RGBLAYOUT) == 12);

class CSurface {
public:
    CSurface();
    virtual ~CSurface();
    CSurface(const CSurface&) = delete;
    CSurface& operator=(const CSurface&) = delete;

    HRESULT Create(IDirectDraw2* dd, DDSURFACEDESC* desc);
    HRESULT SetClipper(IDirectDrawClipper* clipper);
    BOOL GetPixelFormat(RGBLAYOUT* out);
    // Copies rows into the locked surface. src is the top row's first pixel; further rows lie
    // srcPitch bytes lower in memory. With a key, pixels equal to it are skipped (or, with
    // copyWhereEqual, only they are drawn). FALSE when the lock fails.
    // runs: where the key lies in the picture the rows come from, found once; rows it covers
    // are copied run by run, with the same pixels as the compare.
    BOOL CopyBits(const std::uint8_t* src, int width, int height, int srcPitch, int x, int y,
                  const std::uint8_t* key, int depth, BOOL copyWhereEqual, const KeyRunsWindow* runs = nullptr);
    // Fills the rectangle at (x, y) (clipped to the surface) with the pixel at `pixel`. With
    // `changingOnly`, rows whose part already holds it are left unwritten (they cost a read).
    BOOL FillBits(const std::uint8_t* pixel, int x, int y, int width, int height, int depth, bool changingOnly = false);
    BOOL Restore();
    BOOL IsLost();
    // Blits from src, restoring both surfaces when they were lost; a bounded number of attempts.
    BOOL BltFrom(RECT* dest, CSurface* src, RECT* srcRect, DWORD flags, DDBLTFX* fx);

    IDirectDrawSurface* m_pSurface = nullptr;
    DDSURFACEDESC m_ddsd{};
};

// Blt attempts of one CSurface::BltFrom before it gives up.
constexpr int kMaxBltAttempts = 8;

// What asks for an offscreen surface of width x height in the screen's format.
DDSURFACEDESC OffscreenPlainDesc(int width, int height);

class CDDrawDevice {
public:
    CDDrawDevice();
    virtual ~CDDrawDevice();
    CDDrawDevice(const CDDrawDevice&) = delete;
    CDDrawDevice& operator=(const CDDrawDevice&) = delete;

    BOOL Create(CWnd* owner, int width, int height);
    void Release();
    // Without an area the whole surface goes to the owner's client point origin (null: (0, 0)).
    // With an area, that area goes to the same screen coordinates and owner and origin are not
    // used (callers pass null).
    void Present(CWnd* owner, const RECT* area, const POINT* origin);
    // Whether the screen's or the offscreen surface's memory is lost: what either showed is gone
    // until it is drawn again.
    BOOL SurfacesLost();

    IDirectDraw* m_pDD = nullptr;
    IDirectDraw2* m_pDD2 = nullptr;
    IDirectDrawClipper* m_pClipper = nullptr;
    CSurface* m_pPrimary = nullptr;
    CSurface* m_pOffscreen = nullptr;
    DWORD m_dwCoopLevel = DDSCL_NORMAL;
    CWnd* m_pOwner = nullptr;
    int m_cxSurface = 0;
    int m_cySurface = 0;
    int m_nBitsPixel = 8;
};

}  // namespace lumi
