/*
 * Turns rows of 8-bit palette indexes into 16-, 24- or 32-bit pixels through an IndexTable, and
 * marks key-coloured pixels one bit each, bit j of word j / 64. Prepare must run before any kernel
 * reads the table, with pixelOf and bpp already set. It fills isKey, the count and first of the
 * key indexes, and optionally the byte planes the AVX-512 kernels read. A row kernel gives pixels
 * and flags, a flags kernel flags alone, and a span kernel pixels alone, each in plain, SSE2, AVX2
 * and AVX-512 VBMI forms. The For functions pick one by request, pixel size and processor, and
 * their no-argument forms keep the best in a static.
 */
#include "engine/index_convert.h"

#include "platform/core/cpu_features.h"

#include <cstring>

#ifdef LUMI_X86
#include <immintrin.h>
#endif

namespace lumi {

// mask keeps the low 8 * bpp bits, so spare high bytes of an entry do not hide a match; at 16
// bits, for example, it is 0xFFFF. bpp 4 takes all 32 bits directly, because shifting 1 by 32 is
// undefined.
void IndexTable::Prepare(std::uint32_t keyPixel, bool withPlanes) {
    const std::uint32_t mask = bpp >= 4 ? 0xFFFFFFFFu : (1u << (8 * bpp)) - 1;
    keyIndexCount = 0;
    firstKeyIndex = 0;
    for (int n = 0; n < 256; ++n) {
        isKey[n] = ((pixelOf[n] ^ keyPixel) & mask) == 0;
        // The post-increment makes the test true only for the first match, so firstKeyIndex is the
        // lowest key index while keyIndexCount counts them all.
        if (isKey[n] && keyIndexCount++ == 0) firstKeyIndex = static_cast<std::uint8_t>(n);
    }
    if (!withPlanes) return;
    for (int n = 0; n < 256; ++n) {
        // planes[b] holds byte b of every entry. planes[4] holds 0xFF for key indexes, whose top
        // bit the AVX-512 row turns into a flag.
        for (int b = 0; b < 4; ++b) planes[b][n] = static_cast<std::uint8_t>(pixelOf[n] >> (8 * b));
        planes[4][n] = isKey[n] ? 0xFF : 0;
    }
}

// True when IndexRowFor(bpp) picks the AVX-512 row. That row and the AVX-512 span read t.planes,
// so Prepare must then run with withPlanes.
bool IndexRowNeedsPlanes(int bpp) { return (bpp == 2 || bpp == 4) && ProcessorHasAvx512Vbmi(); }

namespace {

// Eight indexes at a time; the key flags of eight at once when one index is the key, else
// looked up.
template <int Bpp>
void PlainRow(const IndexTable& t, const std::uint8_t* in, std::uint8_t* out, int width, std::uint64_t* flags) {
    // Copies the first Bpp bytes of v, which are the pixel's low bytes on a little-endian
    // processor.
    auto put = [&](int j, std::uint32_t v) { std::memcpy(out + static_cast<std::ptrdiff_t>(j) * Bpp, &v, Bpp); };
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    // The key index repeated in all eight bytes, to find it among eight indexes at once.
    const std::uint64_t keys = 0x0101010101010101ULL * t.firstKeyIndex;
    std::uint64_t word = 0;
    int j = 0;
    for (; j + 8 <= width; j += 8) {
        std::uint64_t q;
        std::memcpy(&q, in + j, 8);
        if constexpr (Bpp == 2) {
            for (int k = 0; k < 8; k += 2) {  // two pixels per store
                // The second pixel goes into the upper 16 bits, so it lands two bytes after the
                // first in memory.
                const std::uint32_t pair = t.pixelOf[(q >> (8 * k)) & 0xFF] | (t.pixelOf[(q >> (8 * k + 8)) & 0xFF] << 16);
                std::memcpy(out + static_cast<std::ptrdiff_t>(j + k) * 2, &pair, 4);
            }
        } else {
            for (int k = 0; k < 8; ++k) put(j + k, t.pixelOf[(q >> (8 * k)) & 0xFF]);
        }
        std::uint64_t byteFlags = 0;
        if (t.keyIndexCount == 1) {
            const std::uint64_t x = q ^ keys;  // zero bytes: the key index
            // Each zero byte of x gets its top bit set here, and no other byte does. Adding 0x7F
            // to the low seven bits sets bit 7 when any of them is set, or-ing x catches bit 7
            // itself, and no carry crosses a byte.
            const std::uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);
            // Shifted down, the flags sit at bits 8k. The multiply sends bit 8k to bit 56 + k
            // without collisions, so the top byte holds them in order. With only byte 2 equal to
            // the key, zero >> 7 is 1 << 16 and byteFlags is 0b100.
            byteFlags = ((zero >> 7) * 0x0102040810204080ULL) >> 56;
        } else if (t.keyIndexCount > 1) {
            for (int k = 0; k < 8; ++k) byteFlags |= static_cast<std::uint64_t>(t.isKey[(q >> (8 * k)) & 0xFF]) << k;
        }
        // j steps by eight from 0, so each group of eight flags lands at bit j & 63. At 56 the
        // word is full and is stored.
        word |= byteFlags << (j & 63);
        if ((j & 63) == 56) {
            flags[j >> 6] = word;
            word = 0;
        }
    }
    for (; j < width; ++j) {
        put(j, t.pixelOf[in[j]]);
        word |= static_cast<std::uint64_t>(t.isKey[in[j]]) << (j & 63);
        if ((j & 63) == 63) {
            flags[j >> 6] = word;
            word = 0;
        }
    }
    // A partial last word is stored here. With width 70, the block loop stores word 0 at j = 56,
    // the tail puts pixels 64 to 69 in bits 0 to 5, and 70 & 63 = 6 stores word 1.
    if (width & 63) flags[width >> 6] = word;
}

#ifdef LUMI_X86

// --- SSE2 and AVX2: 64 pixels per block. Each pixel is one table load and one store; the key
// flags of the block come from compares of its indexes with the key's index when exactly one
// index gives the key (the usual frame), from the table otherwise.

// Key flags of 64 indexes by the table, eight at a time.
inline std::uint64_t FlagsByTable(const IndexTable& t, const std::uint8_t* in) {
    std::uint64_t word = 0;
    for (int k = 0; k < 64; ++k) word |= static_cast<std::uint64_t>(t.isKey[in[k]]) << k;
    return word;
}

inline std::uint64_t KeyIndexFlagsSse2(const std::uint8_t* in, __m128i keyIndex) {
    auto half = [&](int at) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at + 16));
        // cmpeq gives 0xFF in each byte equal to the key, and movemask gathers their top bits, 16
        // per load. Four loads make the 64 flags in pixel order.
        return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, keyIndex))) |
               (static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, keyIndex))) << 16);
    };
    return half(0) | (static_cast<std::uint64_t>(half(32)) << 32);
}

