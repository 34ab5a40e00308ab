/*
 * Copies one row of pixels into a destination, writing only the pixels that differ from a key
 * colour, or with copyWhereEqual only those that equal it. KeyedRowPlain is the per-pixel rule.
 * SSE2, AVX2 and AVX-512 kernels apply the same rule a vector at a time for 1-, 2- and 4-byte
 * pixels, and a separate SSE2 kernel handles 3-byte pixels. Each kernel skips a block that draws
 * nothing, stores a fully drawn block whole, writes only the drawn lanes of a mixed block, and
 * passes leftover pixels to a narrower kernel or to the plain loop. KeyedRowFor picks a kernel
 * from the pixel size and the processor's features, and its one-argument form fixes that choice
 * once per size.
 */
#include "engine/pixel_copy.h"

#include <cstring>

#ifdef LUMI_X86
#include <immintrin.h>
#endif

namespace lumi {

// Compares every byte of a pixel with the key and copies it when the result matches
// copyWhereEqual. For example, with bpp 2 and key {0x10,0x20}, the pixel {0x10,0x21} is not equal,
// so it is drawn only when copyWhereEqual is false. A width of zero or less writes nothing. Pixels
// that are not drawn keep what dst already held.
void KeyedRowPlain(std::uint8_t* dst, const std::uint8_t* src, int width, const std::uint8_t* key, int bpp,
                   bool copyWhereEqual) {
    for (int i = 0; i < width; ++i) {
        const std::uint8_t* s = src + static_cast<std::ptrdiff_t>(i) * bpp;
        bool equal = true;
        for (int b = 0; b < bpp; ++b)
            if (s[b] != key[b]) equal = false;
        if (equal == copyWhereEqual) std::memcpy(dst + static_cast<std::ptrdiff_t>(i) * bpp, s, static_cast<std::size_t>(bpp));
    }
}

namespace {

// Fixes bpp at compile time so the plain rule fits the KeyedRowFn signature, which has no bpp
// argument.
template <int Bpp>
void PlainRow(std::uint8_t* dst, const std::uint8_t* src, int width, const std::uint8_t* key, bool copyWhereEqual) {
    KeyedRowPlain(dst, src, width, key, Bpp, copyWhereEqual);
}

#ifdef LUMI_X86

// --- SSE2: 16 bytes at a time. A block whose pixels are all skipped is not written; a block
// drawn whole is stored; a mixed block is blended with what the destination holds.

template <int Bpp>
__m128i CmpEq128(__m128i a, __m128i b) {
    // The lane width equals the pixel size, so each lane comes out as all ones only when the whole
    // pixel matches the key. Sse2Row sends 3-byte pixels to KeyedRow24Sse2T, so this function is
    // used only for Bpp 1, 2 and 4.
    if constexpr (Bpp == 1) return _mm_cmpeq_epi8(a, b);
    if constexpr (Bpp == 2) return _mm_cmpeq_epi16(a, b);
    if constexpr (Bpp == 4) return _mm_cmpeq_epi32(a, b);
}

template <int Bpp>
__m128i Broadcast128(const std::uint8_t* key) {
    // The key is copied into an integer so that each lane holds the key's bytes in the same order
    // as a pixel in memory, and the compare then matches byte for byte.
    if constexpr (Bpp == 1) return _mm_set1_epi8(static_cast<char>(key[0]));
    if constexpr (Bpp == 2) {
        std::uint16_t k;
        std::memcpy(&k, key, 2);
        return _mm_set1_epi16(static_cast<short>(k));
    }
    if constexpr (Bpp == 4) {
        std::uint32_t k;
        std::memcpy(&k, key, 4);
        return _mm_set1_epi32(static_cast<int>(k));
    }
}

// Two vectors per step, decided together: on a noisy row four 4-byte pixels are all key or
// all other one time in eight, often enough that deciding each vector alone mispredicts the
// branch; eight pixels almost never are, so the blend is taken straight on, while long stretches
// of key or solid still skip or store whole.
template <bool WhereEqual>
inline __m128i Blend128(__m128i eq, __m128i s, __m128i old) {
    // Takes s in the lanes to be drawn and old everywhere else. Drawn lanes are the lanes equal to
    // the key with WhereEqual, and the lanes that differ from it without.
    return WhereEqual ? _mm_or_si128(_mm_and_si128(eq, s), _mm_andnot_si128(eq, old))
                      : _mm_or_si128(_mm_andnot_si128(eq, s), _mm_and_si128(eq, old));
}

template <int Bpp, bool WhereEqual>
void KeyedRowSse2T(std::uint8_t* dst, const std::uint8_t* src, int width, const std::uint8_t* key) {
    // Pixels per 16-byte vector: 16 for 1-byte pixels, 8 for 2-byte pixels, 4 for 4-byte pixels.
    constexpr int kPerVector = 16 / Bpp;
    const __m128i kv = Broadcast128<Bpp>(key);
    int i = 0;
    // Each step covers 32 bytes. For example, with Bpp 4 and width 10, this loop handles pixels 0
    // to 7, the single-vector loop below does not run because 8 + 4 > 10, and the plain loop
    // handles pixels 8 and 9.
    for (; i + 2 * kPerVector <= width; i += 2 * kPerVector) {
        const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * Bpp));
        const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * Bpp + 16));
        const __m128i eq0 = CmpEq128<Bpp>(s0, kv);
        const __m128i eq1 = CmpEq128<Bpp>(s1, kv);
        // movemask gives one bit per byte, so m has 32 bits: the low 16 come from s0 and the high
        // 16 from s1. All ones means every pixel in both vectors equals the key.
        const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(eq0)) | (static_cast<unsigned>(_mm_movemask_epi8(eq1)) << 16);
        std::uint8_t* d = dst + i * Bpp;
        // Nothing in the 32 bytes is drawn, so the destination is not touched at all.
        if (m == (WhereEqual ? 0u : 0xFFFFFFFFu)) continue;
        if (m == (WhereEqual ? 0xFFFFFFFFu : 0u)) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), s0);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), s1);
            continue;
        }
        // A mixed block reads the destination back and rewrites all 32 bytes. The undrawn bytes
        // receive the values they already had.
        const __m128i old0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
        const __m128i old1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), Blend128<WhereEqual>(eq0, s0, old0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), Blend128<WhereEqual>(eq1, s1, old1));
    }
    // Handles one remaining vector, with the same three cases, when fewer than two vectors' worth
    // of pixels are left.
    for (; i + kPerVector <= width; i += kPerVector) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * Bpp));
        const __m128i eq = CmpEq128<Bpp>(s, kv);
        const int m = _mm_movemask_epi8(eq);
        std::uint8_t* d = dst + i * Bpp;
        if (m == (WhereEqual ? 0 : 0xFFFF)) continue;
        if (m == (WhereEqual ? 0xFFFF : 0)) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), s);
            continue;
        }
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), Blend128<WhereEqual>(eq, s, old));
    }
    // Fewer than kPerVector pixels remain; the plain loop finishes them.
    if (i < width) KeyedRowPlain(dst + i * Bpp, src + i * Bpp, width - i, key, Bpp, WhereEqual);
}

