#include "engine/key_runs.h"

#include "platform/core/cpu_features.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#ifdef LUMI_X86
#include <immintrin.h>
#endif

namespace lumi {

namespace {
// A row is drawn by its runs when they average at least this many pixels; shorter runs are
// faster to compare than to look up.
constexpr int kMinAverageRun = 16;
}  // namespace

bool KeyRuns::Matches(const std::uint8_t* k, int bytesPerPixel) const {
    return bytesPerPixel == bpp && std::memcmp(k, key, static_cast<std::size_t>(bpp)) == 0;
}

void KeyRuns::Reset(int w, int h, int bytesPerPixel, const std::uint8_t* k) {
    width = w;
    height = h;
    bpp = bytesPerPixel;
    std::memset(key, 0, sizeof key);
    std::memcpy(key, k, static_cast<std::size_t>(bytesPerPixel));
    rows.assign(static_cast<std::size_t>(h), Row{});
    runs.clear();
    runs.reserve(static_cast<std::size_t>(h) * 4 + 1);
    pixels.reset();
    pixelBytes = 0;
    compareRowsHeld = false;
}

namespace {
// Runs of one row from its key flags, asked for one 64-pixel word at a time so that a row of
// short runs is given up after its first words. Returns the number of runs, or 0 when there
// would be more than `limit`.
template <class WordAt>
std::size_t ScanRow(int width, std::size_t limit, WordAt wordAt, std::uint16_t* out) {
    std::size_t n = 0;
    int runStart = 0;
    std::uint64_t before = 1;  // the flag of the pixel before: the first run counts as key-coloured
    // The starts of runs in one word (a bit for each pixel whose flag differs from the one before
    // it), appended; false when the row has more runs than the limit.
    auto take = [&](int base, std::uint64_t starts) {
        for (; starts; starts &= starts - 1) {
            const int at = base + __builtin_ctzll(starts);
            if (n == limit) return false;
            out[n++] = static_cast<std::uint16_t>(at - runStart);
            runStart = at;
        }
        return true;
    };
    const int whole = width & ~63;
    for (int base = 0; base < whole; base += 64) {
        const std::uint64_t word = wordAt(base);
        if (!take(base, word ^ ((word << 1) | before))) return 0;
        before = word >> 63;
    }
    if (whole < width) {
        const std::uint64_t word = wordAt(whole);
        if (!take(whole, (word ^ ((word << 1) | before)) & ((std::uint64_t{1} << (width - whole)) - 1))) return 0;
    }
    out[n++] = static_cast<std::uint16_t>(width - runStart);
    return n;
}

// Pixels of a row's runs that are not key-coloured.
std::size_t SolidPixels(const std::uint16_t* len, std::uint32_t n) {
    std::size_t total = 0;
    for (std::uint32_t i = 1; i < n; i += 2) total += len[i];
    return total;
}
}  // namespace

void KeyRuns::AddRow(int row, const std::uint64_t* flags) {
    // At most width / 16 + 1 runs (widths stop at 65535): found on the stack after the count,
    // then appended.
    std::uint16_t found[0xFFFF / kMinAverageRun + 3];
    const std::size_t limit = static_cast<std::size_t>(width / kMinAverageRun);
    const std::size_t n = ScanRow(width, limit, [flags](int base) { return flags[base >> 6]; }, found + 1);
    found[0] = static_cast<std::uint16_t>(n);  // 0: too many short runs, this row is compared instead
    rows[static_cast<std::size_t>(row)].runs = static_cast<std::uint32_t>(runs.size());
    runs.insert(runs.end(), found, found + 1 + n);
}

void KeyRuns::EndRuns() {
    runs.push_back(0);
    runs.shrink_to_fit();
}

void KeyRuns::PackSolid(const std::uint8_t* bits, std::size_t rowBytes) {
    EndRuns();
    // Draws go from the picture's top row, the last in memory, downwards: the stream holds the
    // rows in that order so that it is read forwards.
    std::size_t total = 0;
    for (int r = height - 1; r >= 0; --r) {
        rows[static_cast<std::size_t>(r)].pixels = static_cast<std::uint32_t>(total * static_cast<std::size_t>(bpp));
        total += SolidPixels(RunsOf(r), RunCount(r));
    }
    pixelBytes = total * static_cast<std::size_t>(bpp);
    pixels.reset(static_cast<std::uint8_t*>(std::malloc(pixelBytes == 0 ? 1 : pixelBytes)));
    if (!pixels) throw std::bad_alloc();
    compareRowsHeld = false;
    for (int r = 0; r < height; ++r) {
        const std::uint16_t* len = RunsOf(r);
        const std::uint32_t n = RunCount(r);
        const std::uint8_t* row = bits + static_cast<std::size_t>(r) * rowBytes;
        std::uint8_t* out = pixels.get() + rows[static_cast<std::size_t>(r)].pixels;
        std::size_t at = 0;
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::size_t bytes = static_cast<std::size_t>(len[i]) * static_cast<std::size_t>(bpp);
            if (i & 1) {
                std::memcpy(out, row + at, bytes);
                out += bytes;
            }
            at += bytes;
        }
    }
}