inline std::uint64_t KeyIndexFlagsSse2(const std::uint8_t* in, std::uint8_t key) {
    return KeyIndexFlagsSse2(in, _mm_set1_epi8(static_cast<char>(key)));
}

__attribute__((target("avx2"))) inline std::uint64_t KeyIndexFlagsAvx2(const std::uint8_t* in, std::uint8_t key) {
    const __m256i keyIndex = _mm256_set1_epi8(static_cast<char>(key));
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32));
    // Each 32-bit movemask is cast to unsigned before widening, so a set bit 31 does not
    // sign-extend into the upper 32 flags.
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, keyIndex)))) |
           (static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, keyIndex)))) << 32);
}

// One pixel stored at its bpp bytes. At 24 bits four bytes are written: the fourth is the next
// pixel's first and is overwritten by it, so the caller keeps this off a row's last pixel.
template <int Bpp>
inline void PutPixel(std::uint8_t* out, std::uint32_t v) {
    if constexpr (Bpp == 2) {
        const std::uint16_t p = static_cast<std::uint16_t>(v);
        std::memcpy(out, &p, 2);
    } else {
        std::memcpy(out, &v, 4);
    }
}

// Four 32-bit pixels looked up into one vector: fresh rows take a 16-byte store far better than
// four 4-byte ones (each small store to a line not yet in the cache holds up the stores behind it).
inline __m128i FourPixels(const std::uint32_t* table, std::uint32_t q) {
    const __m128i a = _mm_cvtsi32_si128(static_cast<int>(table[q & 0xFF]));
    const __m128i b = _mm_cvtsi32_si128(static_cast<int>(table[(q >> 8) & 0xFF]));
    const __m128i c = _mm_cvtsi32_si128(static_cast<int>(table[(q >> 16) & 0xFF]));
    const __m128i d = _mm_cvtsi32_si128(static_cast<int>(table[q >> 24]));
    // Unpacking a with b and c with d, then the two pairs, keeps the four pixels in index order
    // from low to high.
    return _mm_unpacklo_epi64(_mm_unpacklo_epi32(a, b), _mm_unpacklo_epi32(c, d));
}

