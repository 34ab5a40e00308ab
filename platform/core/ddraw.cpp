/*
 * Implements a small DirectDraw in memory, with an optional fault plan that counts every call and
 * can make chosen calls fail. DirectDrawCreate hands out the IDirectDraw side of a
 * SoftwareDirectDraw; its IDirectDraw2 side, reached through QueryInterface, creates surfaces and
 * clippers. Each object counts its references, frees itself when its count reaches zero, and tells
 * the fault plan when it is made and gone. A primary surface works on the platform's screen and is
 * lost once the screen generation moves past the one it recorded.
 */
#include "platform/core/ddraw.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/changed_pixels.h"
#include "platform/core/fault_plan.h"
#include "platform/core/pixels.h"
#include "platform/core/rect.h"
#include "platform/core/window_manager.h"

namespace lumi {

// ---------------------------------------------------------------- fault hook

namespace {
// The plan of the backend installed now, if it has one.
DisplayFaults* Faults() {
    FaultPlan* plan = PlannedFaults();
    return plan ? &plan->display : nullptr;
}
// Counts the call and gives its planned failure; DD_OK without a plan.
HRESULT EnterCall(DisplayCall call) {
    DisplayFaults* f = Faults();
    return f ? f->Enter(call) : DD_OK;
}
}  // namespace

// Replaces any earlier plan for the call; counts of calls already made are kept.
void DisplayFaults::Fail(DisplayCall call, int times, HRESULT code, int skip) {
    m_plans[static_cast<int>(call)] = Plan{skip, times, code};
}

// Every call is counted, planned or not. A plan lets `skip` calls through, then fails `times`
// calls: Fail(Blt, 2, code, 1) gives DD_OK, code, code, then DD_OK from then on.
HRESULT DisplayFaults::Enter(DisplayCall call) {
    const int i = static_cast<int>(call);
    ++m_calls[i];
    Plan& p = m_plans[i];
    if (p.times <= 0) return DD_OK;
    if (p.skip > 0) {
        --p.skip;
        return DD_OK;
    }
    --p.times;
    return p.code;
}

// Clears plans, counters and the release log; the tracked surfaces are not touched.
void DisplayFaults::Reset() {
    m_plans = {};
    m_calls = {};
    m_releaseLog.clear();
}

// ---------------------------------------------------------------- objects

class SoftwareClipper final : public IDirectDrawClipper {
public:
    SoftwareClipper() { if (DisplayFaults* f = Faults()) f->ClipperMade(); }
    ULONG AddRef() override { return ++m_refs; }
    // The count is read into `left` before deleting, as the object is gone afterwards; the
    // destructor then reports the clipper gone.
    ULONG Release() override {
        const ULONG left = --m_refs;
        if (left == 0) {
            if (DisplayFaults* f = Faults()) f->Released("clipper");
            delete this;
        }
        return left;
    }
    HRESULT SetHWnd(DWORD, HWND window) override {
        if (const HRESULT hr = EnterCall(DisplayCall::SetHWnd); hr != DD_OK) return hr;
        m_window = window;
        return DD_OK;
    }
    HWND GetHWnd() const override { return m_window; }

private:
    ~SoftwareClipper() override { if (DisplayFaults* f = Faults()) f->ClipperGone(); }
    ULONG m_refs = 1;
    HWND m_window = kNoWindow;
};

class SoftwareSurface final : public IDirectDrawSurface {
public:
    // Primary: the platform's screen, asked for at every operation. Offscreen: its own pixels.
    explicit SoftwareSurface(bool primary, PixelBuffer pixels = PixelBuffer())
        : m_primary(primary), m_pixels(std::move(pixels)) {
        if (DisplayFaults* f = Faults()) f->SurfaceMade(this);
        if (m_primary) m_generation = ThePlatform().ScreenGeneration();
    }

    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG left = --m_refs;
        if (left == 0) {
            if (DisplayFaults* f = Faults()) f->Released(m_primary ? "primary" : "offscreen");
            delete this;
        }
        return left;
    }

    HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD, void*) override {
        if (const HRESULT hr = EnterCall(DisplayCall::Lock); hr != DD_OK) return hr;
        // Only whole-surface locks are taken: a non-null rect is refused. A second Lock before
        // Unlock fails, and Blt refuses while either side is locked.
        if (!desc || rect) return DDERR_INVALIDPARAMS;
        if (Lost()) return DDERR_SURFACELOST;
        if (m_locked) return DDERR_GENERIC;
        PixelBuffer& px = Pixels();
        Describe(desc);
        desc->lpSurface = px.Bits();
        desc->lPitch = px.Pitch();
        desc->dwFlags |= DDSD_PITCH;
        m_locked = true;
        return DD_OK;
    }

    // Has no fault hook and no checks: it clears the lock and returns DD_OK even when nothing was
    // locked.
    HRESULT Unlock(void*) override {
        m_locked = false;
        return DD_OK;
    }

    HRESULT Blt(RECT* dest, IDirectDrawSurface* src, RECT* srcRect, DWORD, DDBLTFX*) override {
        if (const HRESULT hr = EnterCall(DisplayCall::Blt); hr != DD_OK) return hr;
        // Only surfaces made by this layer can be a source; any other surface, or null, is
        // refused.
        auto* from = dynamic_cast<SoftwareSurface*>(src);
        if (!from) return DDERR_INVALIDPARAMS;
        if (Lost() || from->Lost()) return DDERR_SURFACELOST;
        if (m_locked || from->m_locked) return DDERR_GENERIC;
        PixelBuffer& to = Pixels();
        const PixelBuffer& in = from->Pixels();
        // Formats are compared by bit depth only, which fixes one bytes-per-pixel value for the
        // row copies below.
        if (to.Format().bits != in.Format().bits || to.Empty() || in.Empty()) return DDERR_GENERIC;

        const RECT toWhole{0, 0, to.Width(), to.Height()};
        const RECT inWhole{0, 0, in.Width(), in.Height()};
        const RECT d = dest ? *dest : toWhole;
        const RECT s = srcRect ? *srcRect : inWhole;
        if (IsRectEmpty(d) || IsRectEmpty(s)) return DDERR_INVALIDPARAMS;
        // No stretching in this layer; the source rectangle must lie on its surface.
        if (d.Width() != s.Width() || d.Height() != s.Height()) return DDERR_INVALIDPARAMS;
        RECT check;
        IntersectRect(&check, &s, &inWhole);
        // The source must lie wholly inside its surface, while the destination is only clipped: a
        // destination partly off the surface copies its visible part.
        if (!(check == s)) return DDERR_INVALIDPARAMS;

        RECT visible = toWhole;
        if (m_clipper) {
            const HWND w = m_clipper->GetHWnd();
            if (w != kNoWindow) {
                // A clipper window that no longer exists gives an empty rectangle, so nothing is
                // drawn and DD_OK is still returned; a clipper without a window clips to the
                // surface only.
                const RECT wr = ThePlatform().Windows().IsWindow(w) ? ThePlatform().Windows().WindowRect(w) : RECT{};
                IntersectRect(&visible, &visible, &wr);
            }
        }
        RECT r;
        if (!IntersectRect(&r, &d, &visible)) return DD_OK;

        const int bpp = to.Format().BytesPerPixel();
        // The source moves as far as clipping cut the destination: d.left 10, s.left 0 and a
        // visible left edge at 30 give sx 20.
        const int sx = s.left + (r.left - d.left);
        const int sy = s.top + (r.top - d.top);
        const std::size_t rowBytes = static_cast<std::size_t>(r.Width()) * static_cast<std::size_t>(bpp);
        // True when both sides are one buffer, which includes two primary surfaces sharing the
        // screen; that case takes the overlap-aware copy below.
        const bool same = &in == &to;
        if (m_primary && !same) {
            // A frame often changes a small part of its area: only the pixels that differ from
            // the screen's are written, and the backend is told where they lie.
            // One band: every changed row joins, whatever lies between.
            const std::vector<RECT> bands = CopyChangedPixels(to, r.left, r.top, in, sx, sy, r.Width(), r.Height(),
                                                              std::numeric_limits<int>::max());
            // The maximal join gap leaves at most one band, so front() is the whole changed area;
            // with nothing changed it is an empty RECT, and the platform is still told a frame was
            // presented over r.
            const RECT changed = bands.empty() ? RECT{} : bands.front();
            ThePlatform().FramePresented(r, changed);
            return DD_OK;
        }
        for (int k = 0; k < r.Height(); ++k) {
            // Rows of one surface may overlap: go the way that reads each row before it is written.
            const int row = (same && sy < r.top) ? r.Height() - 1 - k : k;
            std::memmove(to.Row(r.top + row) + static_cast<std::ptrdiff_t>(r.left) * bpp,
                         in.Row(sy + row) + static_cast<std::ptrdiff_t>(sx) * bpp, rowBytes);
        }
        // A primary only reaches here when blitting the screen onto itself; the whole clipped area
        // is reported.
        if (m_primary) ThePlatform().ScreenUpdated(&r, ScreenUpdate::Present);
        return DD_OK;
    }

    HRESULT IsLost() override { return Lost() ? DDERR_SURFACELOST : DD_OK; }

    HRESULT Restore() override {
        if (const HRESULT hr = EnterCall(DisplayCall::Restore); hr != DD_OK) return hr;
        // The memory comes back, not the picture.
        m_lost = false;
        // Taking the current generation makes a primary lost through a screen rebuild count as
        // present again.
        if (m_primary) m_generation = ThePlatform().ScreenGeneration();
        return DD_OK;
    }

    HRESULT GetSurfaceDesc(DDSURFACEDESC* desc) override {
        if (const HRESULT hr = EnterCall(DisplayCall::GetSurfaceDesc); hr != DD_OK) return hr;
        if (!desc) return DDERR_INVALIDPARAMS;
        Describe(desc);
        return DD_OK;
    }

    HRESULT SetClipper(IDirectDrawClipper* clipper) override {
        if (const HRESULT hr = EnterCall(DisplayCall::SetClipper); hr != DD_OK) return hr;
        // The new clipper gains its reference before the old one is released, so setting the
        // clipper a surface already holds never drops it to zero; null detaches.
        if (clipper) clipper->AddRef();
        if (m_clipper) m_clipper->Release();
        m_clipper = clipper;
        return DD_OK;
    }

    void MarkLost() { m_lost = true; }

