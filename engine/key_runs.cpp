#include "engine/key_runs.h"

#include <algorithm>
#include <cstring>
#include <new>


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
    first.assign(static_cast<std::size_t>(h), 0);
    count.assign(static_cast<std::size_t>(h), 0);
    runs.clear();
    runs.reserve(static_cast<std::size_t>(h) * 4);
}

namespace {
// Runs of one row from its key flags, asked for one 64-pixel word at a time so that a row of
// short runs is given up after its first words. Returns the number of runs, or 0 when there
// would be more than `limit`.
template <class WordAt>
std::size_t ScanRow(int width, std::size_t limit, WordAt wordAt, std::uint16_t* out) {
    std::size_t n = 0;
    bool inKey = true;
    int runStart = 0;
    for (int base = 0; base < width; base += 64) {
        const int valid = width - base < 64 ? width - base : 64;
        const std::uint64_t validMask = valid == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << valid) - 1;
        const std::uint64_t word = wordAt(base);
        int bit = 0;
        while (bit < valid) {
            std::uint64_t change = (inKey ? ~word : word) & validMask;
            change &= ~std::uint64_t{0} << bit;
            if (!change) break;
            bit = __builtin_ctzll(change);
            if (n == limit) return 0;
            out[n++] = static_cast<std::uint16_t>(base + bit - runStart);
            runStart = base + bit;
            inKey = !inKey;
        }
    }
    if (n == limit + 1) return 0;
    out[n++] = static_cast<std::uint16_t>(width - runStart);
    return n;
}
}  // namespace

void KeyRuns::AddRow(int row, const std::uint64_t* flags) {
    const std::size_t limit = static_cast<std::size_t>(width / kMinAverageRun);
    const std::size_t start = runs.size();
    runs.resize(start + limit + 1);
    const std::size_t n = ScanRow(width, limit, [flags](int base) { return flags[base >> 6]; }, runs.data() + start);
    runs.resize(start + n);
    if (n == 0) return;  // too many short runs: this row is compared instead
    first[static_cast<std::size_t>(row)] = static_cast<std::uint32_t>(start);
    count[static_cast<std::size_t>(row)] = static_cast<std::uint32_t>(n);
}

bool BuildKeyRuns(KeyRuns& out, const std::uint8_t* bits, int width, int height, int rowBytes, int bpp,
                  const std::uint8_t* key) {
    if (!bits || !key || width <= 0 || height <= 0 || width > 0xFFFF || bpp < 1 || bpp > 4) return false;
    try {
        out.Reset(width, height, bpp, key);
        std::vector<std::uint64_t> flags(FlagWords(width));
        std::uint32_t k = 0;
        std::memcpy(&k, key, static_cast<std::size_t>(bpp));
        for (int r = 0; r < height; ++r) {
            const std::uint8_t* p = bits + static_cast<std::ptrdiff_t>(r) * rowBytes;
            std::fill(flags.begin(), flags.end(), 0);
            for (int x = 0; x < width; ++x, p += bpp) {
                std::uint32_t v = 0;
                std::memcpy(&v, p, static_cast<std::size_t>(bpp));
                if (v == k) flags[static_cast<std::size_t>(x >> 6)] |= std::uint64_t{1} << (x & 63);
            }
            out.AddRow(r, flags.data());
        }
        out.runs.shrink_to_fit();
        return true;
    } catch (const std::bad_alloc&) {
        out = KeyRuns{};
        return false;
    }
}

namespace {
template <class Copy>
inline void RectByRuns(const RunsRect& r, Copy copy) {
    const KeyRuns& kr = *r.runs;
    std::uint8_t* dst = r.dst;
    const std::uint8_t* src = r.src;
    for (int k = 0; k < r.height; ++k, dst += r.dstPitch, src -= r.srcPitch) {
        const int memRow = r.row - k;
        const std::uint32_t n = memRow >= 0 && memRow < kr.height ? kr.count[static_cast<std::size_t>(memRow)] : 0;
        if (!n) {
            r.compare(dst, src, r.width, r.key, r.whereEqual);
            continue;
        }
        const std::uint16_t* runs = kr.runs.data() + kr.first[static_cast<std::size_t>(memRow)];
        const std::uint8_t* srcRow = src - static_cast<std::ptrdiff_t>(r.col) * r.bpp;
        const int from = r.col, to = r.col + r.width;
        int at = 0;
        bool isKey = true;
        for (std::uint32_t i = 0; i < n && at < to; ++i, isKey = !isKey) {
            const int end = at + runs[i];
            if (isKey == r.whereEqual) {
                const int a = at > from ? at : from;
                const int b = end < to ? end : to;
                if (b > a)
                    copy(dst + static_cast<std::ptrdiff_t>(a - from) * r.bpp, srcRow + static_cast<std::ptrdiff_t>(a) * r.bpp,
                         static_cast<std::size_t>(b - a) * static_cast<std::size_t>(r.bpp));
            }
            at = end;
        }
    }
}

}  // namespace

void CopyRectByRuns(const RunsRect& r) {
    RectByRuns(r, [](std::uint8_t* d, const std::uint8_t* src, std::size_t n) { std::memcpy(d, src, n); });
}

}  // namespace lumi
