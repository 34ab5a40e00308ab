// Copying a frame onto the picture a screen already shows, writing only what differs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/pixels.h"
#include "platform/core/types.h"

namespace lumi {

// Copies the `width` x `height` pixels of `from` at (sx, sy) to `to` at (dx, dy); both are of
// the same format and the area lies inside both. Only the pixels that differ are written. Returns
// where they lie in `to`, as bands of rows, top to bottom: each covers the columns its rows
// changed; bands with at most `joinGap` unchanged rows between them are one. Empty: nothing changed.
std::vector<RECT> CopyChangedPixels(PixelBuffer& to, int dx, int dy, const PixelBuffer& from, int sx, int sy,
                                    int width, int height, int joinGap);

// Makes the `size` bytes at `dst` those at `src` and returns where they differed before (what
// DifferingBytes says of them). Bytes that were equal may be written again with their own value.
using CopyDifferingFn = ByteSpan (*)(std::uint8_t* dst, const std::uint8_t* src, std::size_t size);

// The plain rule: the span found first, then copied.
ByteSpan CopyDifferingPlain(std::uint8_t* dst, const std::uint8_t* src, std::size_t size);

// The vector versions compare and copy in one pass, a register at a time, writing only the
// registers that hold a difference. Each falls back to the one below it that the processor runs.
enum class CompareKernel { Plain, Sse2, Avx2, Avx512 };
CopyDifferingFn CopyDifferingFor(CompareKernel kernel);
// The fastest one on this processor, chosen once.
CopyDifferingFn CopyDifferingFor();

}  // namespace lumi
