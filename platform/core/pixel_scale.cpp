/*
 * Magnifies pictures by whole factors and reduces them by area averaging. Magnification goes row
 * by row through a MagnifyRowFn. MagnifyRowFor picks the plain, SSSE3 or AVX2 kernel for a pixel
 * size. The vector kernels shuffle source bytes by plans built once per pixel size and factor,
 * then hand the row's tail to the plain rule. MagnifyArea clips the blocks to the destination,
 * magnifies one destination row per source row and copies it down the block. ReduceArea weighs
 * each source pixel by how much of it lies under a destination pixel, using integer spans scaled
 * so that no division is needed until the mean.
 */
#include "platform/core/pixel_scale.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <vector>

#include "platform/core/cpu_features.h"
#include "platform/core/rect.h"

#ifdef LUMI_X86
#include <immintrin.h>
#endif

namespace lumi {

// Copies each source pixel's bpp bytes factor times in turn, so dst must hold width x factor x bpp
// bytes; a factor of 1 is a plain copy and 0 writes nothing.
void MagnifyRowPlain(std::uint8_t* dst, const std::uint8_t* src, int width, int bpp, int factor) {
    const auto size = static_cast<std::size_t>(bpp);
    for (int i = 0; i < width; ++i) {
        const std::uint8_t* s = src + static_cast<std::ptrdiff_t>(i) * bpp;
        for (int k = 0; k < factor; ++k, dst += bpp) std::memcpy(dst, s, size);
    }
}

namespace {

// Fixes bpp at compile time so the plain rule fits the MagnifyRowFn signature, which carries no
// pixel size.
template <int Bpp>
void PlainRow(std::uint8_t* dst, const std::uint8_t* src, int width, int factor) {
    MagnifyRowPlain(dst, src, width, Bpp, factor);
}

#ifdef LUMI_X86

// A magnified row repeats with a period: every lcm(Block, bpp x factor) output bytes the source
// has moved on by a whole number of pixels. Each Block-byte step of one period is a byte shuffle
// of 16 source bytes per 16 output bytes, from a fixed offset into the source of the period.
template <int Block>
struct ShufflePlan {
    static constexpr int kLanes = Block / 16;
    int steps = 0;    // output blocks in one period
    int advance = 0;  // source bytes one period moves on
    struct Step {
        alignas(Block) std::uint8_t control[Block];
        int from[kLanes];  // source offset of each 16-byte lane, from the period's start
    };
    std::array<Step, 4 * kMaxMagnification> step{};  // a period is never longer than bpp x factor blocks
};

// Output byte o comes from source byte o / group x bpp + o % bpp; group is a multiple of bpp, so o
// % bpp is o's byte within its pixel. Each lane stores that less the source offset of the pixel of
// its first output byte. Example, bpp 3, factor 2, Block 16: group 6, period lcm(16, 6) = 48, 3
// steps, advance 24. Step 1 starts at output 16, in pixel 2, so from is 6 and output 16 gets
// control 7 - 6 = 1.
template <int Block>
ShufflePlan<Block> MakePlan(int bpp, int factor) {
    ShufflePlan<Block> plan;
    const int group = bpp * factor;  // output bytes per source pixel
    const int period = std::lcm(Block, group);
    plan.steps = period / Block;
    plan.advance = period / factor;
    for (int s = 0; s < plan.steps; ++s) {
        for (int lane = 0; lane < ShufflePlan<Block>::kLanes; ++lane) {
            const int out = s * Block + lane * 16;
            const int base = out / group * bpp;
            plan.step[s].from[lane] = base;
            for (int j = 0; j < 16; ++j) {
                const int o = out + j;
                // With factor 2 or more, 16 output bytes never need more than 16 source bytes.
                plan.step[s].control[lane * 16 + j] = static_cast<std::uint8_t>(o / group * bpp + o % bpp - base);
            }
        }
    }
    return plan;
}

// Plans for every pixel size and factor from 2 up, made once.
template <int Block>
const ShufflePlan<Block>& PlanFor(int bpp, int factor) {
    // Built on the first call for each Block; a function-local static is initialised once, even
    // with threads. The entries for factors 0 and 1 keep their defaults and are never asked for,
    // since the kernels copy before calling PlanFor when factor is 1 or less.
    struct Plans {
        ShufflePlan<Block> plan[4][kMaxMagnification + 1];
        Plans() {
            for (int b = 1; b <= 4; ++b)
                for (int f = 2; f <= kMaxMagnification; ++f) plan[b - 1][f] = MakePlan<Block>(b, f);
        }
    };
    static const Plans plans;
    return plans.plan[bpp - 1][factor];
}

// Ends a row that a kernel began: from the source pixel that holds output byte `done`.
void FinishRow(std::uint8_t* dst, const std::uint8_t* src, int width, int bpp, int factor, int done) {
    // Restarts at the first byte of that pixel's group of output bytes, at or before done. The
    // bytes the kernel wrote of a half-done group are written again with the same values. Example,
    // bpp 3, factor 2, done 32: pixel 5, restarting at output byte 30.
    const int pixel = done / (bpp * factor);
    MagnifyRowPlain(dst + static_cast<std::ptrdiff_t>(pixel) * bpp * factor, src + static_cast<std::ptrdiff_t>(pixel) * bpp,
                    width - pixel, bpp, factor);
}

template <int Bpp>
__attribute__((target("ssse3"))) void Ssse3Row(std::uint8_t* dst, const std::uint8_t* src, int width, int factor) {
    // Factors of 1 or less copy the row as it is, as no plan is built below 2.
    if (factor <= 1) {
        std::memcpy(dst, src, static_cast<std::size_t>(width) * Bpp);
        return;
    }
    const ShufflePlan<16>& plan = PlanFor<16>(Bpp, factor);
    const int outBytes = width * Bpp * factor;
    const int inBytes = width * Bpp;
    int done = 0, periodFrom = 0, s = 0;
    // Stops where a 16-byte load would pass the end of the source row.
    while (done + 16 <= outBytes) {
        const auto& step = plan.step[static_cast<std::size_t>(s)];
        const int from = periodFrom + step.from[0];
        // Each step loads 16 bytes from `from`, which can run past the last pixel it needs;
        // stopping here keeps every load inside the row. Example, width 10, bpp 3, factor 2: 30
        // source bytes, the steps read from 0 and 6, and the third, from 15, would need byte 30,
        // so output 32 on is left to FinishRow.
        if (from + 16 > inBytes) break;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + from));
        // An aligned load is fine here because control is declared alignas(Block).
        const __m128i c = _mm_load_si128(reinterpret_cast<const __m128i*>(step.control));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + done), _mm_shuffle_epi8(v, c));
        done += 16;
        // After a whole period the pattern repeats with the source moved on by plan.advance bytes.
        if (++s == plan.steps) {
            s = 0;
            periodFrom += plan.advance;
        }
    }
    // The last output bytes, fewer than a block or past the last full load, are written by the
    // plain rule.
    FinishRow(dst, src, width, Bpp, factor, done);
}

