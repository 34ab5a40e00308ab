// The system's DirectDraw calls the Windows display layer makes, behind a boundary that keeps
// <ddraw.h> out of every file that also sees the program's own DirectDraw names (DD_OK,
// DDSCL_NORMAL, ... are macros there). Objects cross as opaque COM pointers, rectangles as
// boxes, results as the system's HRESULT values.
#pragma once
#include <cstdint>

#include "platform/win32/win32_api.h"

namespace lumi::win32::ddraw {

using Result = std::int32_t;
using Object = void*;  // an IUnknown of DirectDraw: the display object, a surface or a clipper

// What a surface description says, and where a lock put the pixels.
struct SurfaceInfo {
    std::uint32_t width = 0, height = 0;
    int bitCount = 0;
    std::uint32_t redMask = 0, greenMask = 0, blueMask = 0;
    bool paletteIndexed = false;
    std::uint8_t* bits = nullptr;  // locked surfaces only
    std::int32_t pitch = 0;
};

// What a surface is made from: the program's description fields, passed on as they are.
struct SurfaceRequest {
    std::uint32_t flags = 0;  // DDSD_*
    std::uint32_t caps = 0;   // DDSCAPS_*
    std::uint32_t width = 0, height = 0;
    int bitCount = 0;  // with DDSD_PIXELFORMAT
    std::uint32_t pixelFlags = 0, redMask = 0, greenMask = 0, blueMask = 0;
};

Result Create(Object* display);                      // DirectDrawCreate of the active display
Result QueryDirectDraw2(Object display, Object* v2);  // the IDirectDraw2 interface
std::uint32_t Release(Object object);
Result SetCooperativeLevel(Object v2, Handle window, std::uint32_t flags);
Result CreateSurface(Object v2, const SurfaceRequest& request, Object* surface);
Result CreateClipper(Object v2, std::uint32_t flags, Object* clipper);
Result SetClipperWindow(Object clipper, std::uint32_t flags, Handle window);
Result SetSurfaceClipper(Object surface, Object clipper);  // clipper may be null
Result Lock(Object surface, std::uint32_t flags, SurfaceInfo& out);
Result Unlock(Object surface);
// dest and source may be null (whole surfaces).
Result Blt(Object surface, const Box* dest, Object source, const Box* sourceRect, std::uint32_t flags);
Result Restore(Object surface);
Result IsLost(Object surface);
Result Describe(Object surface, SurfaceInfo& out);

}  // namespace lumi::win32::ddraw