template <int Bpp>
inline void LookUp64(const IndexTable& t, const std::uint8_t* in, std::uint8_t* out) {
    if constexpr (Bpp == 4) {
#pragma GCC unroll 8
        for (int k = 0; k < 64; k += 8) {
            std::uint64_t q;
            std::memcpy(&q, in + k, 8);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k * 4), FourPixels(t.pixelOf, static_cast<std::uint32_t>(q)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k * 4 + 16), FourPixels(t.pixelOf, static_cast<std::uint32_t>(q >> 32)));
        }
    } else {
#pragma GCC unroll 16
        for (int k = 0; k < 64; ++k) PutPixel<Bpp>(out + k * Bpp, t.pixelOf[in[k]]);
    }
}

// Eight pixels gathered from the table at once.
template <int Bpp>
__attribute__((target("avx2"))) inline void Gather64(const IndexTable& t, const std::uint8_t* in, std::uint8_t* out) {
    const int* table = reinterpret_cast<const int*>(t.pixelOf);
    for (int k = 0; k < 64; k += 8) {
        // The eight indexes are zero-extended to 32 bits and gathered with scale 4, one table
        // entry each.
        const __m256i idx = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + k)));
        const __m256i px = _mm256_i32gather_epi32(table, idx, 4);
        if constexpr (Bpp == 4) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k * 4), px);
        } else {
            // Low halves of the eight words, in order, into 16 bytes.
            const __m256i lowHalves = _mm256_shuffle_epi8(
                px, _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 4, 5, 8, 9, 12, 13, -1,
                                     -1, -1, -1, -1, -1, -1, -1));
            // The shuffle leaves four pixels in the low eight bytes of each 128-bit half. 0x08
            // moves quarter 0 and then quarter 2 to the bottom, so the low 16 bytes hold all eight
            // pixels in order.
            const __m256i packed = _mm256_permute4x64_epi64(lowHalves, 0x08);  // quarters 0 and 2
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k * 2), _mm256_castsi256_si128(packed));
        }
    }
}

// Pixels [from, width) by the plain rule, their flags put into the words.
template <int Bpp>
void RowTail(const IndexTable& t, const std::uint8_t* in, std::uint8_t* out, int from, int width, std::uint64_t* flags) {
    // from is a multiple of 64 and at most 64 pixels remain, so one word takes all their flags.
    // memcpy writes exactly Bpp bytes, so the row's last pixel never spills.
    if (from >= width) return;
    std::uint64_t word = 0;
    for (int j = from; j < width; ++j) {
        std::memcpy(out + static_cast<std::ptrdiff_t>(j) * Bpp, &t.pixelOf[in[j]], Bpp);
        word |= static_cast<std::uint64_t>(t.isKey[in[j]]) << (j & 63);
    }
    flags[from >> 6] = word;  // from is a multiple of 64
}

