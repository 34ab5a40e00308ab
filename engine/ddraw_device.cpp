/*
 * Wraps DirectDraw for the engine. CSurface owns one IDirectDrawSurface and writes into it in two
 * ways: by locking its memory for raw or colour-keyed row copies and rectangle fills, or by
 * blitting from another CSurface. CDDrawDevice::Create builds everything and must run first. It
 * makes the DirectDraw object, queries IDirectDraw2, sets the cooperative level, creates the
 * primary surface and one offscreen surface of the requested size, and clips the primary to the
 * owner window through a clipper. Pictures are composed into m_pOffscreen, and Present blits all
 * or part of it to m_pPrimary. Release runs from the destructor and at the start of Create; it
 * frees the surfaces first, then the clipper and both DirectDraw interfaces.
 */
#include "engine/ddraw_device.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/key_runs.h"
#include "engine/pixel_copy.h"
#include "platform/core/backend.h"
#include "platform/core/gdi.h"
#include "platform/core/rect.h"
#include "platform/core/wnd.h"

namespace lumi {

// ---------------------------------------------------------------- CSurface

CSurface::CSurface() = default;

CSurface::~CSurface() {
    if (m_pSurface) {
        m_pSurface->Release();
        m_pSurface = nullptr;
    }
}

// Any surface already held is released first, so calling Create again replaces it. The desc is
// copied into m_ddsd, and that copy is what CreateSurface receives. On failure m_pSurface is left
// null, and every other method then returns FALSE or DDERR_GENERIC.
HRESULT CSurface::Create(IDirectDraw2* dd, DDSURFACEDESC* desc) {
    if (m_pSurface) {
        m_pSurface->Release();
        m_pSurface = nullptr;
    }
    if (!dd || !desc) return DDERR_INVALIDPARAMS;
    m_ddsd = *desc;
    const HRESULT hr = dd->CreateSurface(&m_ddsd, &m_pSurface, nullptr);
    if (hr != DD_OK) m_pSurface = nullptr;
    return hr;
}

HRESULT CSurface::SetClipper(IDirectDrawClipper* clipper) {
    if (!m_pSurface) return DDERR_GENERIC;
    return m_pSurface->SetClipper(clipper);
}

// Reads the channel masks in blue, green, red order and turns each into a right-aligned mask, a
// loss and a shift. For a 5-6-5 red mask 0xF800 the shift is 11, the mask 0x1F and the loss 3. For
// green 0x07E0 the shift is 5, the mask 0x3F and the loss 2.
BOOL CSurface::GetPixelFormat(RGBLAYOUT* out) {
    if (!m_pSurface || !out) return FALSE;
    DDSURFACEDESC desc{};
    desc.dwSize = kSurfaceDescSize;
    desc.dwFlags = DDSD_PIXELFORMAT;
    if (m_pSurface->GetSurfaceDesc(&desc) != DD_OK) return FALSE;
    const DWORD masks[3] = {desc.ddpfPixelFormat.dwBBitMask, desc.ddpfPixelFormat.dwGBitMask,
                            desc.ddpfPixelFormat.dwRBitMask};
    // A zero mask must fail before the loop below, because counting the trailing zeros of zero is
    // undefined.
    for (DWORD mask : masks)
        if (mask == 0) return FALSE;
    for (int c = 0; c < 3; ++c) {
        const DWORD shift = static_cast<DWORD>(__builtin_ctz(masks[c]));
        const DWORD m = masks[c] >> shift;
        out->rgbMask[c] = static_cast<std::uint8_t>(m & 0xFF);
        // Only a mask of exactly five bits gets loss 3; every other width gets 2.
        out->rgbLoss[c] = m == 0x1F ? 3 : 2;
        out->rgbShift[c] = static_cast<std::uint8_t>(shift);
    }
    return TRUE;
}

// Locks the whole surface and clips the rectangle at (x, y) to it. Without a key, rows are copied
// with memcpy. With a key, rows go through the key runs when they fit, otherwise row by row with
// the keyed compare. After a successful lock it always unlocks and returns TRUE.
BOOL CSurface::CopyBits(const std::uint8_t* src, int width, int height, int srcPitch, int x, int y,
                        const std::uint8_t* key, int depth, BOOL copyWhereEqual, const KeyRunsWindow* runs) {
    if (!m_pSurface) return FALSE;
    DDSURFACEDESC desc{};
    desc.dwSize = kSurfaceDescSize;
    if (m_pSurface->Lock(nullptr, &desc, DDLOCK_SURFACEMEMORYPTR, nullptr) != DD_OK) return FALSE;

    // Only 8, 16, 24 and 32 bits give a pixel size; any other depth leaves bpp 0, and nothing is
    // copied.
    int bpp = 0;
    switch (depth) {
        case 8: bpp = 1; break;
        case 16: bpp = 2; break;
        case 24: bpp = 3; break;
        case 32: bpp = 4; break;
        default: break;
    }
    // The callers clip; the copy still stays inside the locked surface whatever it is given.
    const int surfaceW = static_cast<int>(desc.dwWidth);
    const int surfaceH = static_cast<int>(desc.dwHeight);
    // Without src, a keyed copy reads everything from runs that hold their compare rows.
    const bool runsOnly = !src && key && runs && runs->runs && runs->runs->compareRowsHeld;
    if (bpp && (src || runsOnly) && desc.lpSurface && width > 0 && height > 0) {
        // Clipping example: x = -5 and width 20 on a 100-pixel surface give skipX 5 and w =
        // min(20, 105) - 5 = 15. The copy starts at surface column 0 and at source pixel 5.
        int skipX = x < 0 ? -x : 0;
        int skipY = y < 0 ? -y : 0;
        const int w = std::min(width, surfaceW - x) - skipX;
        const int h = std::min(height, surfaceH - y) - skipY;
        if (w > 0 && h > 0) {
            auto* surface = static_cast<std::uint8_t*>(desc.lpSurface);
            std::uint8_t* dst = surface + static_cast<std::ptrdiff_t>(y + skipY) * desc.lPitch +
                                static_cast<std::ptrdiff_t>(x + skipX) * bpp;
            // Source rows step downward in memory, so skipping skipY top rows moves the pointer
            // back by skipY pitches, and the loops step row by -srcPitch. row stays null in the
            // runs-only case.
            const std::uint8_t* row = src ? src - static_cast<std::ptrdiff_t>(skipY) * srcPitch +
                                                static_cast<std::ptrdiff_t>(skipX) * bpp
                                          : nullptr;
            if (!key) {
                const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(bpp);
                for (int k = 0; k < h; ++k, dst += desc.lPitch, row -= srcPitch) std::memcpy(dst, row, bytes);
            } else {
                const KeyedRowFn copyRow = KeyedRowFor(bpp);
                const bool where = copyWhereEqual != FALSE;
                // The runs are used only when they were built for this key at this pixel size and
                // cover every clipped column. The window's column and row move with the clip
                // amounts.
                const KeyRuns* kr = runs && runs->runs && runs->runs->Matches(key, bpp) ? runs->runs : nullptr;
                const int col = runs ? runs->col + skipX : 0;
                if (kr && col >= 0 && col + w <= kr->width) {
                    RunsRect rect;
                    rect.runs = kr;
                    rect.dst = dst;
                    rect.dstPitch = desc.lPitch;
                    rect.src = row;
                    rect.srcPitch = srcPitch;
                    rect.width = w;
                    rect.height = h;
                    rect.row = runs->row - skipY;
                    rect.col = col;
                    rect.bpp = bpp;
                    rect.key = key;
                    rect.whereEqual = where;
                    rect.compare = copyRow;
                    CopyRectByRuns(rect);
                } else if (row) {
                    for (int k = 0; k < h; ++k, dst += desc.lPitch, row -= srcPitch) copyRow(dst, row, w, key, where);
                }
            }
        }
    }
    m_pSurface->Unlock(nullptr);
    return TRUE;
}

// Clips the rectangle to the surface and fills it with the bpp bytes at pixel. Only 16, 24 and 32
// bits are filled; other depths, or an empty clip, still unlock and return TRUE.
BOOL CSurface::FillBits(const std::uint8_t* pixel, int x, int y, int width, int height, int depth, bool changingOnly) {
    if (!m_pSurface || !pixel) return FALSE;
    DDSURFACEDESC desc{};
    desc.dwSize = kSurfaceDescSize;
    if (m_pSurface->Lock(nullptr, &desc, DDLOCK_SURFACEMEMORYPTR, nullptr) != DD_OK) return FALSE;
    const int bpp = depth / 8;
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = std::min(x + width, static_cast<int>(desc.dwWidth));
    const int bottom = std::min(y + height, static_cast<int>(desc.dwHeight));
    if ((bpp == 2 || bpp == 3 || bpp == 4) && desc.lpSurface && left < right && top < bottom) {
        auto* surface = static_cast<std::uint8_t*>(desc.lpSurface);
        const auto bytes = static_cast<std::size_t>(right - left) * bpp;
        std::uint8_t* first = surface + static_cast<std::ptrdiff_t>(top) * desc.lPitch + static_cast<std::ptrdiff_t>(left) * bpp;
        if (changingOnly) {
            // The rows made in a row of their own, written only where they differ.
            std::vector<std::uint8_t> row(bytes);
            std::memcpy(row.data(), pixel, static_cast<std::size_t>(bpp));
            // Each step copies what is already written onto the next stretch, so source and
            // destination never overlap. With bpp 3 and 15 bytes the prefix grows to 3, 6 and 12,
            // then a last copy of 3 reaches 15.
            for (std::size_t done = bpp; done < bytes; done *= 2)
                std::memcpy(row.data() + done, row.data(), std::min(done, bytes - done));
            for (int k = top; k < bottom; ++k) {
                std::uint8_t* at = surface + static_cast<std::ptrdiff_t>(k) * desc.lPitch + static_cast<std::ptrdiff_t>(left) * bpp;
                // The compare reads the surface row first, so a row already holding the colour
                // costs no write.
                if (std::memcmp(at, row.data(), bytes) != 0) std::memcpy(at, row.data(), bytes);
            }
        } else {
            // The first row by doubling what is written; the others are copies of it, read from the cache.
            std::memcpy(first, pixel, static_cast<std::size_t>(bpp));
            for (std::size_t done = bpp; done < bytes; done *= 2)
                std::memcpy(first + done, first, std::min(done, bytes - done));
            for (int k = top + 1; k < bottom; ++k)
                std::memcpy(surface + static_cast<std::ptrdiff_t>(k) * desc.lPitch + static_cast<std::ptrdiff_t>(left) * bpp,
                            first, bytes);
        }
    }
    m_pSurface->Unlock(nullptr);
    return TRUE;
}

BOOL CSurface::Restore() {
    if (!m_pSurface) return FALSE;
    return m_pSurface->Restore() == DD_OK ? TRUE : FALSE;
}

// TRUE only for DDERR_SURFACELOST; any other result, or no surface, reads as not lost.
BOOL CSurface::IsLost() {
    return m_pSurface && m_pSurface->IsLost() == DDERR_SURFACELOST ? TRUE : FALSE;
}

// Each failed Blt uses one of kMaxBltAttempts tries, and other errors are simply retried. On a
// lost surface this one is restored first, then the source; a failing restore ends at once with
// FALSE.
BOOL CSurface::BltFrom(RECT* dest, CSurface* src, RECT* srcRect, DWORD flags, DDBLTFX* fx) {
    if (!m_pSurface || !src || !src->m_pSurface) return FALSE;
    for (int attempt = 0; attempt < kMaxBltAttempts; ++attempt) {
        const HRESULT hr = m_pSurface->Blt(dest, src->m_pSurface, srcRect, flags, fx);
        if (hr == DD_OK) return TRUE;
        if (hr == DDERR_SURFACELOST) {
            if (!Restore()) return FALSE;
            if (!src->Restore()) return FALSE;
        }
    }
    return FALSE;
}

// ---------------------------------------------------------------- CDDrawDevice

CDDrawDevice::CDDrawDevice() = default;

CDDrawDevice::~CDDrawDevice() { Release(); }

namespace {
// Releases and nulls the pointer, so calling it again on the same pointer does nothing.
template <class T>
void ReleaseInterface(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}
void DeleteSurface(CSurface*& s) {
    delete s;
    s = nullptr;
}
}  // namespace

// Only caps, width and height are set; without DDSD_PIXELFORMAT, DirectDraw gives the surface the
// display's pixel format.
DDSURFACEDESC OffscreenPlainDesc(int width, int height) {
    DDSURFACEDESC desc{};
    desc.dwSize = kSurfaceDescSize;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.dwHeight = static_cast<DWORD>(height);
    desc.dwWidth = static_cast<DWORD>(width);
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    return desc;
}

// Release runs first, so a second Create starts from nothing. Each failure path undoes the earlier
// steps, so a FALSE return leaves every interface and surface pointer null.
BOOL CDDrawDevice::Create(CWnd* owner, int width, int height) {
    Release();
    if (DirectDrawCreate(nullptr, &m_pDD, nullptr) != DD_OK) {
        m_pDD = nullptr;
        return FALSE;
    }
    void* dd2 = nullptr;
    if (m_pDD->QueryInterface(IID_IDirectDraw2, &dd2) != DD_OK || !dd2) {
        ReleaseInterface(m_pDD);
        return FALSE;
    }
    m_pDD2 = static_cast<IDirectDraw2*>(dd2);

    // Shared undo for the failures after IDirectDraw2 is held. With clipperFirst the clipper is
    // released before the surfaces are deleted; the second ReleaseInterface on it is then a no-op.
    auto giveBack = [this](bool clipperFirst) {
        if (clipperFirst) ReleaseInterface(m_pClipper);
        DeleteSurface(m_pPrimary);
        DeleteSurface(m_pOffscreen);
        ReleaseInterface(m_pClipper);
        ReleaseInterface(m_pDD2);
        ReleaseInterface(m_pDD);
        return FALSE;
    };

    m_pOwner = owner;
    // Without an owner, both the cooperative level and the clipper are set for kNoWindow.
    const HWND hwnd = owner ? owner->GetSafeHwnd() : kNoWindow;
    if (m_pDD2->SetCooperativeLevel(hwnd, m_dwCoopLevel) != DD_OK) return giveBack(false);

    DDSURFACEDESC primary{};
    primary.dwSize = kSurfaceDescSize;
    primary.dwFlags = DDSD_CAPS;
    primary.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    m_pPrimary = new CSurface();
    if (m_pPrimary->Create(m_pDD2, &primary) != DD_OK) return giveBack(false);

    // The size is recorded before the offscreen surface exists; Present uses it as the
    // full-surface rectangle.
    m_cxSurface = width;
    m_cySurface = height;
    DDSURFACEDESC offscreen = OffscreenPlainDesc(width, height);
    m_pOffscreen = new CSurface();
    if (m_pOffscreen->Create(m_pDD2, &offscreen) != DD_OK) return giveBack(false);

    if (m_pDD2->CreateClipper(0, &m_pClipper, nullptr) != DD_OK) {
        m_pClipper = nullptr;
        return giveBack(false);
    }
    // The clipper follows the window, so blits to the primary reach only the owner's visible part.
    if (m_pClipper->SetHWnd(0, hwnd) != DD_OK) return giveBack(false);
    if (m_pPrimary->SetClipper(m_pClipper) != DD_OK) return giveBack(true);

    if (owner) {
        CClientDC dc(owner);
        // The colour depth comes from the owner's client DC, or without an owner from the
        // platform's screen format. m_nBitsPixel stays 8 until a Create gets this far.
        m_nBitsPixel = dc.GetDeviceCaps(BITSPIXEL);
    } else {
        m_nBitsPixel = ThePlatform().Screen().Format().bits;
    }
    return TRUE;
}

void CDDrawDevice::Release() {
    // Create cleans up its own failures, so a null m_pDD2 means nothing is held. Surfaces go
    // before the interfaces that made them.
    if (!m_pDD2) return;
    DeleteSurface(m_pPrimary);
    DeleteSurface(m_pOffscreen);
    ReleaseInterface(m_pClipper);
    ReleaseInterface(m_pDD2);
    ReleaseInterface(m_pDD);
}

BOOL CDDrawDevice::SurfacesLost() {
    return (m_pPrimary && m_pPrimary->IsLost()) || (m_pOffscreen && m_pOffscreen->IsLost()) ? TRUE : FALSE;
}

// Example for the area case: {-10, 0, 50, 40} on a 640 x 480 surface is clipped to {0, 0, 50, 40},
// and that rectangle is both source and destination.
void CDDrawDevice::Present(CWnd* owner, const RECT* area, const POINT* origin) {
    if (!m_pPrimary || !m_pOffscreen) return;
    RECT full{0, 0, m_cxSurface, m_cySurface};
    POINT p = origin ? *origin : POINT{0, 0};
    if (!area) {
        if (owner) owner->ClientToScreen(&p);
        RECT dest = RectAt(p.x, p.y, m_cxSurface, m_cySurface);
        // An empty destination, with zero width or height, skips the blit.
        if (!IsRectEmpty(dest)) m_pPrimary->BltFrom(&dest, m_pOffscreen, &full, DDBLT_WAIT, nullptr);
        return;
    }
    RECT r;
    IntersectRect(&r, area, &full);
    if (!IsRectEmpty(r)) {
        RECT dest = r;
        m_pPrimary->BltFrom(&dest, m_pOffscreen, &r, DDBLT_WAIT, nullptr);
    }
}

}  // namespace lumi