void KeyRuns::StartPacking() {
    // Room for every pixel; EndPacking hands back the rest. Pages never written are never
    // touched, and giving back a block's tail does not move it.
    const std::size_t most = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(bpp);
    pixels.reset(static_cast<std::uint8_t*>(std::malloc(most == 0 ? 1 : most)));
    if (!pixels) throw std::bad_alloc();
    pixelBytes = 0;
    compareRowsHeld = false;
}

void KeyRuns::AddPackedRow(int row, const std::uint64_t* flags, const std::uint8_t* rowPixels) {
    AddRow(row, flags);
    rows[static_cast<std::size_t>(row)].pixels = static_cast<std::uint32_t>(pixelBytes);
    const std::uint16_t* len = RunsOf(row);
    const std::uint32_t n = RunCount(row);
    std::uint8_t* out = pixels.get() + pixelBytes;
    std::size_t at = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::size_t bytes = static_cast<std::size_t>(len[i]) * static_cast<std::size_t>(bpp);
        if (i & 1) {
            std::memcpy(out, rowPixels + at, bytes);
            out += bytes;
        }
        at += bytes;
    }
    pixelBytes = static_cast<std::size_t>(out - pixels.get());
}

void KeyRuns::LayOutStreams() {
    EndRuns();
    const std::size_t pixelSize = static_cast<std::size_t>(bpp);
    const std::size_t rowUsed = static_cast<std::size_t>(width) * pixelSize;
    std::size_t stream = 0;
    for (int r = height - 1; r >= 0; --r) {
        rows[static_cast<std::size_t>(r)].pixels = static_cast<std::uint32_t>(stream);
        const std::uint32_t n = RunCount(r);
        stream += n == 0 ? rowUsed : SolidPixels(RunsOf(r), n) * pixelSize;
    }
    pixels.reset(static_cast<std::uint8_t*>(std::malloc(stream == 0 ? 1 : stream)));
    if (!pixels) throw std::bad_alloc();
    pixelBytes = stream;
    compareRowsHeld = true;
}

void KeyRuns::MakeRow(int row, MakePixels make, const void* context) {
    std::uint8_t* out = pixels.get() + rows[static_cast<std::size_t>(row)].pixels;
    const std::uint32_t n = RunCount(row);
    if (n == 0) {
        make(context, 0, out, width);
        return;
    }
    const std::uint16_t* len = RunsOf(row);
    const std::size_t pixelSize = static_cast<std::size_t>(bpp);
    int at = len[0];
    for (std::uint32_t i = 1; i < n; i += 2) {
        make(context, at, out, len[i]);
        out += len[i] * pixelSize;
        at += len[i];
        if (i + 1 < n) at += len[i + 1];
    }
}

namespace {
// Below this a block's pixels are moved into a block of their own size; above it the block keeps
// them where they are and only its tail is given back.
constexpr std::size_t kMoveBelowBytes = 64 * 1024;

// Gives a block's unused tail back (never fails: a block that cannot shrink stays as it is). A
// large block lies in pages of its own, and giving back its tail leaves the whole last page: a
// small result is moved into the heap instead, where hundreds of frames' streams do not each
// hold most of a page.
void Shrink(std::unique_ptr<std::uint8_t, KeyRuns::FreeBytes>& block, std::size_t bytes) {
    if (bytes < kMoveBelowBytes) {
        if (auto* moved = static_cast<std::uint8_t*>(std::malloc(bytes == 0 ? 1 : bytes))) {
            std::memcpy(moved, block.get(), bytes);
            block.reset(moved);
            return;
        }
    }
    if (auto* shrunk = static_cast<std::uint8_t*>(std::realloc(block.get(), bytes == 0 ? 1 : bytes))) {
        block.release();
        block.reset(shrunk);
    }
}
}  // namespace

void KeyRuns::EndPacking() {
    EndRuns();
    Shrink(pixels, pixelBytes);
}