template <int Bpp, bool Avx2>
inline void BlockRowT(const IndexTable& t, const std::uint8_t* in, std::uint8_t* out, int width, std::uint64_t* flags) {
    // At 24 bits a block's last store reaches one byte into the next pixel: blocks stop before the last pixel.
    const int blocksEnd = Bpp == 3 ? (width - 1) & ~63 : width & ~63;
    int j = 0;
    for (; j < blocksEnd; j += 64) {
        // 24-bit pixels have no gather form, so they always take the table loads, even under AVX2.
        if constexpr (Avx2 && Bpp != 3)
            Gather64<Bpp>(t, in + j, out + static_cast<std::ptrdiff_t>(j) * Bpp);
        else
            LookUp64<Bpp>(t, in + j, out + static_cast<std::ptrdiff_t>(j) * Bpp);
        std::uint64_t word;
        if (t.keyIndexCount == 1) {
            if constexpr (Avx2)
                word = KeyIndexFlagsAvx2(in + j, t.firstKeyIndex);
            else
                word = KeyIndexFlagsSse2(in + j, t.firstKeyIndex);
        } else {
            // With no key index every flag is zero without reading the indexes; with several, the
            // table is read per pixel.
            word = t.keyIndexCount == 0 ? 0 : FlagsByTable(t, in + j);
        }
        flags[j >> 6] = word;
    }
    RowTail<Bpp>(t, in, out, j, width, flags);
}

template <int Bpp>
void Sse2Row(const IndexTable& t, const std::uint8_t* in, std::uint8_t* out, int width, std::uint64_t* flags) {
    BlockRowT<Bpp, false>(t, in, out, width, flags);
}

template <int Bpp>
__attribute__((target("avx2"), flatten)) void Avx2Row(const IndexTable& t, const std::uint8_t* in, std::uint8_t* out, int width,
                                                      std::uint64_t* flags) {
    BlockRowT<Bpp, true>(t, in, out, width, flags);
}

// --- Key flags alone: 64 indexes per compare step where one index is the key, else the table.
template <bool Avx2>
inline void RowFlagsT(const IndexTable& t, const std::uint8_t* in, int width, std::uint64_t* flags) {
    int j = 0;
    if (t.keyIndexCount == 1) {
        // The key's index read once: the stores to the flags might otherwise be taken to change it.
        const std::uint8_t key = t.firstKeyIndex;
        std::uint64_t* word = flags;
        if constexpr (Avx2) {
            for (; j + 64 <= width; j += 64) *word++ = KeyIndexFlagsAvx2(in + j, key);
        } else {
            const __m128i keyIndex = _mm_set1_epi8(static_cast<char>(key));
            for (; j + 64 <= width; j += 64) *word++ = KeyIndexFlagsSse2(in + j, keyIndex);
        }
    } else if (t.keyIndexCount == 0) {
        // No index gives the key, so whole words are zero; the loop below then finishes only a
        // last partial word.
        for (; j + 64 <= width; j += 64) flags[j >> 6] = 0;
    }
    // With two or more key indexes this loop does the whole row by the table; otherwise it does
    // only what is left after the whole words.
    for (; j < width; j += 64) {
        const int end = width - j < 64 ? width - j : 64;
        std::uint64_t word = 0;
        for (int k = 0; k < end; ++k) word |= static_cast<std::uint64_t>(t.isKey[in[j + k]]) << k;
        flags[j >> 6] = word;
    }
}

void Sse2Flags(const IndexTable& t, const std::uint8_t* in, int width, std::uint64_t* flags) {
    RowFlagsT<false>(t, in, width, flags);
}

__attribute__((target("avx2"), flatten)) void Avx2Flags(const IndexTable& t, const std::uint8_t* in, int width,
                                                        std::uint64_t* flags) {
    RowFlagsT<true>(t, in, width, flags);
}

// --- Spans: pixels alone. Whole vectors, the last one ending at the span's end over the one
// before, so a run of any length takes no pixel-by-pixel tail.

