/*
 * Copies one pixel area onto another while finding which bytes changed, and reports the changed
 * region as row bands. CopyChangedPixels walks the area row by row and hands each row to a
 * compare-and-copy function that CopyDifferingFor picks once from the processor's vector support.
 * It then merges the returned byte spans into rectangles. The vector kernels share one macro-built
 * body that compares a register at a time and stores only registers holding a difference; short
 * rows go to the plain routine.
 */
#include "platform/core/changed_pixels.h"

#include <algorithm>
#include <cstring>

#include "platform/core/cpu_features.h"

#ifdef LUMI_X86
#include <immintrin.h>
#endif

namespace lumi {

// Nothing is written when the span is empty; the span is returned as DifferingBytes found it.
ByteSpan CopyDifferingPlain(std::uint8_t* dst, const std::uint8_t* src, std::size_t size) {
    const ByteSpan d = DifferingBytes(dst, src, size);
    if (!d.Empty()) std::memcpy(dst + d.first, src + d.first, d.end - d.first);
    return d;
}

#ifdef LUMI_X86
namespace {

// One register of bytes: the mask of the bytes of `dst` that differ from `src` (bit i for byte i),
// and the store of `src`'s.
struct Sse2Ops {
    static constexpr std::size_t kBytes = 16;
    static std::uint64_t Differing(const std::uint8_t* dst, const std::uint8_t* src) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        // cmpeq sets each equal byte to all ones, movemask packs one bit per byte, and the
        // complement marks differing bytes; masking with 0xFFFF keeps bits 16 to 63 zero.
        return static_cast<std::uint64_t>(~_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)) & 0xFFFF);
    }
    static void Copy(std::uint8_t* dst, const std::uint8_t* src) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src)));
    }
};

#define LUMI_AVX2 __attribute__((target("avx2")))
#define LUMI_AVX512 __attribute__((target("avx512f,avx512bw")))

struct Avx2Ops {
    static constexpr std::size_t kBytes = 32;
    LUMI_AVX2 static std::uint64_t Differing(const std::uint8_t* dst, const std::uint8_t* src) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
        // The complement is taken on 32 bits before widening, so the upper 32 bits of the result
        // stay zero.
        return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, b)));
    }
    LUMI_AVX2 static void Copy(std::uint8_t* dst, const std::uint8_t* src) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src)));
    }
};

struct Avx512Ops {
    static constexpr std::size_t kBytes = 64;
    LUMI_AVX512 static std::uint64_t Differing(const std::uint8_t* dst, const std::uint8_t* src) {
        return _mm512_cmpneq_epi8_mask(_mm512_loadu_si512(dst), _mm512_loadu_si512(src));
    }
    LUMI_AVX512 static void Copy(std::uint8_t* dst, const std::uint8_t* src) {
        _mm512_storeu_si512(dst, _mm512_loadu_si512(src));
    }
};

constexpr std::size_t kNone = ~std::size_t{0};

// The span grows by the differing bytes of the register at `at`, which is then copied. The last
// register overlaps bytes already made equal, which it finds equal. (A macro, as each kernel is
// compiled for its own instruction set and the register steps must inline into it.)
#define LUMI_COPY_DIFFERING_STEP(Ops, at_)                                                        \
    do {                                                                                          \
        const std::size_t at = (at_);                                                             \
        const std::uint64_t m = Ops::Differing(dst + at, src + at);                               \
        if (m) {                                                                                  \
            Ops::Copy(dst + at, src + at);                                                        \
            if (first == kNone) first = at + static_cast<std::size_t>(__builtin_ctzll(m));        \
            end = std::max(end, at + 64 - static_cast<std::size_t>(__builtin_clzll(m)));          \
        }                                                                                         \
    } while (false)
// first takes at + ctz(m) from the first nonzero mask only, and end takes at + 64 - clz(m), one
// past the highest set bit: at 32 with only bit 2 set gives first 34 and end 32 + 64 - 61 = 35.
// Sizes below one register use the plain routine, as a register load would read past the bytes.
// With size 40 and 16-byte registers, the tail register at 24 rereads 24 to 31, already equal.
#define LUMI_COPY_DIFFERING_BODY(Ops)                                                             \
    constexpr std::size_t V = Ops::kBytes;                                                        \
    if (size < V) return CopyDifferingPlain(dst, src, size);                                      \
    std::size_t first = kNone, end = 0, next = 0;                                                 \
    for (; next + V <= size; next += V) LUMI_COPY_DIFFERING_STEP(Ops, next);                      \
    if (next < size) LUMI_COPY_DIFFERING_STEP(Ops, size - V);                                     \
    return first == kNone ? ByteSpan{size, size} : ByteSpan{first, end};