template <class BytesOf, class From>
void KeyRuns::Restream(BytesOf&& bytesOf, From&& from) {
    std::size_t total = 0;
    for (int r = 0; r < height; ++r) total += bytesOf(r);
    std::unique_ptr<std::uint8_t, FreeBytes> stream(static_cast<std::uint8_t*>(std::malloc(total == 0 ? 1 : total)));
    if (!stream) throw std::bad_alloc();
    // Top row first, as a draw walks it.
    std::size_t at = 0;
    for (int r = height - 1; r >= 0; --r) {
        const std::size_t bytes = bytesOf(r);
        if (bytes) std::memcpy(stream.get() + at, from(r), bytes);
        rows[static_cast<std::size_t>(r)].pixels = static_cast<std::uint32_t>(at);
        at += bytes;
    }
    pixels = std::move(stream);
    pixelBytes = total;
}

void KeyRuns::KeepCompareRows(const std::uint8_t* bits, std::size_t rowBytes) {
    if (compareRowsHeld) return;
    const std::size_t used = static_cast<std::size_t>(width) * static_cast<std::size_t>(bpp);
    // Each row without runs where it is drawn, among the solid pixels of the others.
    Restream(
        [&](int r) {
            const std::uint32_t n = RunCount(r);
            return n == 0 ? used : SolidPixels(RunsOf(r), n) * static_cast<std::size_t>(bpp);
        },
        [&](int r) {
            return RunCount(r) == 0 ? bits + static_cast<std::size_t>(r) * rowBytes
                                    : pixels.get() + rows[static_cast<std::size_t>(r)].pixels;
        });
    compareRowsHeld = true;
}

void KeyRuns::DropSolid() {
    if (solidDropped) return;
    const std::size_t used = static_cast<std::size_t>(width) * static_cast<std::size_t>(bpp);
    // Only the rows without runs; each row's record points where the next such row lies.
    Restream([&](int r) { return compareRowsHeld && RunCount(r) == 0 ? used : std::size_t{0}; },
             [&](int r) { return pixels.get() + rows[static_cast<std::size_t>(r)].pixels; });
    solidDropped = true;
}

std::size_t KeyRuns::HeldBytes() const {
    return rows.capacity() * sizeof(Row) + runs.capacity() * sizeof(std::uint16_t) + pixelBytes;
}

bool BuildKeyRuns(KeyRuns& out, const std::uint8_t* bits, int width, int height, int rowBytes, int bpp,
                  const std::uint8_t* key) {
    if (!bits || !key || width <= 0 || height <= 0 || width > 0xFFFF || bpp < 1 || bpp > 4) return false;
    // The row records count bytes of the stream in 32 bits.
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * static_cast<std::uint64_t>(bpp) >
        0xFFFFFFFFu)
        return false;
    try {
        out.Reset(width, height, bpp, key);
        std::vector<std::uint64_t> flags(FlagWords(width));
        std::uint32_t k = 0;
        std::memcpy(&k, key, static_cast<std::size_t>(bpp));
        for (int r = height - 1; r >= 0; --r) {
            const std::uint8_t* p = bits + static_cast<std::ptrdiff_t>(r) * rowBytes;
            std::fill(flags.begin(), flags.end(), 0);
            for (int x = 0; x < width; ++x, p += bpp) {
                std::uint32_t v = 0;
                std::memcpy(&v, p, static_cast<std::size_t>(bpp));
                if (v == k) flags[static_cast<std::size_t>(x >> 6)] |= std::uint64_t{1} << (x & 63);
            }
            out.AddRow(r, flags.data());
        }
        out.PackSolid(bits, static_cast<std::size_t>(rowBytes));
        return true;
    } catch (const std::bad_alloc&) {
        out = KeyRuns{};
        return false;
    }
}