inline void Sse2Span4(const IndexTable& t, const std::uint8_t* in, std::uint8_t* out, int n) {
    // Fewer than four pixels cannot take a 16-byte store without writing past the span.
    if (n < 4) {
        for (int k = 0; k < n; ++k) PutPixel<4>(out + k * 4, t.pixelOf[in[k]]);
        return;
    }
    auto put = [&](int k) {
        std::uint32_t q;
        std::memcpy(&q, in + k, 4);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k * 4), FourPixels(t.pixelOf, q));
    };
    int k = 0;
    auto eight = [&](int at) {
        std::uint64_t q;
        std::memcpy(&q, in + at, 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at * 4), FourPixels(t.pixelOf, static_cast<std::uint32_t>(q)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at * 4 + 16), FourPixels(t.pixelOf, static_cast<std::uint32_t>(q >> 32)));
    };
    // Eight indexes to a load, two loads a step.
    for (; k + 16 <= n; k += 16) {
        eight(k);
        eight(k + 8);
    }
    if (k + 8 <= n) {
        eight(k);
        k += 8;
    }
    if (k + 4 <= n) {
        put(k);
        k += 4;
    }
    // Example with n = 13: the steps write pixels 0 to 7, then 8 to 11, and this store rewrites 9
    // to 12 with the same values.
    if (k < n) put(n - 4);
}

template <int Bpp>
void Sse2Span(const IndexTable& t, const std::uint8_t* in, std::uint8_t* out, int n) {
    if constexpr (Bpp == 4) {
        Sse2Span4(t, in, out, n);
    } else if constexpr (Bpp == 3) {
        // Four bytes a pixel, the fourth overwritten by the next; the last pixel three.
#pragma GCC unroll 8
        for (int k = 0; k < n - 1; ++k) PutPixel<4>(out + k * 3, t.pixelOf[in[k]]);
        // The last pixel takes exactly three bytes, so nothing past the span is written; the span
        // must hold at least one pixel.
        std::memcpy(out + (n - 1) * 3, &t.pixelOf[in[n - 1]], 3);
    } else {
#pragma GCC unroll 8
        for (int k = 0; k < n; ++k) PutPixel<2>(out + k * 2, t.pixelOf[in[k]]);
    }
}

template <int Bpp>
__attribute__((target("avx2"))) inline void Gather8(const IndexTable& t, const std::uint8_t* in, std::uint8_t* out) {
    const __m256i idx = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in)));
    const __m256i px = _mm256_i32gather_epi32(reinterpret_cast<const int*>(t.pixelOf), idx, 4);
    if constexpr (Bpp == 4) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), px);
    } else {
        const __m256i lowHalves = _mm256_shuffle_epi8(
            px, _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 4, 5, 8, 9, 12, 13, -1, -1,
                                 -1, -1, -1, -1, -1, -1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(_mm256_permute4x64_epi64(lowHalves, 0x08)));
    }
}

template <int Bpp>
__attribute__((target("avx2"))) void Avx2Span(const IndexTable& t, const std::uint8_t* in, std::uint8_t* out, int n) {
    // Under eight pixels the span cannot fill one gather, so the SSE2 code takes it.
    if (n < 8) {
        Sse2Span<Bpp>(t, in, out, n);
        return;
    }
    int k = 0;
    for (; k + 8 <= n; k += 8) Gather8<Bpp>(t, in + k, out + k * Bpp);
    // The last gather ends at the span's end, over pixels already written with the same values: n
    // = 13 gathers pixels 0 to 7, then 5 to 12.
    if (k < n) Gather8<Bpp>(t, in + n - 8, out + (n - 8) * Bpp);
}

#define LUMI_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// One byte plane looked up for 64 indexes: two 128-entry permutes, picked by the index's top bit.
struct Plane {
    // The 256 table bytes of one plane, 64 bytes to a vector.
    __m512i t0, t1, t2, t3;
};

LUMI_AVX512 inline Plane LoadPlane(const std::uint8_t* p) {
    // These are aligned loads, so each plane must start on a 64-byte boundary.
    return Plane{_mm512_load_si512(p), _mm512_load_si512(p + 64), _mm512_load_si512(p + 128), _mm512_load_si512(p + 192)};
}