private:
    ~SoftwareSurface() override {
        if (m_clipper) m_clipper->Release();
        if (DisplayFaults* f = Faults()) f->SurfaceGone(this);
    }

    PixelBuffer& Pixels() { return m_primary ? ThePlatform().Screen() : m_pixels; }
    const PixelBuffer& Pixels() const { return m_primary ? ThePlatform().Screen() : m_pixels; }

    // A primary surface is lost too when the backend made its screen again.
    bool Lost() const { return m_lost || (m_primary && m_generation != ThePlatform().ScreenGeneration()); }

    void Describe(DDSURFACEDESC* desc) const {
        const PixelBuffer& px = Pixels();
        const PixelFormat& f = px.Format();
        desc->dwFlags = DDSD_CAPS | DDSD_PIXELFORMAT;
        desc->ddsCaps.dwCaps = m_primary ? DDSCAPS_PRIMARYSURFACE : DDSCAPS_OFFSCREENPLAIN;
        desc->dwFlags |= DDSD_WIDTH | DDSD_HEIGHT;
        desc->dwWidth = static_cast<DWORD>(px.Width());
        desc->dwHeight = static_cast<DWORD>(px.Height());
        DDPIXELFORMAT& pf = desc->ddpfPixelFormat;
        pf = DDPIXELFORMAT{};
        // 8-bit formats are described as palette-indexed RGB; the pixel format is reset first so
        // unused fields read as their defaults.
        pf.dwFlags = f.bits == 8 ? DDPF_PALETTEINDEXED8 | DDPF_RGB : DDPF_RGB;
        pf.dwRGBBitCount = static_cast<DWORD>(f.bits);
        pf.dwRBitMask = f.redMask;
        pf.dwGBitMask = f.greenMask;
        pf.dwBBitMask = f.blueMask;
    }

    ULONG m_refs = 1;
    bool m_primary;
    PixelBuffer m_pixels;
    bool m_lost = false;
    bool m_locked = false;
    // Screen generation recorded at creation and at Restore; Lost() compares it for primaries
    // only.
    std::uint64_t m_generation = 0;
    // Held with a reference of its own, given back in SetClipper and in the destructor.
    IDirectDrawClipper* m_clipper = nullptr;
};