namespace {

// A stencil draw writes the key colour over a key-coloured run, with no need to read the run.
// Plain: block copies by memcpy, fills 16 bytes at a time.
template <int Bpp>
struct PlainRunOps {
    static constexpr bool kFetchesAhead = false;
    explicit PlainRunOps(const std::uint8_t* k) {
        std::memcpy(key, k, Bpp);
#ifdef LUMI_X86
        std::uint32_t v = 0;
        std::memcpy(&v, k, Bpp);
        if constexpr (Bpp == 2) vector = _mm_set1_epi16(static_cast<short>(v));
        if constexpr (Bpp == 4) vector = _mm_set1_epi32(static_cast<int>(v));
        if constexpr (Bpp == 3) {
            // Sixteen pixels are three whole vectors.
            std::uint8_t pattern[48];
            for (int j = 0; j < 48; ++j) pattern[j] = k[j % 3];
            for (int j = 0; j < 3; ++j) triple[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pattern + 16 * j));
        }
#endif
    }
    void Copy(std::uint8_t* dst, const std::uint8_t* src, std::size_t bytes) const { std::memcpy(dst, src, bytes); }
    void Fill(std::uint8_t* dst, std::size_t n) const {
        if constexpr (Bpp == 1) {
            std::memset(dst, key[0], n);
            return;
        }
        std::size_t i = 0;
#ifdef LUMI_X86
        if constexpr (Bpp == 2 || Bpp == 4) {
            constexpr std::size_t kPerVector = 16 / Bpp;
            for (; i + 4 * kPerVector <= n; i += 4 * kPerVector) {
                std::uint8_t* d = dst + i * Bpp;
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d), vector);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), vector);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), vector);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 48), vector);
            }
            for (; i + kPerVector <= n; i += kPerVector) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * Bpp), vector);
        }
        if constexpr (Bpp == 3) {
            for (; i + 16 <= n; i += 16) {
                std::uint8_t* d = dst + i * 3;
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d), triple[0]);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), triple[1]);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), triple[2]);
            }
        }
#endif
        for (; i < n; ++i) std::memcpy(dst + i * Bpp, key, Bpp);
    }
    std::uint8_t key[4] = {};
#ifdef LUMI_X86
    __m128i vector = _mm_setzero_si128();
    __m128i triple[3] = {};
#endif
};

#ifdef LUMI_X86
// Runs shorter than this are copied inline; longer ones go to memcpy, which streams large
// blocks better than a plain vector loop. Such a copy asks for none of the next row's lines:
// the processor's own prefetch follows a long sequential copy, and the extra requests (a
// hundred a row at 1920 x 32 bits) only held the copy up.
constexpr std::size_t kLongCopy = 1024;

// A copy shorter than one vector: two overlapping moves of the largest size that fits (both
// ends of the run), so no loop and no call. bytes is at least 1.
inline void CopyShort(std::uint8_t* dst, const std::uint8_t* src, std::size_t bytes) {
    auto two = [&](auto word) {
        using W = decltype(word);
        W a, b;
        std::memcpy(&a, src, sizeof(W));
        std::memcpy(&b, src + bytes - sizeof(W), sizeof(W));
        std::memcpy(dst, &a, sizeof(W));
        std::memcpy(dst + bytes - sizeof(W), &b, sizeof(W));
    };
    if (bytes >= 8) {
        two(std::uint64_t{});
    } else if (bytes >= 4) {
        two(std::uint32_t{});
    } else if (bytes >= 2) {
        two(std::uint16_t{});
    } else {
        *dst = *src;
    }
}

// SSE2: runs copied inline in 16-byte vectors, without a call (the call and memcpy's size checks
// per run cost more than they save on a sprite's runs of a few hundred bytes, even against a C
// library held to SSE2). A run of up to 64 bytes is two or four overlapping moves from both of
// its ends; a longer one is its whole 64-byte blocks stored on the destination's 16-byte
// boundaries, then its last 64 bytes (loaded first) over the blocks' end: no loop but the one
// over the blocks, so a row's runs of sprite lengths take one mispredicted branch at most.
//
// The vector copies also ask for the destination's lines of the next row (`ahead`), one per
// 64 bytes as they go (see RectByRunsT); runs of 1 KiB and more go to memcpy and ask for none.
template <int Bpp>
struct Sse2RunOps {
    static constexpr bool kFetchesAhead = true;
    explicit Sse2RunOps(const std::uint8_t* k) : plain(k) {}
    void Copy(std::uint8_t* dst, const std::uint8_t* src, std::size_t bytes, const std::uint8_t* ahead) const {
        CopyRun<true>(dst, src, bytes, ahead);
    }
    void Copy(std::uint8_t* dst, const std::uint8_t* src, std::size_t bytes) const { CopyRun<false>(dst, src, bytes, dst); }
    template <bool Fetch>
    static void CopyRun(std::uint8_t* dst, const std::uint8_t* src, std::size_t bytes, const std::uint8_t* ahead) {
        auto fetch = [&](std::size_t at) {
            if constexpr (Fetch) _mm_prefetch(reinterpret_cast<const char*>(ahead + at), _MM_HINT_T0);
        };
        if (bytes >= kLongCopy) {
            std::memcpy(dst, src, bytes);
            return;
        }
        auto load = [src](std::size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at)); };
        auto store = [dst](std::size_t at, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + at), v); };
        if (bytes <= 64) {
            fetch(0);
            fetch(bytes - 1);
            if (bytes < 16) {
                CopyShort(dst, src, bytes);
            } else if (bytes <= 32) {
                const __m128i a = load(0), b = load(bytes - 16);
                store(0, a);
                store(bytes - 16, b);
            } else {
                const __m128i a = load(0), b = load(16), c = load(bytes - 32), d = load(bytes - 16);
                store(0, a);
                store(16, b);
                store(bytes - 32, c);
                store(bytes - 16, d);
            }
            return;
        }
        const __m128i head = load(0);
        const __m128i t0 = load(bytes - 64), t1 = load(bytes - 48), t2 = load(bytes - 32), t3 = load(bytes - 16);
        store(0, head);
        std::size_t i = 16 - (reinterpret_cast<std::uintptr_t>(dst) & 15);
        for (; i + 64 <= bytes; i += 64) {
            fetch(i);
            const __m128i a = load(i), b = load(i + 16), c = load(i + 32), d = load(i + 48);
            _mm_store_si128(reinterpret_cast<__m128i*>(dst + i), a);
            _mm_store_si128(reinterpret_cast<__m128i*>(dst + i + 16), b);
            _mm_store_si128(reinterpret_cast<__m128i*>(dst + i + 32), c);
            _mm_store_si128(reinterpret_cast<__m128i*>(dst + i + 48), d);
        }
        // The lines the loop did not ask for at the end: at most two. (The first line, when the
        // loop's first block starts on the next one, is left to the stores: asking for it before
        // the loop held the copy up, and after the loop too was slower.)
        fetch(i);
        fetch(bytes - 1);
        store(bytes - 64, t0);
        store(bytes - 48, t1);
        store(bytes - 32, t2);
        store(bytes - 16, t3);
    }
    void Fill(std::uint8_t* dst, std::size_t n) const { plain.Fill(dst, n); }
    PlainRunOps<Bpp> plain;
};