template <int Bpp>
__attribute__((target("avx2"))) void Avx2Row(std::uint8_t* dst, const std::uint8_t* src, int width, int factor) {
    if (factor <= 1) {
        std::memcpy(dst, src, static_cast<std::size_t>(width) * Bpp);
        return;
    }
    const ShufflePlan<32>& plan = PlanFor<32>(Bpp, factor);
    const int outBytes = width * Bpp * factor;
    const int inBytes = width * Bpp;
    int done = 0, periodFrom = 0, s = 0;
    while (done + 32 <= outBytes) {
        const auto& step = plan.step[static_cast<std::size_t>(s)];
        const int from0 = periodFrom + step.from[0];
        const int from1 = periodFrom + step.from[1];
        // Lane 1 lies later in the output than lane 0, so its source offset is never lower and
        // checking its end bounds both loads.
        if (from1 + 16 > inBytes) break;
        // _mm256_shuffle_epi8 picks bytes only within each 128-bit half, so each half gets its own
        // 16 source bytes from its lane's offset, and the plan's indexes are counted per lane.
        const __m256i v = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + from0))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + from1)), 1);
        const __m256i c = _mm256_load_si256(reinterpret_cast<const __m256i*>(step.control));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + done), _mm256_shuffle_epi8(v, c));
        done += 32;
        if (++s == plan.steps) {
            s = 0;
            periodFrom += plan.advance;
        }
    }
    FinishRow(dst, src, width, Bpp, factor, done);
}

#endif  // LUMI_X86

// Gives null for a pixel size outside 1 to 4, as the vector choices do.
MagnifyRowFn PlainFor(int bpp) {
    switch (bpp) {
        case 1: return &PlainRow<1>;
        case 2: return &PlainRow<2>;
        case 3: return &PlainRow<3>;
        case 4: return &PlainRow<4>;
        default: return nullptr;
    }
}

}  // namespace