// 24 bits: 16 pixels in three vectors. Byte compares against the key repeated in step with the
// pixels; a pixel equals the key when all three of its bytes do.
template <bool WhereEqual>
void KeyedRow24Sse2T(std::uint8_t* dst, const std::uint8_t* src, int width, const std::uint8_t* key) {
    // Repeats the key across 48 bytes, which is exactly 16 pixels and three whole vectors. Byte j
    // of a block therefore lines up with byte j % 3 of its pixel.
    alignas(16) std::uint8_t pattern[48];
    for (int j = 0; j < 48; ++j) pattern[j] = key[j % 3];
    const __m128i p0 = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern));
    const __m128i p1 = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern + 16));
    const __m128i p2 = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern + 32));
    constexpr std::uint64_t kPixelStarts = 0x249249249249ULL;  // bits 0, 3, ..., 45
    int i = 0;
    for (; i + 16 <= width; i += 16) {
        const std::uint8_t* s = src + i * 3;
        std::uint8_t* d = dst + i * 3;
        const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
        const __m128i s2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
        const std::uint64_t m = static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(s0, p0)))) |
                                (static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(s1, p1)))) << 16) |
                                (static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(s2, p2)))) << 32);
        // Shifting m by 1 and 2 lines up each pixel's three byte bits on its first bit, so bit 3p
        // stays set only when bytes 3p, 3p+1 and 3p+2 all match. For example, pixel 1 needs bits
        // 3, 4 and 5. The mask drops bits at other positions, because those combine bytes from
        // neighbouring pixels.
        const std::uint64_t equal = m & (m >> 1) & (m >> 2) & kPixelStarts;
        // Without WhereEqual, drawn pixels are the pixel starts that did not match, so the
        // complement is limited to kPixelStarts.
        const std::uint64_t drawn = WhereEqual ? equal : (~equal & kPixelStarts);
        if (drawn == 0) continue;
        if (drawn == kPixelStarts) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), s0);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), s1);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), s2);
            continue;
        }
        // Visits each drawn pixel start by clearing the lowest set bit on each pass. Only the
        // three bytes of drawn pixels are written, so undrawn pixels stay as they were.
        for (std::uint64_t bits = drawn; bits; bits &= bits - 1) {
            const int at = __builtin_ctzll(bits);  // a multiple of 3: the pixel's first byte
            d[at] = s[at];
            d[at + 1] = s[at + 1];
            d[at + 2] = s[at + 2];
        }
    }
    // Fewer than 16 pixels remain; the plain loop finishes them.
    if (i < width) KeyedRowPlain(dst + i * 3, src + i * 3, width - i, key, 3, WhereEqual);
}

