#include "engine/index_convert.h"

#include "platform/core/cpu_features.h"

#include <cstring>

#ifdef LUMI_X86
#include <immintrin.h>
#endif

namespace lumi {

void IndexTable::Prepare(std::uint32_t keyPixel) {
    const std::uint32_t mask = bpp >= 4 ? 0xFFFFFFFFu : (1u << (8 * bpp)) - 1;
    keyIndexCount = 0;
    firstKeyIndex = 0;
    for (int n = 0; n < 256; ++n) {
        isKey[n] = ((pixelOf[n] ^ keyPixel) & mask) == 0;
        if (isKey[n] && keyIndexCount++ == 0) firstKeyIndex = static_cast<std::uint8_t>(n);
        for (int b = 0; b < 4; ++b) planes[b][n] = static_cast<std::uint8_t>(pixelOf[n] >> (8 * b));
        planes[4][n] = isKey[n] ? 0xFF : 0;
    }
}

namespace {

// Eight indexes at a time; the key flags of eight at once when one index is the key, else
// looked up.
template <int Bpp>
void PlainRow(const IndexTable& t, const std::uint8_t* in, std::uint8_t* out, int width, std::uint64_t* flags) {
    auto put = [&](int j, std::uint32_t v) { std::memcpy(out + static_cast<std::ptrdiff_t>(j) * Bpp, &v, Bpp); };
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    const std::uint64_t keys = 0x0101010101010101ULL * t.firstKeyIndex;
    std::uint64_t word = 0;
    int j = 0;
    for (; j + 8 <= width; j += 8) {
        std::uint64_t q;
        std::memcpy(&q, in + j, 8);
        if constexpr (Bpp == 2) {
            for (int k = 0; k < 8; k += 2) {  // two pixels per store
                const std::uint32_t pair = t.pixelOf[(q >> (8 * k)) & 0xFF] | (t.pixelOf[(q >> (8 * k + 8)) & 0xFF] << 16);
                std::memcpy(out + static_cast<std::ptrdiff_t>(j + k) * 2, &pair, 4);
            }
        } else {
            for (int k = 0; k < 8; ++k) put(j + k, t.pixelOf[(q >> (8 * k)) & 0xFF]);
        }
        std::uint64_t byteFlags = 0;
        if (t.keyIndexCount == 1) {
            const std::uint64_t x = q ^ keys;  // zero bytes: the key index
            const std::uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);
            byteFlags = ((zero >> 7) * 0x0102040810204080ULL) >> 56;
        } else if (t.keyIndexCount > 1) {
            for (int k = 0; k < 8; ++k) byteFlags |= static_cast<std::uint64_t>(t.isKey[(q >> (8 * k)) & 0xFF]) << k;
        }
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
    if (width & 63) flags[width >> 6] = word;
}

#ifdef LUMI_X86

#define LUMI_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// One byte plane looked up for 64 indexes: two 128-entry permutes, picked by the index's top bit.
struct Plane {
    __m512i t0, t1, t2, t3;
};

LUMI_AVX512 inline Plane LoadPlane(const std::uint8_t* p) {
    return Plane{_mm512_load_si512(p), _mm512_load_si512(p + 64), _mm512_load_si512(p + 128), _mm512_load_si512(p + 192)};
}

LUMI_AVX512 inline __m512i LookUp(const Plane& p, __m512i idx, __mmask64 high) {
    const __m512i low = _mm512_permutex2var_epi8(p.t0, idx, p.t1);
    const __m512i up = _mm512_permutex2var_epi8(p.t2, idx, p.t3);
    return _mm512_mask_blend_epi8(high, low, up);
}

// 64 pixels per step: byte planes looked up and interleaved into pixels. The last step loads
// and stores only the pixels left.
template <int Bpp>
LUMI_AVX512 void Avx512Row(const IndexTable& t, const std::uint8_t* in, std::uint8_t* out, int width, std::uint64_t* flags) {
    Plane planes[Bpp];
    for (int b = 0; b < Bpp; ++b) planes[b] = LoadPlane(t.planes[b]);
    const Plane keyPlane = LoadPlane(t.planes[4]);
    // Interleaving leaves 128-bit lanes in the order of unpacking; these put them back in pixel order.
    const __m512i pairLo = _mm512_set_epi64(11, 10, 3, 2, 9, 8, 1, 0);
    const __m512i pairHi = _mm512_set_epi64(15, 14, 7, 6, 13, 12, 5, 4);
    const __m512i halvesLo = _mm512_set_epi64(11, 10, 9, 8, 3, 2, 1, 0);
    const __m512i halvesHi = _mm512_set_epi64(15, 14, 13, 12, 7, 6, 5, 4);
    for (int j = 0; j < width; j += 64) {
        const int left = width - j;
        const __mmask64 valid = left >= 64 ? ~__mmask64{0} : (__mmask64{1} << left) - 1;
        const __m512i idx = _mm512_maskz_loadu_epi8(valid, in + j);
        const __mmask64 high = _mm512_movepi8_mask(idx);
        flags[j >> 6] = _mm512_movepi8_mask(LookUp(keyPlane, idx, high)) & valid;
        std::uint8_t* o = out + static_cast<std::ptrdiff_t>(j) * Bpp;
        if constexpr (Bpp == 2) {
            const __m512i b0 = LookUp(planes[0], idx, high), b1 = LookUp(planes[1], idx, high);
            const __m512i lo = _mm512_unpacklo_epi8(b0, b1);  // lane k: pixels 16k..16k+7
            const __m512i hi = _mm512_unpackhi_epi8(b0, b1);  // lane k: pixels 16k+8..16k+15
            const __m512i first = _mm512_permutex2var_epi64(lo, pairLo, hi);
            const __m512i second = _mm512_permutex2var_epi64(lo, pairHi, hi);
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
            _mm512_mask_storeu_epi32(o, static_cast<__mmask16>(valid), _mm512_permutex2var_epi64(a0, halvesLo, a1));
            _mm512_mask_storeu_epi32(o + 64, static_cast<__mmask16>(valid >> 16), _mm512_permutex2var_epi64(a0, halvesHi, a1));
            _mm512_mask_storeu_epi32(o + 128, static_cast<__mmask16>(valid >> 32), _mm512_permutex2var_epi64(a2, halvesLo, a3));
            _mm512_mask_storeu_epi32(o + 192, static_cast<__mmask16>(valid >> 48), _mm512_permutex2var_epi64(a2, halvesHi, a3));
        }
    }
}

#endif  // LUMI_X86

}  // namespace

IndexRowFn IndexRowFor(int bpp, IndexKernel kernel) {
#ifdef LUMI_X86
    if (kernel == IndexKernel::Avx512 && ProcessorHasAvx512Vbmi()) {
        if (bpp == 2) return &Avx512Row<2>;
        if (bpp == 4) return &Avx512Row<4>;
    }
#endif
    switch (bpp) {
        case 2: return &PlainRow<2>;
        case 3: return &PlainRow<3>;
        case 4: return &PlainRow<4>;
        default: return nullptr;
    }
}

IndexRowFn IndexRowFor(int bpp) {
    static const IndexRowFn best[3] = {IndexRowFor(2, IndexKernel::Avx512), IndexRowFor(3, IndexKernel::Avx512),
                                       IndexRowFor(4, IndexKernel::Avx512)};
    return bpp >= 2 && bpp <= 4 ? best[bpp - 2] : nullptr;
}

}  // namespace lumi
