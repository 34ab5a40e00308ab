/*
 * Passes the display layer's calls on to the system's DirectDraw, casting the opaque pointers back
 * to their COM interfaces, boxes to RECTs and surface descriptions to SurfaceInfo. Each call that
 * makes an object writes null to its out-pointer on failure, so a caller never keeps a stale
 * pointer.
 */
#include "platform/win32/system_ddraw_calls.h"

#include <windows.h>

#include <ddraw.h>

namespace lumi::win32::ddraw {
namespace {

IUnknown* AsUnknown(Object o) { return static_cast<IUnknown*>(o); }
IDirectDraw2* AsDD2(Object o) { return static_cast<IDirectDraw2*>(o); }
IDirectDrawSurface* AsSurface(Object o) { return static_cast<IDirectDrawSurface*>(o); }
IDirectDrawClipper* AsClipper(Object o) { return static_cast<IDirectDrawClipper*>(o); }

RECT ToRect(const Box& b) { return RECT{b.left, b.top, b.right, b.bottom}; }

// Copies size and pixel format only; bits and pitch are set by Lock. paletteIndexed looks at the
// 8-bit palette flag alone.
void Read(const DDSURFACEDESC& d, SurfaceInfo& out) {
    out.width = d.dwWidth;
    out.height = d.dwHeight;
    const DDPIXELFORMAT& pf = d.ddpfPixelFormat;
    out.bitCount = static_cast<int>(pf.dwRGBBitCount);
    out.redMask = pf.dwRBitMask;
    out.greenMask = pf.dwGBitMask;
    out.blueMask = pf.dwBBitMask;
    out.paletteIndexed = (pf.dwFlags & DDPF_PALETTEINDEXED8) != 0;
}

}  // namespace

Result Create(Object* display) {
    IDirectDraw* dd = nullptr;
    // A null GUID asks for the active display's driver.
    const HRESULT hr = DirectDrawCreate(nullptr, &dd, nullptr);
    *display = hr == DD_OK ? dd : nullptr;
    return hr;
}

Result QueryDirectDraw2(Object display, Object* v2) {
    void* out = nullptr;
    const HRESULT hr = AsUnknown(display)->QueryInterface(IID_IDirectDraw2, &out);
    *v2 = hr == S_OK ? out : nullptr;
    return hr;
}

// Null gives 0 without a call, so a wrapper may release an object it never got.
std::uint32_t Release(Object object) { return object ? AsUnknown(object)->Release() : 0; }

Result SetCooperativeLevel(Object v2, Handle window, std::uint32_t flags) {
    return AsDD2(v2)->SetCooperativeLevel(reinterpret_cast<HWND>(window), flags);
}

Result CreateSurface(Object v2, const SurfaceRequest& r, Object* surface) {
    DDSURFACEDESC d{};
    // DirectDraw checks dwSize against the structure it expects.
    d.dwSize = sizeof d;
    d.dwFlags = r.flags;
    d.ddsCaps.dwCaps = r.caps;
    d.dwWidth = r.width;
    d.dwHeight = r.height;
    // Without DDSD_PIXELFORMAT the pixel format stays as zeroed by d{}.
    if (r.flags & DDSD_PIXELFORMAT) {
        d.ddpfPixelFormat.dwSize = sizeof d.ddpfPixelFormat;
        d.ddpfPixelFormat.dwFlags = r.pixelFlags;
        d.ddpfPixelFormat.dwRGBBitCount = static_cast<DWORD>(r.bitCount);
        d.ddpfPixelFormat.dwRBitMask = r.redMask;
        d.ddpfPixelFormat.dwGBitMask = r.greenMask;
        d.ddpfPixelFormat.dwBBitMask = r.blueMask;
    }
    IDirectDrawSurface* s = nullptr;
    const HRESULT hr = AsDD2(v2)->CreateSurface(&d, &s, nullptr);
    *surface = hr == DD_OK ? s : nullptr;
    return hr;
}

Result CreateClipper(Object v2, std::uint32_t flags, Object* clipper) {
    IDirectDrawClipper* c = nullptr;
    const HRESULT hr = AsDD2(v2)->CreateClipper(flags, &c, nullptr);
    *clipper = hr == DD_OK ? c : nullptr;
    return hr;
}

Result SetClipperWindow(Object clipper, std::uint32_t flags, Handle window) {
    return AsClipper(clipper)->SetHWnd(flags, reinterpret_cast<HWND>(window));
}

Result SetSurfaceClipper(Object surface, Object clipper) {
    return AsSurface(surface)->SetClipper(AsClipper(clipper));
}

Result Lock(Object surface, std::uint32_t flags, SurfaceInfo& out) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    // A null rectangle locks the whole surface; out is filled only when the lock succeeds.
    const HRESULT hr = AsSurface(surface)->Lock(nullptr, &d, flags, nullptr);
    if (hr != DD_OK) return hr;
    Read(d, out);
    out.bits = static_cast<std::uint8_t*>(d.lpSurface);
    out.pitch = d.lPitch;
    return hr;
}

Result Unlock(Object surface) { return AsSurface(surface)->Unlock(nullptr); }

Result Blt(Object surface, const Box* dest, Object source, const Box* sourceRect, std::uint32_t flags) {
    RECT d{}, s{};
    if (dest) d = ToRect(*dest);
    if (sourceRect) s = ToRect(*sourceRect);
    // A missing box becomes a null RECT, meaning the whole surface; no effects structure is passed
    // with the flags.
    return AsSurface(surface)->Blt(dest ? &d : nullptr, AsSurface(source), sourceRect ? &s : nullptr, flags, nullptr);
}

Result Restore(Object surface) { return AsSurface(surface)->Restore(); }

Result IsLost(Object surface) { return AsSurface(surface)->IsLost(); }

Result Describe(Object surface, SurfaceInfo& out) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    const HRESULT hr = AsSurface(surface)->GetSurfaceDesc(&d);
    // out is left untouched when the description cannot be read.
    if (hr == DD_OK) Read(d, out);
    return hr;
}

}  // namespace lumi::win32::ddraw