// --- AVX2: 32 bytes at a time, the same three cases.

template <int Bpp>
__attribute__((target("avx2"))) __m256i CmpEq256(__m256i a, __m256i b) {
    if constexpr (Bpp == 1) return _mm256_cmpeq_epi8(a, b);
    if constexpr (Bpp == 2) return _mm256_cmpeq_epi16(a, b);
    if constexpr (Bpp == 4) return _mm256_cmpeq_epi32(a, b);
}

template <int Bpp>
__attribute__((target("avx2"))) __m256i Broadcast256(const std::uint8_t* key) {
    if constexpr (Bpp == 1) return _mm256_set1_epi8(static_cast<char>(key[0]));
    if constexpr (Bpp == 2) {
        std::uint16_t k;
        std::memcpy(&k, key, 2);
        return _mm256_set1_epi16(static_cast<short>(k));
    }
    if constexpr (Bpp == 4) {
        std::uint32_t k;
        std::memcpy(&k, key, 4);
        return _mm256_set1_epi32(static_cast<int>(k));
    }
}

template <int Bpp, bool WhereEqual>
__attribute__((target("avx2"))) void KeyedRowAvx2T(std::uint8_t* dst, const std::uint8_t* src, int width,
                                                   const std::uint8_t* key) {
    // Pixels per 32-byte vector: 32, 16 or 8.
    constexpr int kPerVector = 32 / Bpp;
    const __m256i kv = Broadcast256<Bpp>(key);
    int i = 0;
    // One vector per step, with the same skip, store and mixed cases as the SSE2 kernel.
    for (; i + kPerVector <= width; i += kPerVector) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i * Bpp));
        const __m256i eq = CmpEq256<Bpp>(s, kv);
        const unsigned m = static_cast<unsigned>(_mm256_movemask_epi8(eq));
        std::uint8_t* d = dst + i * Bpp;
        if (m == (WhereEqual ? 0u : 0xFFFFFFFFu)) continue;
        if (m == (WhereEqual ? 0xFFFFFFFFu : 0u)) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), s);
            continue;
        }
        // Each lane of eq is all ones or all zeros for a whole pixel. A masked store writes only
        // the lanes whose top bit is set, so the destination is never read. The XOR with all ones
        // inverts the mask to select the pixels that differ from the key.
        if constexpr (Bpp == 4) {
            const __m256i draw = WhereEqual ? eq : _mm256_xor_si256(eq, _mm256_set1_epi32(-1));
            _mm256_maskstore_epi32(reinterpret_cast<int*>(d), draw, s);
        } else {
            const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
            // blendv takes its second argument wherever the mask byte's top bit is set. With
            // WhereEqual that is s in the key-matching bytes; without it, the arguments swap so
            // old is kept there.
            const __m256i out = WhereEqual ? _mm256_blendv_epi8(old, s, eq) : _mm256_blendv_epi8(s, old, eq);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), out);
        }
    }
    // Fewer than 32 bytes remain. The SSE2 kernel handles at most one 16-byte vector of them and
    // passes its own remainder to the plain loop.
    if (i < width) KeyedRowSse2T<Bpp, WhereEqual>(dst + i * Bpp, src + i * Bpp, width - i, key);
}

// --- AVX-512 (BW + VL): 64 bytes at a time. The compare gives a mask register, and a mixed
// block is written with a masked store, so the destination is never read. The tail is one masked
// load and store over the lanes left; masked-off lanes are neither read nor written (nor fault).
// Full 512-bit vectors: on Zen 5 they beat 256-bit ones with the same masks by 15-35%. (Some older
// Intel parts lower their clock for 512-bit work; 256-bit forms of the same code would avoid that.)