// AVX2: runs copied inline in whole vectors, the last one ending at the run's end (overlapping
// the one before), and fills the same way at 2 and 4 bytes a pixel (a vector is whole pixels,
// so a store at any whole-pixel offset keeps the pattern in step). 24-bit fills stay on the
// 16-byte pattern. (The same with 16-byte vectors lost to memcpy and the plain fills: without
// AVX2 the plain operations are used.)

#define LUMI_AVX2 __attribute__((target("avx2")))

template <int Bpp>
struct Avx2RunOps {
    static constexpr bool kFetchesAhead = true;
    LUMI_AVX2 explicit Avx2RunOps(const std::uint8_t* k) : plain(k) {
        if constexpr (Bpp == 2 || Bpp == 4) vector = _mm256_broadcastsi128_si256(plain.vector);
    }
    LUMI_AVX2 void Copy(std::uint8_t* dst, const std::uint8_t* src, std::size_t bytes, const std::uint8_t* ahead) const {
        CopyRun<true>(dst, src, bytes, ahead);
    }
    LUMI_AVX2 void Copy(std::uint8_t* dst, const std::uint8_t* src, std::size_t bytes) const {
        CopyRun<false>(dst, src, bytes, dst);
    }
    template <bool Fetch>
    static LUMI_AVX2 void CopyRun(std::uint8_t* dst, const std::uint8_t* src, std::size_t bytes, const std::uint8_t* ahead) {
        auto fetch = [&](std::size_t at) {
            if constexpr (Fetch) _mm_prefetch(reinterpret_cast<const char*>(ahead + at), _MM_HINT_T0);
        };
        if (bytes >= kLongCopy) {
            std::memcpy(dst, src, bytes);
            return;
        }
        if (bytes < 32) {
            fetch(0);
            fetch(bytes - 1);
            if (bytes >= 16) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + bytes - 16));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), a);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + bytes - 16), b);
            } else {
                CopyShort(dst, src, bytes);
            }
            return;
        }
        // One unaligned vector at the start, then stores on the destination's 32-byte boundaries.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src)));
        std::size_t i = 32 - (reinterpret_cast<std::uintptr_t>(dst) & 31);
        for (; i + 64 <= bytes; i += 64) {
            fetch(i);
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 32));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), a);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + 32), b);
        }
        fetch(i);
        fetch(bytes - 1);
        if (i + 32 <= bytes) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)));
            i += 32;
        }
        if (i < bytes)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + bytes - 32),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + bytes - 32)));
    }
    LUMI_AVX2 void Fill(std::uint8_t* dst, std::size_t n) const {
        const std::size_t bytes = n * Bpp;
        if constexpr (Bpp == 2 || Bpp == 4) {
            if (bytes >= 32) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), vector);
                std::size_t i = 32 - (reinterpret_cast<std::uintptr_t>(dst) & 31);
                i -= i % Bpp;  // whole pixels, so the pattern stays in step
                for (; i + 32 <= bytes; i += 32) _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), vector);
                if (i < bytes) _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + bytes - 32), vector);
                return;
            }
        }
        plain.Fill(dst, n);
    }
    PlainRunOps<Bpp> plain;
    __m256i vector = _mm256_setzero_si256();
};