LUMI_AVX512 inline __m512i LookUp(const Plane& p, __m512i idx, __mmask64 high) {
    const __m512i low = _mm512_permutex2var_epi8(p.t0, idx, p.t1);
    const __m512i up = _mm512_permutex2var_epi8(p.t2, idx, p.t3);
    // permutex2var_epi8 reads only the low seven bits of each index, so t0 and t1 serve indexes 0
    // to 127 and t2 and t3 the rest. high, the indexes' top bits, picks between the two results.
    return _mm512_mask_blend_epi8(high, low, up);
}

// 64 pixels per step: byte planes looked up and interleaved into pixels. The last step loads
// and stores only the pixels left.
template <int Bpp, bool Flags = true>
LUMI_AVX512 void Avx512Row(const IndexTable& t, const std::uint8_t* in, std::uint8_t* out, int width, std::uint64_t* flags) {
    Plane planes[Bpp];
    for (int b = 0; b < Bpp; ++b) planes[b] = LoadPlane(t.planes[b]);
    Plane keyPlane{};
    if constexpr (Flags) keyPlane = LoadPlane(t.planes[4]);
    // Interleaving leaves 128-bit lanes in the order of unpacking; these put them back in pixel order.
    const __m512i pairLo = _mm512_set_epi64(11, 10, 3, 2, 9, 8, 1, 0);
    const __m512i pairHi = _mm512_set_epi64(15, 14, 7, 6, 13, 12, 5, 4);
    const __m512i halvesLo = _mm512_set_epi64(11, 10, 9, 8, 3, 2, 1, 0);
    const __m512i halvesHi = _mm512_set_epi64(15, 14, 13, 12, 7, 6, 5, 4);
    for (int j = 0; j < width; j += 64) {
        const int left = width - j;
        // For left = 10, valid is the low ten bits. The masked load reads no index past the row
        // and zeroes the rest, and the flags and every store are masked the same way.
        const __mmask64 valid = left >= 64 ? ~__mmask64{0} : (__mmask64{1} << left) - 1;
        const __m512i idx = _mm512_maskz_loadu_epi8(valid, in + j);
        const __mmask64 high = _mm512_movepi8_mask(idx);
        if constexpr (Flags) flags[j >> 6] = _mm512_movepi8_mask(LookUp(keyPlane, idx, high)) & valid;
        std::uint8_t* o = out + static_cast<std::ptrdiff_t>(j) * Bpp;
        if constexpr (Bpp == 2) {
            const __m512i b0 = LookUp(planes[0], idx, high), b1 = LookUp(planes[1], idx, high);
            const __m512i lo = _mm512_unpacklo_epi8(b0, b1);  // lane k: pixels 16k..16k+7
            const __m512i hi = _mm512_unpackhi_epi8(b0, b1);  // lane k: pixels 16k+8..16k+15
            // pairLo takes lane 0 of lo, lane 0 of hi, then lane 1 of each, giving pixels 0 to 31
            // in order; pairHi does lanes 2 and 3 for pixels 32 to 63. Indexes 8 to 15 select from
            // the second operand.
            const __m512i first = _mm512_permutex2var_epi64(lo, pairLo, hi);
            const __m512i second = _mm512_permutex2var_epi64(lo, pairHi, hi);
            // Each 16-bit store covers 32 pixels, so its mask is the matching 32 bits of valid.
            _mm512_mask_storeu_epi16(o, static_cast<__mmask32>(valid), first);
            _mm512_mask_storeu_epi16(o + 64, static_cast<__mmask32>(valid >> 32), second);
        } else {
            const __m512i b0 = LookUp(planes[0], idx, high), b1 = LookUp(planes[1], idx, high);
            const __m512i b2 = LookUp(planes[2], idx, high), b3 = LookUp(planes[3], idx, high);
            const __m512i l01 = _mm512_unpacklo_epi8(b0, b1), h01 = _mm512_unpackhi_epi8(b0, b1);
            const __m512i l23 = _mm512_unpacklo_epi8(b2, b3), h23 = _mm512_unpackhi_epi8(b2, b3);
            // Lane k of q0..q3: pixels 16k+0..3, +4..7, +8..11, +12..15.
            const __m512i q0 = _mm512_unpacklo_epi16(l01, l23), q1 = _mm512_unpackhi_epi16(l01, l23);
            const __m512i q2 = _mm512_unpacklo_epi16(h01, h23), q3 = _mm512_unpackhi_epi16(h01, h23);
            const __m512i a0 = _mm512_permutex2var_epi64(q0, pairLo, q1);  // pixels 0-7, 16-23
            const __m512i a1 = _mm512_permutex2var_epi64(q2, pairLo, q3);  // 8-15, 24-31
            const __m512i a2 = _mm512_permutex2var_epi64(q0, pairHi, q1);  // 32-39, 48-55
            const __m512i a3 = _mm512_permutex2var_epi64(q2, pairHi, q3);  // 40-47, 56-63
            // Each 32-bit store takes 16 pixels and 16 bits of valid. halvesLo joins the low two
            // lanes of a0 and a1, giving pixels 0 to 15; halvesHi joins their upper two, giving 16
            // to 31.
            _mm512_mask_storeu_epi32(o, static_cast<__mmask16>(valid), _mm512_permutex2var_epi64(a0, halvesLo, a1));
            _mm512_mask_storeu_epi32(o + 64, static_cast<__mmask16>(valid >> 16), _mm512_permutex2var_epi64(a0, halvesHi, a1));
            _mm512_mask_storeu_epi32(o + 128, static_cast<__mmask16>(valid >> 32), _mm512_permutex2var_epi64(a2, halvesLo, a3));
            _mm512_mask_storeu_epi32(o + 192, static_cast<__mmask16>(valid >> 48), _mm512_permutex2var_epi64(a2, halvesHi, a3));
        }
    }
}