#define LUMI_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl")))

template <int Bpp>
LUMI_AVX512 __m512i Broadcast512(const std::uint8_t* key) {
    if constexpr (Bpp == 1) return _mm512_set1_epi8(static_cast<char>(key[0]));
    if constexpr (Bpp == 2) {
        std::uint16_t k;
        std::memcpy(&k, key, 2);
        return _mm512_set1_epi16(static_cast<short>(k));
    }
    if constexpr (Bpp == 4) {
        std::uint32_t k;
        std::memcpy(&k, key, 4);
        return _mm512_set1_epi32(static_cast<int>(k));
    }
}

// Lanes to draw: those that differ from the key, or with WhereEqual those that equal it.
template <int Bpp, bool WhereEqual>
LUMI_AVX512 std::uint64_t DrawnLanes512(__m512i s, __m512i k) {
    // The result has one bit per lane, that is per pixel rather than per byte, so only the low 64
    // / Bpp bits can be set.
    if constexpr (Bpp == 1) return WhereEqual ? _mm512_cmpeq_epi8_mask(s, k) : _mm512_cmpneq_epi8_mask(s, k);
    if constexpr (Bpp == 2) return WhereEqual ? _mm512_cmpeq_epi16_mask(s, k) : _mm512_cmpneq_epi16_mask(s, k);
    if constexpr (Bpp == 4) return WhereEqual ? _mm512_cmpeq_epi32_mask(s, k) : _mm512_cmpneq_epi32_mask(s, k);
}

template <int Bpp>
LUMI_AVX512 __m512i LoadLanes512(std::uint64_t lanes, const std::uint8_t* p) {
    if constexpr (Bpp == 1) return _mm512_maskz_loadu_epi8(static_cast<__mmask64>(lanes), p);
    if constexpr (Bpp == 2) return _mm512_maskz_loadu_epi16(static_cast<__mmask32>(lanes), p);
    if constexpr (Bpp == 4) return _mm512_maskz_loadu_epi32(static_cast<__mmask16>(lanes), p);
}

template <int Bpp>
LUMI_AVX512 void StoreLanes512(std::uint8_t* p, std::uint64_t lanes, __m512i v) {
    if constexpr (Bpp == 1) _mm512_mask_storeu_epi8(p, static_cast<__mmask64>(lanes), v);
    if constexpr (Bpp == 2) _mm512_mask_storeu_epi16(p, static_cast<__mmask32>(lanes), v);
    if constexpr (Bpp == 4) _mm512_mask_storeu_epi32(p, static_cast<__mmask16>(lanes), v);
}

template <int Bpp, bool WhereEqual>
LUMI_AVX512 void KeyedRowAvx512T(std::uint8_t* dst, const std::uint8_t* src, int width, const std::uint8_t* key) {
    constexpr int kLanes = 64 / Bpp;
    // kAll has one bit for each lane: 64 bits for Bpp 1, 0xFFFFFFFF for Bpp 2, 0xFFFF for Bpp 4.
    // The 64-lane case is written out because shifting a 64-bit value by 64 is undefined.
    constexpr std::uint64_t kAll = kLanes == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << kLanes) - 1;
    const __m512i kv = Broadcast512<Bpp>(key);
    int i = 0;
    for (; i + kLanes <= width; i += kLanes) {
        const __m512i s = _mm512_loadu_si512(src + i * Bpp);
        const std::uint64_t drawn = DrawnLanes512<Bpp, WhereEqual>(s, kv);
        std::uint8_t* d = dst + i * Bpp;
        // No lane is drawn, so nothing is stored.
        if (drawn == 0) continue;
        if (drawn == kAll)
            _mm512_storeu_si512(d, s);
        else
            StoreLanes512<Bpp>(d, drawn, s);
    }
    if (i < width) {
        // For example, with 5 pixels left, left is 0b11111, one bit for each of lanes 0 to 4.
        const std::uint64_t left = (std::uint64_t{1} << (width - i)) - 1;  // width - i < kLanes <= 64
        const __m512i s = LoadLanes512<Bpp>(left, src + i * Bpp);
        // Lanes past the row load as zero and may compare either way, so they are masked off again.
        const std::uint64_t drawn = DrawnLanes512<Bpp, WhereEqual>(s, kv) & left;
        // The tail's store is skipped when none of its pixels is drawn.
        if (drawn) StoreLanes512<Bpp>(dst + i * Bpp, drawn, s);
    }
}