#define LUMI_AVX512 __attribute__((target("avx512f,avx512bw")))

// AVX-512: 64 bytes at a time and one masked store for the rest, inline (runs are short
// enough that a call and memcpy's own size checks show). 24-bit fills stay on the 16-byte
// pattern: three bytes do not repeat within a 64-byte vector.

template <int Bpp>
struct Avx512RunOps {
    static constexpr bool kFetchesAhead = true;
    LUMI_AVX512 explicit Avx512RunOps(const std::uint8_t* k) : plain(k) {
        std::uint32_t v = 0;
        std::memcpy(&v, k, Bpp);
        if constexpr (Bpp == 1) vector = _mm512_set1_epi8(static_cast<char>(v));
        if constexpr (Bpp == 2) vector = _mm512_set1_epi16(static_cast<short>(v));
        if constexpr (Bpp == 4) vector = _mm512_set1_epi32(static_cast<int>(v));
    }
    static LUMI_AVX512 __mmask64 Low(std::size_t bytes) { return bytes >= 64 ? ~__mmask64{0} : (__mmask64{1} << bytes) - 1; }
    LUMI_AVX512 void Copy(std::uint8_t* dst, const std::uint8_t* src, std::size_t bytes, const std::uint8_t* ahead) const {
        CopyRun<true>(dst, src, bytes, ahead);
    }
    LUMI_AVX512 void Copy(std::uint8_t* dst, const std::uint8_t* src, std::size_t bytes) const {
        CopyRun<false>(dst, src, bytes, dst);
    }
    template <bool Fetch>
    static LUMI_AVX512 void CopyRun(std::uint8_t* dst, const std::uint8_t* src, std::size_t bytes, const std::uint8_t* ahead) {
        auto fetch = [&](std::size_t at) {
            if constexpr (Fetch) _mm_prefetch(reinterpret_cast<const char*>(ahead + at), _MM_HINT_T0);
        };
        if (bytes >= kLongCopy) {
            std::memcpy(dst, src, bytes);
            return;
        }
        std::size_t i = 0;
        if (bytes > 64) {
            // Up to the destination's next 64-byte boundary first, so no store below splits a line.
            i = (0 - reinterpret_cast<std::uintptr_t>(dst)) & 63;
            if (i) _mm512_mask_storeu_epi8(dst, Low(i), _mm512_maskz_loadu_epi8(Low(i), src));
        }
        for (; i + 256 <= bytes; i += 256) {
            fetch(i);
            fetch(i + 64);
            fetch(i + 128);
            fetch(i + 192);
            const __m512i a = _mm512_loadu_si512(src + i), b = _mm512_loadu_si512(src + i + 64);
            const __m512i c = _mm512_loadu_si512(src + i + 128), d = _mm512_loadu_si512(src + i + 192);
            _mm512_storeu_si512(dst + i, a);
            _mm512_storeu_si512(dst + i + 64, b);
            _mm512_storeu_si512(dst + i + 128, c);
            _mm512_storeu_si512(dst + i + 192, d);
        }
        for (; i + 64 <= bytes; i += 64) {
            fetch(i);
            _mm512_storeu_si512(dst + i, _mm512_loadu_si512(src + i));
        }
        fetch(i);
        fetch(bytes - 1);
        if (i < bytes) {
            const __mmask64 m = Low(bytes - i);
            _mm512_mask_storeu_epi8(dst + i, m, _mm512_maskz_loadu_epi8(m, src + i));
        }
    }
    LUMI_AVX512 void Fill(std::uint8_t* dst, std::size_t n) const {
        if constexpr (Bpp == 3) {
            plain.Fill(dst, n);
        } else {
            const std::size_t bytes = n * Bpp;
            std::size_t i = 0;
            if (bytes > 64) {
                i = (0 - reinterpret_cast<std::uintptr_t>(dst)) & 63;
                i -= i % Bpp;  // whole pixels, so the pattern stays in step
                if (i) _mm512_mask_storeu_epi8(dst, Low(i), vector);
            }
            for (; i + 256 <= bytes; i += 256) {
                _mm512_storeu_si512(dst + i, vector);
                _mm512_storeu_si512(dst + i + 64, vector);
                _mm512_storeu_si512(dst + i + 128, vector);
                _mm512_storeu_si512(dst + i + 192, vector);
            }
            for (; i + 64 <= bytes; i += 64) _mm512_storeu_si512(dst + i, vector);
            if (i < bytes) _mm512_mask_storeu_epi8(dst + i, Low(bytes - i), vector);
        }
    }
    PlainRunOps<Bpp> plain;
    __m512i vector = _mm512_setzero_si512();
};
#endif