void DisplayFaults::SurfaceMade(SoftwareSurface* s) { m_surfaces.push_back(s); }
void DisplayFaults::SurfaceGone(SoftwareSurface* s) { std::erase(m_surfaces, s); }
int DisplayFaults::LiveSurfaces() const { return static_cast<int>(m_surfaces.size()); }
void DisplayFaults::LoseAllSurfaces() {
    for (SoftwareSurface* s : m_surfaces) s->MarkLost();
}
void DisplayFaults::LoseSurface(IDirectDrawSurface* surface) {
    // Pointers are compared with the tracked surfaces, so a surface this layer did not make is
    // left alone.
    for (SoftwareSurface* s : m_surfaces)
        if (s == surface) s->MarkLost();
}

// One object answers for both interfaces, as a COM object would; each interface has its own
// reference count so their give-backs can be told apart.
class SoftwareDirectDraw final {
public:
    SoftwareDirectDraw() { if (DisplayFaults* f = Faults()) f->DisplayMade(); }

    // DirectDrawCreate hands out this side; V2 is reached only through its QueryInterface.
    class V1 final : public IDirectDraw {
    public:
        explicit V1(SoftwareDirectDraw* owner) : m_owner(owner) {}
        ULONG AddRef() override { return ++m_refs; }
        ULONG Release() override {
            const ULONG left = --m_refs;
            if (left == 0) {
                if (DisplayFaults* f = Faults()) f->Released("DirectDraw");
                m_owner->InterfaceGone();
            }
            return left;
        }
        HRESULT QueryInterface(const IID& iid, void** out) override;
        // Starts at 1 for the reference DirectDrawCreate returns.
        ULONG m_refs = 1;

    private:
        SoftwareDirectDraw* m_owner;
    };

    class V2 final : public IDirectDraw2 {
    public:
        explicit V2(SoftwareDirectDraw* owner) : m_owner(owner) {}
        ULONG AddRef() override { return ++m_refs; }
        ULONG Release() override {
            const ULONG left = --m_refs;
            if (left == 0) {
                if (DisplayFaults* f = Faults()) f->Released("DirectDraw2");
                m_owner->InterfaceGone();
            }
            return left;
        }
        HRESULT SetCooperativeLevel(HWND, DWORD flags) override {
            if (const HRESULT hr = EnterCall(DisplayCall::SetCooperativeLevel); hr != DD_OK) return hr;
            return flags == DDSCL_NORMAL ? DD_OK : DDERR_INVALIDPARAMS;
        }
        HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** out, void*) override;
        HRESULT CreateClipper(DWORD, IDirectDrawClipper** out, void*) override {
            if (!out) return DDERR_INVALIDPARAMS;
            *out = nullptr;
            if (const HRESULT hr = EnterCall(DisplayCall::CreateClipper); hr != DD_OK) return hr;
            *out = new SoftwareClipper();
            return DD_OK;
        }
        // Starts at 0: this side has no holder until QueryInterface hands it out and adds one.
        ULONG m_refs = 0;

