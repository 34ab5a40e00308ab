// The test seam of the display layer: the faults a test plans and what it watches.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/core/ddraw.h"

namespace lumi {

// The layer's calls, for fault injection and call counts in tests.
enum class DisplayCall {
    DirectDrawCreate,
    QueryInterface,
    SetCooperativeLevel,
    CreatePrimarySurface,
    CreateOffscreenSurface,
    CreateClipper,
    SetHWnd,
    SetClipper,
    GetSurfaceDesc,
    Lock,
    Blt,
    Restore,
    Count
};

// A plan of faults for the display layer: make chosen calls fail, make surfaces lost, watch what
// is made and given back. Part of a test's FaultPlan (fault_plan.h); without one the layer runs
// untouched.
class DisplayFaults {
public:
    // The next `times` calls of `call` fail with `code`, after `skip` calls that succeed.
    void Fail(DisplayCall call, int times = 1, HRESULT code = DDERR_GENERIC, int skip = 0);
    // Every surface that exists now becomes lost (as when another program takes the display).
    void LoseAllSurfaces();
    void LoseSurface(IDirectDrawSurface* surface);
    // Forgets planned failures, counts and the release log.
    void Reset();

    int Calls(DisplayCall call) const { return m_calls[static_cast<int>(call)]; }
    // Objects of the layer that exist now (display objects count once for both interfaces).
    int LiveDisplays() const { return m_liveDisplays; }
    int LiveSurfaces() const;
    int LiveClippers() const { return m_liveClippers; }
    // What was given back, in order: "primary", "offscreen", "clipper", "DirectDraw2", "DirectDraw".
    const std::vector<std::string>& ReleaseLog() const { return m_releaseLog; }

    // --- used by the layer itself
    // Counts the call; returns the planned failure's code, or DD_OK.
    HRESULT Enter(DisplayCall call);
    void Released(const std::string& what) { m_releaseLog.push_back(what); }
    void SurfaceMade(class SoftwareSurface* s);
    void SurfaceGone(class SoftwareSurface* s);
    void DisplayMade() { ++m_liveDisplays; }
    void DisplayGone() { --m_liveDisplays; }
    void ClipperMade() { ++m_liveClippers; }
    void ClipperGone() { --m_liveClippers; }

private:
    struct Plan {
        int skip = 0;
        int times = 0;
        HRESULT code = DD_OK;
    };
    std::array<Plan, static_cast<int>(DisplayCall::Count)> m_plans{};
    std::array<int, static_cast<int>(DisplayCall::Count)> m_calls{};
    std::vector<class SoftwareSurface*> m_surfaces;
    std::vector<std::string> m_releaseLog;
    int m_liveDisplays = 0;
    int m_liveClippers = 0;
};

}  // namespace lumi
