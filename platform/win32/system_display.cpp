/*
 * Gives the engine the program's own DirectDraw interfaces, each a wrapper over a system object
 * made through the ddraw call layer. CreateSystemDirectDraw makes the display object, its
 * QueryInterface yields the IDirectDraw2 wrapper, and that makes surface and clipper wrappers.
 * Every wrapper keeps its own reference count and releases its system object when the count
 * reaches zero. All share the SystemDisplayHost: realWindow maps the program's windows to real
 * ones, primary surfaces are counted in livePrimaries, and a copy from an off-screen surface to
 * the primary may first go to presentToScreen. Only whole-surface locks and blits between these
 * wrappers are accepted.
 */
#include "platform/win32/system_display.h"

#include "platform/win32/system_ddraw_calls.h"

namespace lumi {
namespace {

namespace dd = win32::ddraw;

win32::Box ToBox(const RECT& r) { return win32::Box{r.left, r.top, r.right, r.bottom}; }

// A wrapper's own count: at zero it gives the system's object back and goes.
template <typename Interface>
class Counted : public Interface {
public:
    // The count starts at one, so whoever creates a wrapper with new holds its first reference.
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

protected:
    explicit Counted(dd::Object real) : m_real(real) {}
    // Runs after the derived destructor, so a surface gives back its clipper before its system
    // surface goes.
    ~Counted() override { dd::Release(m_real); }
    dd::Object m_real;

private:
    ULONG m_refs = 1;
};

class SystemClipper final : public Counted<IDirectDrawClipper> {
public:
    SystemClipper(SystemDisplayHost& host, dd::Object real) : Counted(real), m_host(host) {}
    HRESULT SetHWnd(DWORD flags, HWND window) override {
        // The system is given the real window, while GetHWnd keeps returning the program's own
        // window.
        const HRESULT hr = dd::SetClipperWindow(m_real, flags, m_host.realWindow(window));
        if (hr == DD_OK) m_window = window;
        return hr;
    }
    // kNoWindow until a SetHWnd succeeds.
    HWND GetHWnd() const override { return m_window; }
    dd::Object Real() const { return m_real; }

private:
    SystemDisplayHost& m_host;
    HWND m_window = kNoWindow;
};

class SystemSurface final : public Counted<IDirectDrawSurface> {
public:
    SystemSurface(SystemDisplayHost& host, dd::Object real, bool primary)
        : Counted(real), m_host(host), m_primary(primary) {
        // Counted for the wrapper's whole life and taken back in its destructor.
        if (m_primary) ++m_host.livePrimaries;
    }

    HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, void*) override {
        // Only the whole surface can be locked, and a description is required to return the
        // pointer in.
        if (!desc || rect) return DDERR_INVALIDPARAMS;
        dd::SurfaceInfo info;
        const HRESULT hr = dd::Lock(m_real, flags, info);
        if (hr != DD_OK) return hr;
        Fill(info, desc);
        desc->lpSurface = info.bits;
        desc->lPitch = info.pitch;
        // Fill sets dwFlags afresh, so the pitch flag has to be added after it.
        desc->dwFlags |= DDSD_PITCH;
        return DD_OK;
    }

    HRESULT Unlock(void*) override { return dd::Unlock(m_real); }

    HRESULT Blt(RECT* dest, IDirectDrawSurface* src, RECT* srcRect, DWORD flags, DDBLTFX*) override {
        // Only surfaces made here carry a system surface to blit from; any other source is
        // refused.
        auto* from = dynamic_cast<SystemSurface*>(src);
        if (!from) return DDERR_INVALIDPARAMS;
        // The backend's screen takes the copy only when the target is primary, the source is not,
        // both callbacks are set and the screen takes presents now. screenTakesPresents is asked
        // before PresentToScreen locks the source. A declined offer still falls through to the
        // system's blit.
        if (m_primary && !from->m_primary && m_host.presentToScreen && m_host.screenTakesPresents &&
            m_host.screenTakesPresents() && from->PresentToScreen(dest, srcRect))
            return DD_OK;
        const win32::Box d = dest ? ToBox(*dest) : win32::Box{};
        const win32::Box s = srcRect ? ToBox(*srcRect) : win32::Box{};
        // flags go on unchanged; the DDBLTFX argument does not.
        return dd::Blt(m_real, dest ? &d : nullptr, from->m_real, srcRect ? &s : nullptr, flags);
    }