// The whole copy for one case of whole rows and of key-transparent or stencil, so that nothing
// but the runs is decided per row. From the first row on, the rows' lengths and pixels are read
// forwards, in step, each row's where the last one's ended: no look-up per row.
template <int Bpp, class Ops, bool WholeRows, bool WhereEqual>
inline void RectByRunsT(const RunsRect& r, const Ops& ops) {
    const KeyRuns& kr = *r.runs;
    const KeyedRowFn compare = r.compare;
    const std::uint8_t* const key = r.key;
    const int from = r.col, to = r.col + r.width, width = r.width;
    const std::ptrdiff_t dstPitch = r.dstPitch, srcPitch = r.srcPitch;
    const bool held = kr.compareRowsHeld;
    const bool dropped = kr.solidDropped;  // only stencils are drawn then
    const std::size_t rowUsed = static_cast<std::size_t>(kr.width) * Bpp;
    std::uint8_t* dst = r.dst;
    const std::uint8_t* src = r.src;
    // Row k is memory row r.row - k. Rows outside the runs' picture are compared from src.
    int k = 0;
    auto outside = [&](int until) {
        for (; k < until; ++k, dst += dstPitch, src = src ? src - srcPitch : nullptr)
            if (src) compare(dst, src, width, key, WhereEqual);
    };
    const int firstInside = std::clamp(r.row - kr.height + 1, 0, r.height);
    const int endInside = std::clamp(r.row + 1, firstInside, r.height);
    outside(firstInside);
    if (k < endInside) {
        const KeyRuns::Row& first = kr.rows[static_cast<std::size_t>(r.row - k)];
        const std::uint16_t* runs = kr.runs.data() + first.runs;
        const std::uint8_t* pixels = kr.pixels.get() + first.pixels;
        for (; k < endInside; ++k, dst += dstPitch, src = src ? src - srcPitch : nullptr) {
            const std::uint32_t n = *runs++;
            if (!n) {
                if (held) {
                    compare(dst, pixels + static_cast<std::size_t>(from) * Bpp, width, key, WhereEqual);
                    pixels += rowUsed;
                } else if (src) {
                    compare(dst, src, width, key, WhereEqual);
                }
                continue;
            }
            if constexpr (WholeRows) {
                // Runs alternate key-coloured, solid, key-coloured...: pairs with no clipping to do.
                std::uint8_t* d = dst;
                if constexpr (WhereEqual) {
                    // Stencil: the key runs filled; the solid pixels only skipped (where the
                    // stream still holds them).
                    for (std::uint32_t i = 0; i < n; i += 2) {
                        ops.Fill(d, runs[i]);
                        if (i + 1 == n) break;
                        const std::size_t solidBytes = static_cast<std::size_t>(runs[i + 1]) * Bpp;
                        d += static_cast<std::size_t>(runs[i]) * Bpp + solidBytes;
                        if (!dropped) pixels += solidBytes;
                    }
                } else {
                    // The next row's destination is a pitch away, further than the processor
                    // fetches ahead by itself: the lines of its solid runs are asked for while
                    // this row is copied, so that its stores do not wait for them one by one.
                    // The next row's entry follows this row's lengths.
                    const bool nextHasRuns = k + 1 < endInside && runs[n] >= 2;
                    [[maybe_unused]] std::ptrdiff_t ahead = 0;
                    if constexpr (Ops::kFetchesAhead) {
                        // The vector copies ask for a line as they store each 64 bytes, at
                        // `ahead` from their own: where the next row's first solid run starts,
                        // from this row's (a row whose next has no runs asks for its own, already
                        // there). Asking for a whole run's lines at once before copying held the
                        // copy up while the requests waited for room.
                        if (nextHasRuns) ahead = dstPitch + (static_cast<std::ptrdiff_t>(runs[n + 1]) - runs[0]) * Bpp;
                    } else {
#ifdef LUMI_X86
                        if (nextHasRuns) {
                            const std::uint8_t* p = dst + dstPitch + static_cast<std::size_t>(runs[n + 1]) * Bpp;
                            const std::uint8_t* const end = p + static_cast<std::size_t>(runs[n + 2]) * Bpp;
                            for (; p < end; p += 64) _mm_prefetch(reinterpret_cast<const char*>(p), _MM_HINT_T0);
                        }
#endif
                    }
                    d += static_cast<std::size_t>(runs[0]) * Bpp;
                    for (std::uint32_t i = 1; i < n; i += 2) {
                        const std::size_t solidBytes = static_cast<std::size_t>(runs[i]) * Bpp;
                        if constexpr (Ops::kFetchesAhead)
                            ops.Copy(d, pixels, solidBytes, d + ahead);
                        else
                            ops.Copy(d, pixels, solidBytes);
                        pixels += solidBytes;
                        // Past a row's last run this reads the next row's count (or the closing
                        // 0): d is not used again then.
                        d += solidBytes + static_cast<std::size_t>(runs[i + 1]) * Bpp;
                    }
                }
            } else {
                int at = 0;
                bool isKey = true;
                for (std::uint32_t i = 0; i < n; ++i, isKey = !isKey) {
                    const int end = at + runs[i];
                    const int a = at > from ? at : from;
                    const int b = end < to ? end : to;
                    if (isKey == WhereEqual && b > a) {
                        std::uint8_t* d = dst + static_cast<std::size_t>(a - from) * Bpp;
                        const std::size_t count = static_cast<std::size_t>(b - a);
                        if (isKey)
                            ops.Fill(d, count);
                        else
                            ops.Copy(d, pixels + static_cast<std::size_t>(a - at) * Bpp, count * Bpp);
                    }
                    if (!isKey && !(WhereEqual && dropped)) pixels += static_cast<std::size_t>(runs[i]) * Bpp;
                    at = end;
                }
            }
            runs += n;
        }
    }
    outside(r.height);
}