ByteSpan Sse2Copy(std::uint8_t* dst, const std::uint8_t* src, std::size_t size) { LUMI_COPY_DIFFERING_BODY(Sse2Ops) }
// The target attribute builds this one function for AVX2, so it may only run where
// CopyDifferingFor found AVX2.
LUMI_AVX2 ByteSpan Avx2Copy(std::uint8_t* dst, const std::uint8_t* src, std::size_t size) {
    LUMI_COPY_DIFFERING_BODY(Avx2Ops)
}
LUMI_AVX512 ByteSpan Avx512Copy(std::uint8_t* dst, const std::uint8_t* src, std::size_t size) {
    LUMI_COPY_DIFFERING_BODY(Avx512Ops)
}
#undef LUMI_COPY_DIFFERING_BODY
#undef LUMI_COPY_DIFFERING_STEP

}  // namespace
#endif  // LUMI_X86

// Steps the request down until the processor, under any LUMIDREA_CPU ceiling, runs it: Avx512 to
// Avx2, then Avx2 to Sse2. Sse2 is taken without a check; Plain, and every request on a non-x86
// build, ends at the plain routine.
CopyDifferingFn CopyDifferingFor(CompareKernel kernel) {
#ifdef LUMI_X86
    if (kernel == CompareKernel::Avx512 && !ProcessorHasAvx512()) kernel = CompareKernel::Avx2;
    if (kernel == CompareKernel::Avx2 && !ProcessorHasAvx2()) kernel = CompareKernel::Sse2;
    switch (kernel) {
        case CompareKernel::Avx512: return &Avx512Copy;
        case CompareKernel::Avx2: return &Avx2Copy;
        case CompareKernel::Sse2: return &Sse2Copy;
        case CompareKernel::Plain: break;
    }
#else
    (void)kernel;
#endif
    return &CopyDifferingPlain;
}

CopyDifferingFn CopyDifferingFor() {
    // Asking for the highest level lets the step-down pick the best kernel; the static keeps the
    // first answer for every later call.
    static const CopyDifferingFn best = CopyDifferingFor(CompareKernel::Avx512);
    return best;
}

std::vector<RECT> CopyChangedPixels(PixelBuffer& to, int dx, int dy, const PixelBuffer& from, int sx, int sy,
                                    int width, int height, int joinGap) {
    std::vector<RECT> bands;
    if (width <= 0 || height <= 0) return bands;
    const CopyDifferingFn copy = CopyDifferingFor();
    const std::size_t bpp = static_cast<std::size_t>(to.Format().BytesPerPixel());
    const std::size_t rowBytes = static_cast<std::size_t>(width) * bpp;
    for (int k = 0; k < height; ++k) {
        std::uint8_t* dst = to.Row(dy + k) + static_cast<std::ptrdiff_t>(dx) * static_cast<std::ptrdiff_t>(bpp);
        const std::uint8_t* src = from.Row(sy + k) + static_cast<std::ptrdiff_t>(sx) * static_cast<std::ptrdiff_t>(bpp);
        const ByteSpan d = copy(dst, src, rowBytes);
        if (d.Empty()) continue;
        // Byte offsets widen to whole pixels: at 4 bytes per pixel, bytes 5 to 9 (end 10) give
        // pixels 1 to 2 (first 1, end 3).
        const std::size_t first = d.first / bpp, end = (d.end + bpp - 1) / bpp;  // whole pixels
        const int left = dx + static_cast<int>(first), right = dx + static_cast<int>(end), y = dy + k;
        // bottom is one past a band's last row, so y - bottom counts the unchanged rows between:
        // bottom 11 and y 13 leave rows 11 and 12, joining when joinGap is 2 or more; joinGap 0
        // joins only touching rows.
        if (!bands.empty() && y - bands.back().bottom <= joinGap) {
            RECT& band = bands.back();
            band.left = std::min(band.left, left);
            band.right = std::max(band.right, right);
            band.bottom = y + 1;
        } else {
            bands.push_back(RECT{left, y, right, y + 1});
        }
    }
    return bands;
}

}  // namespace lumi
