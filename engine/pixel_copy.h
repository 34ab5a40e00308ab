// Row copies for the per-tick draw: plain block copies, and keyed copies that compare each
// pixel with a key at the display depth. The fast versions use vector compares (SSE2 always,
// AVX2 or AVX-512 when the processor has it) and draw exactly the pixels of the plain rule.
#pragma once
#include <cstdint>

#include "platform/core/cpu_features.h"

namespace lumi {

// Writes the pixels of one row that differ from the key (or, with copyWhereEqual, that equal
// it). bpp is 1, 2, 3 or 4 bytes; 4-byte pixels are compared whole, fourth byte included.
using KeyedRowFn = void (*)(std::uint8_t* dst, const std::uint8_t* src, int width, const std::uint8_t* key,
                            bool copyWhereEqual);

// The plain per-pixel rule, for any bpp.
void KeyedRowPlain(std::uint8_t* dst, const std::uint8_t* src, int width, const std::uint8_t* key, int bpp,
                   bool copyWhereEqual);

// Avx512 needs AVX-512 BW and VL; it falls back to Avx2, which falls back to Sse2. 24-bit pixels
// always use the Sse2 kernel.
enum class CopyKernel { Plain, Sse2, Avx2, Avx512 };

// The fastest row copy for a pixel size on this processor (or the one asked for, falling back
// to one the processor can run).
KeyedRowFn KeyedRowFor(int bpp);
KeyedRowFn KeyedRowFor(int bpp, CopyKernel kernel);

}  // namespace lumi