    HRESULT Restore() override { return dd::Restore(m_real); }
    HRESULT IsLost() override { return dd::IsLost(m_real); }

    HRESULT GetSurfaceDesc(DDSURFACEDESC* desc) override {
        if (!desc) return DDERR_INVALIDPARAMS;
        dd::SurfaceInfo info;
        const HRESULT hr = dd::Describe(m_real, info);
        if (hr == DD_OK) Fill(info, desc);
        return hr;
    }

    HRESULT SetClipper(IDirectDrawClipper* clipper) override {
        auto* ours = dynamic_cast<SystemClipper*>(clipper);
        if (clipper && !ours) return DDERR_INVALIDPARAMS;
        // A null clipper detaches any clipper from the system surface.
        const HRESULT hr = dd::SetSurfaceClipper(m_real, ours ? ours->Real() : nullptr);
        if (hr != DD_OK) return hr;
        // The system's surface holds the system's clipper; ours is held alongside for GetHWnd.
        if (ours) ours->AddRef();
        if (m_clipper) m_clipper->Release();
        m_clipper = ours;
        return DD_OK;
    }

private:
    // Offers a copy of this surface to the backend's screen (see SystemDisplayHost). Only a copy
    // at the same size: the backend's screen takes the place of the system's stretching.
    bool PresentToScreen(const RECT* dest, const RECT* srcRect) {
        dd::SurfaceInfo info;
        // Locks the source whole even for a smaller source rectangle; a failed lock just declines
        // the offer.
        if (dd::Lock(m_real, DDLOCK_SURFACEMEMORYPTR | DDLOCK_WAIT, info) != DD_OK) return false;
        bool shown = false;
        const RECT all{0, 0, static_cast<std::int32_t>(info.width), static_cast<std::int32_t>(info.height)};
        const RECT from = srcRect ? *srcRect : all;
        // No destination counts as the same size; a 320 by 200 source rectangle onto a 640 by 400
        // destination is declined and left to the system's stretching blit.
        const bool sameSize = !dest || (dest->right - dest->left == from.right - from.left &&
                                        dest->bottom - dest->top == from.bottom - from.top);
        // 8-bit and other depths are declined; at 24 bits the masks are not used, the format being
        // Bgr24.
        if (info.bits && sameSize && (info.bitCount == 16 || info.bitCount == 24 || info.bitCount == 32)) {
            const PixelFormat format = info.bitCount == 24
                                           ? PixelFormat::Bgr24()
                                           : PixelFormat{info.bitCount, info.redMask, info.greenMask, info.blueMask};
            const PixelBuffer source =
                PixelBuffer::Wrap(info.bits, static_cast<int>(info.width), static_cast<int>(info.height), info.pitch, format);
            shown = m_host.presentToScreen(source, from, dest ? POINT{dest->left, dest->top} : POINT{0, 0});
        }
        // Reached on every path after a successful lock, so the surface is never left locked.
        dd::Unlock(m_real);
        return shown;
    }

    // Private, so the wrapper goes only through Release.
    ~SystemSurface() override {
        if (m_clipper) m_clipper->Release();
        if (m_primary) --m_host.livePrimaries;
    }

