// Rows of 8-bit colour indexes made into display pixels through a table of the 256 colours,
// noting alongside which pixels are key-coloured. Done once per frame when it is loaded; the
// fast version (AVX-512 byte permutes, where the processor has them) gives the same bytes.
#pragma once
#include <cstdint>

namespace lumi {

// Fill bpp and pixelOf, then call Prepare with the key's pixel.
struct IndexTable {
    int bpp = 4;                       // 2, 3 or 4 bytes per pixel out
    std::uint32_t pixelOf[256] = {};   // each index's pixel, in its low bpp bytes
    // Made by Prepare:
    bool isKey[256] = {};              // the index gives the key colour (compared at bpp bytes)
    int keyIndexCount = 0;
    std::uint8_t firstKeyIndex = 0;
    alignas(64) std::uint8_t planes[5][256] = {};  // byte b of each pixel, then 0xFF where isKey

    // withPlanes false leaves `planes` as they are: only the byte-permute kernel reads them.
    void Prepare(std::uint32_t keyPixel, bool withPlanes = true);
};

// One row: width indexes in, width pixels out (no padding written), and the key flags: bit x
// of the words is pixel x's (whole words; the bits past width are 0).
using IndexRowFn = void (*)(const IndexTable& table, const std::uint8_t* in, std::uint8_t* out, int width,
                            std::uint64_t* flags);

// Plain: the rule, eight indexes per step. Sse2: one table load per pixel in 64-pixel blocks, the
// key flags from vector compares of the indexes (SSE2 is every x86-64's baseline). Avx2: the
// same with 32 indexes per compare and gathers of eight pixels (2 and 4 bytes). Avx512: byte
// permutes (needs VBMI; 2 and 4 bytes).
enum class IndexKernel { Plain, Sse2, Avx2, Avx512 };

IndexRowFn IndexRowFor(int bpp);
// Whether IndexRowFor(bpp) or IndexSpanFor(bpp) reads the table's planes.
bool IndexRowNeedsPlanes(int bpp);
// Falls back to the best lower kernel the processor (and LUMIDREA_CPU) allows for that size.
IndexRowFn IndexRowFor(int bpp, IndexKernel kernel);

// The key flags of one row alone, as a row kernel gives them, without making its pixels: a
// row's runs are known before any of its pixels is made, so each pixel is made once, where it
// is kept.
using IndexFlagsFn = void (*)(const IndexTable& table, const std::uint8_t* in, int width, std::uint64_t* flags);
IndexFlagsFn IndexFlagsFor();
IndexFlagsFn IndexFlagsFor(IndexKernel kernel);

// n pixels alone (no flags, any n from 1): one run of a row, or a whole row. Writes nothing past
// the n pixels.
using IndexSpanFn = void (*)(const IndexTable& table, const std::uint8_t* in, std::uint8_t* out, int n);
IndexSpanFn IndexSpanFor(int bpp);
IndexSpanFn IndexSpanFor(int bpp, IndexKernel kernel);

}  // namespace lumi