template <int Bpp>
LUMI_AVX512 void Avx512Span(const IndexTable& t, const std::uint8_t* in, std::uint8_t* out, int n) {
    // The row steps without the key plane or flags; n may be any length, since the masks handle
    // the last part.
    Avx512Row<Bpp, false>(t, in, out, n, nullptr);
}

#endif  // LUMI_X86

// Flags by the table, one word per 64 pixels, the last word partial.
void PlainFlags(const IndexTable& t, const std::uint8_t* in, int width, std::uint64_t* flags) {
    for (int j = 0; j < width; j += 64) {
        const int end = width - j < 64 ? width - j : 64;
        std::uint64_t word = 0;
        for (int k = 0; k < end; ++k) word |= static_cast<std::uint64_t>(t.isKey[in[j + k]]) << k;
        flags[j >> 6] = word;
    }
}

template <int Bpp>
void PlainSpan(const IndexTable& t, const std::uint8_t* in, std::uint8_t* out, int n) {
    for (int k = 0; k < n; ++k) std::memcpy(out + static_cast<std::ptrdiff_t>(k) * Bpp, &t.pixelOf[in[k]], Bpp);
}

}  // namespace

// Requests for AVX2 or AVX-512 get the AVX2 flags when the processor has AVX2, and any other
// request but Plain gets SSE2. Non-x86 builds always get the plain code.
IndexFlagsFn IndexFlagsFor(IndexKernel kernel) {
#ifdef LUMI_X86
    // AVX-512 adds nothing to a compare of 64 bytes.
    if ((kernel == IndexKernel::Avx2 || kernel == IndexKernel::Avx512) && ProcessorHasAvx2()) return &Avx2Flags;
    if (kernel != IndexKernel::Plain) return &Sse2Flags;
#else
    (void)kernel;
#endif
    return &PlainFlags;
}

IndexFlagsFn IndexFlagsFor() {
    // Computed on the first call only; later calls return the same pointer.
    static const IndexFlagsFn best = IndexFlagsFor(IndexKernel::Avx512);
    return best;
}