// A requested kernel steps down from AVX2 to SSSE3 to plain until the processor can run it;
// without LUMI_X86 the plain kernel is returned whatever was asked.
MagnifyRowFn MagnifyRowFor(int bpp, ScaleKernel kernel) {
#ifdef LUMI_X86
    if (kernel == ScaleKernel::Avx2 && !ProcessorHasAvx2()) kernel = ScaleKernel::Ssse3;
    if (kernel == ScaleKernel::Ssse3 && !ProcessorHasSsse3()) kernel = ScaleKernel::Plain;
    if (kernel == ScaleKernel::Avx2) {
        switch (bpp) {
            case 1: return &Avx2Row<1>;
            case 2: return &Avx2Row<2>;
            case 3: return &Avx2Row<3>;
            case 4: return &Avx2Row<4>;
            default: return nullptr;
        }
    }
    if (kernel == ScaleKernel::Ssse3) {
        switch (bpp) {
            case 1: return &Ssse3Row<1>;
            case 2: return &Ssse3Row<2>;
            case 3: return &Ssse3Row<3>;
            case 4: return &Ssse3Row<4>;
            default: return nullptr;
        }
    }
#else
    (void)kernel;
#endif
    return PlainFor(bpp);
}

// The table is filled on the first call by asking each size for AVX2, so the fallback leaves the
// best kernel the processor runs; sizes outside 1 to 4 give null.
MagnifyRowFn MagnifyRowFor(int bpp) {
    static const MagnifyRowFn best[4] = {MagnifyRowFor(1, ScaleKernel::Avx2), MagnifyRowFor(2, ScaleKernel::Avx2),
                                         MagnifyRowFor(3, ScaleKernel::Avx2), MagnifyRowFor(4, ScaleKernel::Avx2)};
    return bpp >= 1 && bpp <= 4 ? best[bpp - 1] : nullptr;
}

RECT MagnifyArea(const PixelBuffer& src, RECT area, PixelBuffer& dst, POINT origin, int factor, MagnifyRowFn row) {
    const RECT none{};
    const int bpp = src.Format().BytesPerPixel();
    // Nothing is written for a factor outside 1 to kMaxMagnification, an empty buffer, or buffers
    // whose pixel sizes differ.
    if (factor < 1 || factor > kMaxMagnification || src.Empty() || dst.Empty() || bpp != dst.Format().BytesPerPixel())
        return none;
    const RECT whole{0, 0, src.Width(), src.Height()};
    if (!IntersectRect(&area, &area, &whole)) return none;
    // The destination rectangle covered by every block of the clipped area, before clipping to
    // dst.
    const RECT blocks{origin.x + area.left * factor, origin.y + area.top * factor, origin.x + area.right * factor,
                      origin.y + area.bottom * factor};
    const RECT screen{0, 0, dst.Width(), dst.Height()};
    RECT out;
    if (!IntersectRect(&out, &blocks, &screen)) return none;
    if (!row) row = MagnifyRowFor(bpp);

    // Blocks cut by the screen's edge are magnified whole into a row of their own first.
    const bool cut = out.left != blocks.left || out.right != blocks.right;
    // out.left - origin.x is never negative, since out lies inside blocks and area.left is at
    // least 0, so the division floors. Example, origin.x -5, factor 4, area columns 0 to 3, dst
    // from 0: blocks -5 to 7, out 0 to 7, first pixel 1, last 3, skip 1, and 7 of the 8 magnified
    // pixels are copied.
    const int firstPixel = (out.left - origin.x) / factor;
    const int lastPixel = (out.right - 1 - origin.x) / factor + 1;
    const int pixels = lastPixel - firstPixel;
    // Holds whole blocks so the kernel always writes complete groups; only a row cut at an edge
    // needs it.
    std::vector<std::uint8_t> spare(cut ? static_cast<std::size_t>(pixels) * factor * bpp : 0);
    const int skip = (out.left - origin.x) - firstPixel * factor;  // pixels of the first block left out
    const auto rowBytes = static_cast<std::size_t>(out.Width()) * bpp;

    int y = out.top;
    while (y < out.bottom) {
        // sy is the source row under y, and every row up to blockEnd repeats it; the first y can
        // lie partway into a block clipped at the top.
        const int sy = (y - origin.y) / factor;
        const int blockEnd = std::min(out.bottom, origin.y + (sy + 1) * factor);
        std::uint8_t* first = dst.Row(y) + static_cast<std::ptrdiff_t>(out.left) * bpp;
        const std::uint8_t* from = src.Row(sy) + static_cast<std::ptrdiff_t>(firstPixel) * bpp;
        if (cut) {
            row(spare.data(), from, pixels, factor);
            std::memcpy(first, spare.data() + static_cast<std::ptrdiff_t>(skip) * bpp, rowBytes);
        } else {
            row(first, from, pixels, factor);
        }
        // The block's other rows copy the first, so each source row is magnified only once.
        for (int k = y + 1; k < blockEnd; ++k)
            std::memcpy(dst.Row(k) + static_cast<std::ptrdiff_t>(out.left) * bpp, first, rowBytes);
        y = blockEnd;
    }
    return out;
}