    private:
        SoftwareDirectDraw* m_owner;
    };

    V1 m_v1{this};
    V2 m_v2{this};

    // The shared object is deleted only when both sides reach zero, so releasing either side
    // leaves the other usable.
    void InterfaceGone() {
        if (m_v1.m_refs == 0 && m_v2.m_refs == 0) delete this;
    }

private:
    ~SoftwareDirectDraw() { if (DisplayFaults* f = Faults()) f->DisplayGone(); }
};

HRESULT SoftwareDirectDraw::V1::QueryInterface(const IID& iid, void** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (const HRESULT hr = EnterCall(DisplayCall::QueryInterface); hr != DD_OK) return hr;
    // Only IDirectDraw2 is offered; each success adds to V2's count, which the caller must
    // Release.
    if (iid == IID_IDirectDraw2) {
        m_owner->m_v2.AddRef();
        *out = static_cast<IDirectDraw2*>(&m_owner->m_v2);
        return DD_OK;
    }
    return E_NOINTERFACE;
}

HRESULT SoftwareDirectDraw::V2::CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** out, void*) {
    if (!out || !desc) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    // Which call the fault plan counts depends on the requested kind; size and format are checked
    // only afterwards.
    const bool primary = (desc->dwFlags & DDSD_CAPS) && (desc->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE);
    if (const HRESULT hr = EnterCall(primary ? DisplayCall::CreatePrimarySurface
                                                            : DisplayCall::CreateOffscreenSurface);
        hr != DD_OK)
        return hr;
    if (primary) {
        *out = new SoftwareSurface(true);
        return DD_OK;
    }
    if (!(desc->dwFlags & DDSD_WIDTH) || !(desc->dwFlags & DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
    const auto w = static_cast<std::int64_t>(desc->dwWidth);
    const auto h = static_cast<std::int64_t>(desc->dwHeight);
    // Checked in 64 bits so every DWORD compares exactly before narrowing to int; each side must
    // be 1 to 16384.
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return DDERR_INVALIDPARAMS;
    // Without a pixel format asked for, the surface takes the display's.
    PixelFormat format = ThePlatform().Screen().Format();
    if (desc->dwFlags & DDSD_PIXELFORMAT) {
        const DDPIXELFORMAT& pf = desc->ddpfPixelFormat;
        format = PixelFormat{static_cast<int>(pf.dwRGBBitCount), pf.dwRBitMask, pf.dwGBitMask, pf.dwBBitMask};
    }
    PixelBuffer pixels(static_cast<int>(w), static_cast<int>(h), format);
    // An 8-bit surface takes the screen's palette.
    if (format.bits == 8) pixels.Palette() = ThePlatform().Screen().Palette();
    *out = new SoftwareSurface(false, std::move(pixels));
    return DD_OK;
}

HRESULT DirectDrawCreate(const GUID* driver, IDirectDraw** out, void* outer) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (const HRESULT hr = EnterCall(DisplayCall::DirectDrawCreate); hr != DD_OK) return hr;
    // The fault plan sees the call before the arguments are checked; a driver GUID or an outer
    // object is refused.
    if (driver || outer) return DDERR_INVALIDPARAMS;
    if (!ThePlatform().DisplayAvailable()) return DDERR_NODIRECTDRAWHW;
    // When CreateSystemDisplay returns true, the platform has answered with its own display and
    // hr, as it set it, is returned; otherwise the software display is made.
    if (HRESULT hr = DD_OK; ThePlatform().CreateSystemDisplay(out, hr)) return hr;
    auto* dd = new SoftwareDirectDraw();
    *out = &dd->m_v1;
    return DD_OK;
}

}  // namespace lumi