IndexSpanFn IndexSpanFor(int bpp, IndexKernel kernel) {
    // Only 16, 24 and 32 bits have spans; other sizes give null.
    if (bpp < 2 || bpp > 4) return nullptr;
#ifdef LUMI_X86
    // Each step down drops a kernel the processor lacks or that has no 24-bit form. At 24 bits,
    // for example, an AVX-512 request falls through AVX2 to Sse2Span<3>.
    if (kernel == IndexKernel::Avx512 && (!ProcessorHasAvx512Vbmi() || bpp == 3)) kernel = IndexKernel::Avx2;
    if (kernel == IndexKernel::Avx2 && (!ProcessorHasAvx2() || bpp == 3)) kernel = IndexKernel::Sse2;
    switch (kernel) {
        case IndexKernel::Avx512: return bpp == 2 ? &Avx512Span<2> : &Avx512Span<4>;
        case IndexKernel::Avx2: return bpp == 2 ? &Avx2Span<2> : &Avx2Span<4>;
        case IndexKernel::Sse2: return bpp == 2 ? &Sse2Span<2> : bpp == 3 ? &Sse2Span<3> : &Sse2Span<4>;
        case IndexKernel::Plain: break;
    }
#else
    (void)kernel;
#endif
    return bpp == 2 ? &PlainSpan<2> : bpp == 3 ? &PlainSpan<3> : &PlainSpan<4>;
}

IndexSpanFn IndexSpanFor(int bpp) {
    static const IndexSpanFn best[3] = {IndexSpanFor(2, IndexKernel::Avx512), IndexSpanFor(3, IndexKernel::Avx512),
                                        IndexSpanFor(4, IndexKernel::Avx512)};
    return bpp >= 2 && bpp <= 4 ? best[bpp - 2] : nullptr;
}

IndexRowFn IndexRowFor(int bpp, IndexKernel kernel) {
#ifdef LUMI_X86
    // 24-bit rows stop at AVX2, which does have a 24-bit row: table loads with AVX2 compares. 16-
    // and 32-bit rows with VBMI take the AVX-512 row, which needs the planes.
    if (kernel == IndexKernel::Avx512 && (!ProcessorHasAvx512Vbmi() || bpp == 3)) kernel = IndexKernel::Avx2;
    if (kernel == IndexKernel::Avx2 && !ProcessorHasAvx2()) kernel = IndexKernel::Sse2;
    if (kernel == IndexKernel::Avx512) return bpp == 2 ? &Avx512Row<2> : bpp == 4 ? &Avx512Row<4> : nullptr;
    if (kernel == IndexKernel::Avx2) {
        switch (bpp) {
            case 2: return &Avx2Row<2>;
            case 3: return &Avx2Row<3>;
            case 4: return &Avx2Row<4>;
            default: return nullptr;
        }
    }
    if (kernel == IndexKernel::Sse2) {
        switch (bpp) {
            case 2: return &Sse2Row<2>;
            case 3: return &Sse2Row<3>;
            case 4: return &Sse2Row<4>;
            default: return nullptr;
        }
    }
#else
    (void)kernel;
#endif
    // Non-x86 builds and the Plain kernel take the plain rows. As in every branch above, bpp
    // outside 2 to 4 gives null.
    switch (bpp) {
        case 2: return &PlainRow<2>;
        case 3: return &PlainRow<3>;
        case 4: return &PlainRow<4>;
        default: return nullptr;
    }
}

IndexRowFn IndexRowFor(int bpp) {
    // One choice per pixel size, made on the first call; sizes outside 2 to 4 give null without
    // touching the array.
    static const IndexRowFn best[3] = {IndexRowFor(2, IndexKernel::Avx512), IndexRowFor(3, IndexKernel::Avx512),
                                       IndexRowFor(4, IndexKernel::Avx512)};
    return bpp >= 2 && bpp <= 4 ? best[bpp - 2] : nullptr;
}

}  // namespace lumi