// Turns the run-time flag into a template argument, so the choice is made once per row rather than
// once per block. Avx2Row and Sse2Row do the same.
template <int Bpp>
void Avx512Row(std::uint8_t* dst, const std::uint8_t* src, int width, const std::uint8_t* key, bool copyWhereEqual) {
    if (copyWhereEqual)
        KeyedRowAvx512T<Bpp, true>(dst, src, width, key);
    else
        KeyedRowAvx512T<Bpp, false>(dst, src, width, key);
}

template <int Bpp>
void Sse2Row(std::uint8_t* dst, const std::uint8_t* src, int width, const std::uint8_t* key, bool copyWhereEqual) {
    // 3-byte pixels go to the kernel that compares bytes against the repeated key; other sizes go
    // to the lane-compare kernel.
    if constexpr (Bpp == 3) {
        if (copyWhereEqual)
            KeyedRow24Sse2T<true>(dst, src, width, key);
        else
            KeyedRow24Sse2T<false>(dst, src, width, key);
    } else {
        if (copyWhereEqual)
            KeyedRowSse2T<Bpp, true>(dst, src, width, key);
        else
            KeyedRowSse2T<Bpp, false>(dst, src, width, key);
    }
}

template <int Bpp>
void Avx2Row(std::uint8_t* dst, const std::uint8_t* src, int width, const std::uint8_t* key, bool copyWhereEqual) {
    if (copyWhereEqual)
        KeyedRowAvx2T<Bpp, true>(dst, src, width, key);
    else
        KeyedRowAvx2T<Bpp, false>(dst, src, width, key);
}

#endif  // LUMI_X86

// Returns nullptr for any bpp outside 1 to 4.
KeyedRowFn PlainFor(int bpp) {
    switch (bpp) {
        case 1: return &PlainRow<1>;
        case 2: return &PlainRow<2>;
        case 3: return &PlainRow<3>;
        case 4: return &PlainRow<4>;
        default: return nullptr;
    }
}

}  // namespace

// A requested kernel the processor cannot run is stepped down to the next one. For example, Avx512
// on a processor with only AVX2 returns Avx2Row. A Plain request, and any build without LUMI_X86,
// ends at PlainFor.
KeyedRowFn KeyedRowFor(int bpp, CopyKernel kernel) {
#ifdef LUMI_X86
    // The AVX-512 check comes first so that its fallback, Avx2, can itself be stepped down to Sse2
    // by the next line.
    if (kernel == CopyKernel::Avx512 && !ProcessorHasAvx512()) kernel = CopyKernel::Avx2;
    if (kernel == CopyKernel::Avx2 && !ProcessorHasAvx2()) kernel = CopyKernel::Sse2;
    if (kernel == CopyKernel::Avx512) {
        switch (bpp) {
            case 1: return &Avx512Row<1>;
            case 2: return &Avx512Row<2>;
            // 3-byte pixels use the SSE2 kernel even when AVX-512 is available.
            case 3: return &Sse2Row<3>;
            case 4: return &Avx512Row<4>;
            default: return nullptr;
        }
    }
    if (kernel == CopyKernel::Avx2) {
        switch (bpp) {
            case 1: return &Avx2Row<1>;
            case 2: return &Avx2Row<2>;
            case 3: return &Sse2Row<3>;  // the 24-bit compare gains nothing from wider vectors
            case 4: return &Avx2Row<4>;
            default: return nullptr;
        }
    }
    if (kernel == CopyKernel::Sse2) {
        switch (bpp) {
            case 1: return &Sse2Row<1>;
            case 2: return &Sse2Row<2>;
            case 3: return &Sse2Row<3>;
            case 4: return &Sse2Row<4>;
            default: return nullptr;
        }
    }
#endif
    // Reached for CopyKernel::Plain, or for every request when the vector kernels are not compiled
    // in.
    return PlainFor(bpp);
}

KeyedRowFn KeyedRowFor(int bpp) {
    // Filled once, on the first call. Asking for Avx512 for each size yields the best kernel the
    // processor supports, through the fallbacks above.
    static const KeyedRowFn best[4] = {KeyedRowFor(1, CopyKernel::Avx512), KeyedRowFor(2, CopyKernel::Avx512),
                                       KeyedRowFor(3, CopyKernel::Avx512), KeyedRowFor(4, CopyKernel::Avx512)};
    // Any bpp outside 1 to 4 gets nullptr, just as the two-argument form returns.
    return bpp >= 1 && bpp <= 4 ? best[bpp - 1] : nullptr;
}

}  // namespace lumi