namespace {
// How much of each source pixel lies under one destination pixel, in units of 1/count of a
// source pixel: the destination's span [d x size, (d+1) x size) against [s x count, (s+1) x count).
struct Cover {
    int first = 0;
    std::vector<std::int64_t> weight;
};

// Source pixels run from lo / count to the ceiling of hi / count, and each weight is the overlap,
// so the weights add up to size. Example, size 3, count 2, d 0: span [0, 3), pixels 0 and 1 with
// weights 2 and 1.
Cover CoverOf(int d, int size, int count) {
    const std::int64_t lo = static_cast<std::int64_t>(d) * size;
    const std::int64_t hi = lo + size;
    Cover c;
    c.first = static_cast<int>(lo / count);
    const int last = static_cast<int>((hi + count - 1) / count);
    for (int s = c.first; s < last; ++s) {
        const std::int64_t a = std::max(lo, static_cast<std::int64_t>(s) * count);
        const std::int64_t b = std::min(hi, static_cast<std::int64_t>(s + 1) * count);
        c.weight.push_back(std::max<std::int64_t>(0, b - a));
    }
    return c;
}
}  // namespace

RECT ReducedFootprint(SIZE src, RECT area, RECT to) {
    const int sw = src.cx, sh = src.cy, tw = to.Width(), th = to.Height();
    // A source with no pixels has no footprint, which also keeps the divisions below off zero.
    if (sw <= 0 || sh <= 0) return RECT{};
    // Destination pixels d whose span [d sw, (d+1) sw) meets [left tw, right tw).
    const auto firstOf = [](int lo, int size, int count) { return static_cast<int>(static_cast<std::int64_t>(lo) * count / size); };
    const auto endOf = [](int hi, int size, int count) {
        return static_cast<int>((static_cast<std::int64_t>(hi) * count + size - 1) / size);
    };
    return RECT{to.left + firstOf(area.left, sw, tw), to.top + firstOf(area.top, sh, th), to.left + endOf(area.right, sw, tw),
                to.top + endOf(area.bottom, sh, th)};
}

RECT ReduceArea(const PixelBuffer& src, RECT area, PixelBuffer& dst, RECT to) {
    const RECT none{};
    // An empty `to` would make the counts that CoverOf divides by zero or less.
    if (src.Empty() || dst.Empty() || IsRectEmpty(to)) return none;
    const int sw = src.Width(), sh = src.Height(), tw = to.Width(), th = to.Height();
    const RECT whole{0, 0, sw, sh};
    if (!IntersectRect(&area, &area, &whole)) return none;
    const RECT part = ReducedFootprint(SIZE{sw, sh}, area, to);
    const RECT screen{0, 0, dst.Width(), dst.Height()};
    RECT out;
    // Only pixels inside both dst and `to` are made.
    if (!IntersectRect(&out, &part, &screen) || !IntersectRect(&out, &out, &to)) return none;

    std::vector<Cover> columns;
    // Column covers depend only on x, so they are made once and reused for every row.
    for (int x = out.left; x < out.right; ++x) columns.push_back(CoverOf(x - to.left, sw, tw));
    // Row weights sum to sh and column weights to sw, so the products w over one destination pixel
    // add up to sw x sh, the divisor of the mean.
    const std::int64_t total = static_cast<std::int64_t>(sw) * sh;
    for (int y = out.top; y < out.bottom; ++y) {
        const Cover rows = CoverOf(y - to.top, sh, th);
        for (int x = out.left; x < out.right; ++x) {
            const Cover& cols = columns[static_cast<std::size_t>(x - out.left)];
            std::int64_t r = 0, g = 0, b = 0;
            for (std::size_t j = 0; j < rows.weight.size(); ++j) {
                const int sy = rows.first + static_cast<int>(j);
                if (sy >= sh || rows.weight[j] == 0) continue;
                for (std::size_t i = 0; i < cols.weight.size(); ++i) {
                    const int sx = cols.first + static_cast<int>(i);
                    if (sx >= sw) continue;
                    const std::int64_t w = rows.weight[j] * cols.weight[i];
                    const Rgb c = src.GetRgb(sx, sy);
                    r += c.r * w;
                    g += c.g * w;
                    b += c.b * w;
                }
            }
            // Adding half the total before dividing rounds the mean half up.
            const auto mean = [total](std::int64_t sum) { return static_cast<std::uint8_t>((sum + total / 2) / total); };
            // The mean goes back into dst's own format, as the nearest palette entry at 8 bits.
            dst.SetPixel(x, y, dst.MapRgb(Rgb{mean(r), mean(g), mean(b)}));
        }
    }
    return out;
}

}  // namespace lumi
