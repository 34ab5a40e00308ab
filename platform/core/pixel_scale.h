// Pictures made bigger or smaller for a screen that is not the size they were drawn at: whole
// magnification (each pixel a factor x factor block, crisp at every depth) and an area-averaging
// reduction. The magnifying row kernels are vectorised (SSSE3 always on x86, AVX2 when the
// processor has it) and write exactly the bytes of the plain rule.
#pragma once
#include <cstdint>

#include "platform/core/pixels.h"
#include "platform/core/types.h"

namespace lumi {

constexpr int kMaxMagnification = 8;

// Writes each of the `width` pixels of `src` `factor` times side by side (factor 1 to 8):
// width x factor pixels in all.
using MagnifyRowFn = void (*)(std::uint8_t* dst, const std::uint8_t* src, int width, int factor);

// The plain rule, for a pixel of any bpp bytes.
void MagnifyRowPlain(std::uint8_t* dst, const std::uint8_t* src, int width, int bpp, int factor);

enum class ScaleKernel { Plain, Ssse3, Avx2 };

// The fastest row kernel for a pixel size (1 to 4 bytes) on this processor, chosen once; or the
// one asked for, falling back to one the processor can run.
MagnifyRowFn MagnifyRowFor(int bpp);
MagnifyRowFn MagnifyRowFor(int bpp, ScaleKernel kernel);

// Magnifies `area` of `src` (clipped to it) into `dst`: source pixel (x, y) becomes the block at
// origin + (x, y) x factor. The blocks are clipped to `dst`. Both buffers have the same format.
// Returns the rectangle of `dst` written (empty when none).
RECT MagnifyArea(const PixelBuffer& src, RECT area, PixelBuffer& dst, POINT origin, int factor,
                 MagnifyRowFn row = nullptr);

// Reduces the whole of `src` onto the rectangle `to` of `dst`: each destination pixel is the
// area-weighted mean colour of the source pixels under it. Only the destination pixels whose
// footprint meets `area` of the source are made again. Returns the rectangle of `dst` written.
RECT ReduceArea(const PixelBuffer& src, RECT area, PixelBuffer& dst, RECT to);
// The destination pixels (in `to`, before any clipping to a buffer) whose footprint meets `area`
// of a source of `src` pixels: what ReduceArea makes again for that area.
RECT ReducedFootprint(SIZE src, RECT area, RECT to);

}  // namespace lumi