template <int Bpp, class Ops>
inline void RectByRuns(const RunsRect& r) {
    const Ops ops(r.key);
    const bool wholeRows = r.col == 0 && r.width == r.runs->width;
    if (wholeRows && r.whereEqual)
        RectByRunsT<Bpp, Ops, true, true>(r, ops);
    else if (wholeRows)
        RectByRunsT<Bpp, Ops, true, false>(r, ops);
    else if (r.whereEqual)
        RectByRunsT<Bpp, Ops, false, true>(r, ops);
    else
        RectByRunsT<Bpp, Ops, false, false>(r, ops);
}

template <int Bpp>
__attribute__((flatten)) void PlainRect(const RunsRect& r) {
    RectByRuns<Bpp, PlainRunOps<Bpp>>(r);
}

#ifdef LUMI_X86
// flatten: the body and the vector operations all inline here, under this target.
template <int Bpp>
LUMI_AVX512 __attribute__((flatten)) void Avx512Rect(const RunsRect& r) {
    RectByRuns<Bpp, Avx512RunOps<Bpp>>(r);
}
template <int Bpp>
LUMI_AVX2 __attribute__((flatten)) void Avx2Rect(const RunsRect& r) {
    RectByRuns<Bpp, Avx2RunOps<Bpp>>(r);
}
template <int Bpp>
__attribute__((flatten)) void Sse2Rect(const RunsRect& r) {
    RectByRuns<Bpp, Sse2RunOps<Bpp>>(r);
}
#endif

using RectFn = void (*)(const RunsRect&);

RectFn OfSize(int bpp, const RectFn (&rects)[4]) { return bpp >= 1 && bpp <= 4 ? rects[bpp - 1] : nullptr; }

RectFn RectFor(int bpp, bool wide) {
#ifdef LUMI_X86
    if (wide) {
        static const RectFn avx512[4] = {&Avx512Rect<1>, &Avx512Rect<2>, &Avx512Rect<3>, &Avx512Rect<4>};
        static const RectFn avx2[4] = {&Avx2Rect<1>, &Avx2Rect<2>, &Avx2Rect<3>, &Avx2Rect<4>};
        if (ProcessorHasAvx512()) return OfSize(bpp, avx512);
        static const RectFn sse2[4] = {&Sse2Rect<1>, &Sse2Rect<2>, &Sse2Rect<3>, &Sse2Rect<4>};
        if (ProcessorHasAvx2()) return OfSize(bpp, avx2);
        return OfSize(bpp, sse2);
    }
#else
    (void)wide;
#endif
    static const RectFn plain[4] = {&PlainRect<1>, &PlainRect<2>, &PlainRect<3>, &PlainRect<4>};
    return OfSize(bpp, plain);
}

}  // namespace

void CopyRectByRuns(const RunsRect& r, bool allowWideVectors) {
    if (const RectFn copy = RectFor(r.bpp, allowWideVectors)) copy(r);
}

}  // namespace lumi