    void Fill(const dd::SurfaceInfo& info, DDSURFACEDESC* desc) const {
        desc->dwFlags = DDSD_CAPS | DDSD_PIXELFORMAT | DDSD_WIDTH | DDSD_HEIGHT;
        // Only primary or off-screen plain is reported, whatever caps the surface was made with.
        desc->ddsCaps.dwCaps = m_primary ? DDSCAPS_PRIMARYSURFACE : DDSCAPS_OFFSCREENPLAIN;
        desc->dwWidth = info.width;
        desc->dwHeight = info.height;
        DDPIXELFORMAT& pf = desc->ddpfPixelFormat;
        // Zeroed first, so the fields not set below read as zero.
        pf = DDPIXELFORMAT{};
        pf.dwFlags = info.paletteIndexed ? DDPF_PALETTEINDEXED8 | DDPF_RGB : DDPF_RGB;
        pf.dwRGBBitCount = static_cast<DWORD>(info.bitCount);
        pf.dwRBitMask = info.redMask;
        pf.dwGBitMask = info.greenMask;
        pf.dwBBitMask = info.blueMask;
    }

    SystemDisplayHost& m_host;
    bool m_primary;
    SystemClipper* m_clipper = nullptr;
};

class SystemDirectDraw2 final : public Counted<IDirectDraw2> {
public:
    SystemDirectDraw2(SystemDisplayHost& host, dd::Object real) : Counted(real), m_host(host) {}

    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
        // kNoWindow goes to the system as a null window without asking the host.
        return dd::SetCooperativeLevel(m_real, window == kNoWindow ? 0 : m_host.realWindow(window), flags);
    }

    HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** out, void* outer) override {
        // Aggregation through an outer object is refused.
        if (!out || !desc || outer) return DDERR_INVALIDPARAMS;
        *out = nullptr;
        dd::SurfaceRequest r;
        r.flags = desc->dwFlags;
        r.caps = desc->ddsCaps.dwCaps;
        r.width = desc->dwWidth;
        r.height = desc->dwHeight;
        const DDPIXELFORMAT& pf = desc->ddpfPixelFormat;
        r.bitCount = static_cast<int>(pf.dwRGBBitCount);
        r.pixelFlags = pf.dwFlags;
        r.redMask = pf.dwRBitMask;
        r.greenMask = pf.dwGBitMask;
        r.blueMask = pf.dwBBitMask;
        dd::Object real = nullptr;
        const HRESULT hr = dd::CreateSurface(m_real, r, &real);
        if (hr != DD_OK) return hr;
        // A surface is primary only when the caps field is marked valid and asks for the primary
        // surface.
        const bool primary = (desc->dwFlags & DDSD_CAPS) && (desc->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE);
        *out = new SystemSurface(m_host, real, primary);
        return DD_OK;
    }

    HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** out, void* outer) override {
        if (!out || outer) return DDERR_INVALIDPARAMS;
        *out = nullptr;
        dd::Object real = nullptr;
        const HRESULT hr = dd::CreateClipper(m_real, flags, &real);
        if (hr != DD_OK) return hr;
        *out = new SystemClipper(m_host, real);
        return DD_OK;
    }

private:
    SystemDisplayHost& m_host;
};

class SystemDirectDraw final : public Counted<IDirectDraw> {
public:
    SystemDirectDraw(SystemDisplayHost& host, dd::Object real) : Counted(real), m_host(host) {}

    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (!out) return DDERR_INVALIDPARAMS;
        *out = nullptr;
        // IDirectDraw2 is the only interface offered; each successful call makes a new wrapper
        // with its own count of one.
        if (!(iid == IID_IDirectDraw2)) return E_NOINTERFACE;
        dd::Object v2 = nullptr;
        const HRESULT hr = dd::QueryDirectDraw2(m_real, &v2);
        if (hr != DD_OK) return hr;
        *out = static_cast<IDirectDraw2*>(new SystemDirectDraw2(m_host, v2));
        return DD_OK;
    }

private:
    SystemDisplayHost& m_host;
};

}  // namespace

// out must not be null; it is cleared before anything can fail.
HRESULT CreateSystemDirectDraw(SystemDisplayHost& host, IDirectDraw** out) {
    *out = nullptr;
    dd::Object real = nullptr;
    const HRESULT hr = dd::Create(&real);
    if (hr != DD_OK) return hr;
    *out = new SystemDirectDraw(host, real);
    return DD_OK;
}

}  // namespace lumi
