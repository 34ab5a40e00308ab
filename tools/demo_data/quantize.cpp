/*
 * Builds one colour table shared by a set of canvases and maps every pixel to it. ToPackFrames
 * first resolves each pixel against the style's alpha cut and matte. It tallies the kept pixels
 * into 32×32×32 colour bins, storing counts and channel sums, and runs MedianCut over the used
 * bins for up to 255 colours. Any colour that could pass for the key is nudged, and the key goes
 * at index 0. Each used bin gets its nearest table entry once; frame pixels are then looked up
 * through that bin table, with optional ordered dithering, and the top-left and transparent pixels
 * stay 0.
 */
#include "tools/demo_data/quantize.h"

#include <algorithm>
#include <array>

namespace lumi::demo {
namespace {

constexpr int kBins = 32 * 32 * 32;  // 5 bits a channel: as fine as a 16-bit display shows

// Packs the top five bits of each channel as red, green, blue: (255, 128, 7) gives
// (31<<10)|(16<<5)|0 = 32256.
int BinOf(int r, int g, int b) { return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3); }

// Channel sums let the mean colour of a bin or box be computed later without revisiting pixels.
struct BinStats {
    std::uint64_t count = 0;
    std::uint64_t r = 0, g = 0, b = 0;
};

struct ColourBox {
    std::vector<int> bins;  // the used bins inside the box
    std::uint64_t count = 0;
};

// Reads one 5-bit field back from a bin index: axis 0 is red (shift 10), 1 green (shift 5), 2 blue
// (shift 0).
int Channel(int bin, int axis) { return (bin >> (10 - 5 * axis)) & 31; }

// Starts from one box holding every used bin and splits until maxColours boxes exist or none can
// be split. Each box then gives the count-weighted mean of its bins, so empty stats give no
// colours.
std::vector<Rgb8> MedianCut(const std::vector<BinStats>& stats, int maxColours) {
    ColourBox all;
    for (int i = 0; i < kBins; ++i)
        if (stats[i].count) {
            all.bins.push_back(i);
            all.count += stats[i].count;
        }
    std::vector<ColourBox> boxes;
    if (!all.bins.empty()) boxes.push_back(std::move(all));
    while (static_cast<int>(boxes.size()) < maxColours) {
        // Split the box that covers most pixels over the widest range.
        int best = -1;
        double bestScore = 0;
        int bestAxis = 0;
        for (std::size_t k = 0; k < boxes.size(); ++k) {
            // A box of one bin cannot be split.
            if (boxes[k].bins.size() < 2) continue;
            int axis = 0, widest = -1;
            for (int a = 0; a < 3; ++a) {
                int lo = 31, hi = 0;
                for (int bin : boxes[k].bins) {
                    lo = std::min(lo, Channel(bin, a));
                    hi = std::max(hi, Channel(bin, a));
                }
                // Green counts a little more, as the eye sees it.
                const int range = (hi - lo) * (a == 1 ? 5 : 4);
                if (range > widest) widest = range, axis = a;
            }
            // Multiplying by the square root of the pixel count lets a busy box beat a sparse
            // wider one: range 40 over 100 pixels scores 400, range 20 over 900 scores 600.
            const double score = static_cast<double>(widest) * std::sqrt(static_cast<double>(boxes[k].count));
            if (widest > 0 && score > bestScore) bestScore = score, best = static_cast<int>(k), bestAxis = axis;
        }
        // No splittable box is left, so fewer than maxColours colours come out.
        if (best < 0) break;
        ColourBox& box = boxes[best];
        // Ties are broken by bin index so the order, and the split, are the same on every run.
        std::sort(box.bins.begin(), box.bins.end(), [&](int a, int b) {
            const int ca = Channel(a, bestAxis), cb = Channel(b, bestAxis);
            return ca != cb ? ca < cb : a < b;
        });
        std::uint64_t acc = 0;
        // The cut falls after the first bins that reach half the box's pixels. The loop stops one
        // bin short, so both halves keep at least one bin: with counts 1, 1, 8, acc reaches 2 at
        // cut 2, giving {1,1} and {8}.
        std::size_t cut = 1;
        for (std::size_t i = 0; i + 1 < box.bins.size(); ++i) {
            acc += stats[box.bins[i]].count;
            cut = i + 1;
            if (acc * 2 >= box.count) break;
        }
        ColourBox upper;
        upper.bins.assign(box.bins.begin() + static_cast<std::ptrdiff_t>(cut), box.bins.end());
        box.bins.resize(cut);
        box.count = 0;
        for (int bin : box.bins) box.count += stats[bin].count;
        for (int bin : upper.bins) upper.count += stats[bin].count;
        // `box` refers into `boxes` and is not used after this push_back, which may reallocate.
        boxes.push_back(std::move(upper));
    }
    std::vector<Rgb8> colours;
    for (const ColourBox& box : boxes) {
        std::uint64_t n = 0, r = 0, g = 0, b = 0;
        for (int bin : box.bins) n += stats[bin].count, r += stats[bin].r, g += stats[bin].g, b += stats[bin].b;
        // Adding n/2 rounds to nearest: a sum of 301 over 2 pixels gives 151. n is never zero
        // because every box holds only counted bins.
        colours.push_back({static_cast<std::uint8_t>((r + n / 2) / n), static_cast<std::uint8_t>((g + n / 2) / n),
                           static_cast<std::uint8_t>((b + n / 2) / n)});
    }
    return colours;
}

// Squared channel differences weighted 3:4:2, so a green error costs most.
int Distance(Rgb8 a, int r, int g, int b) {
    const int dr = a.r - r, dg = a.g - g, db = a.b - b;
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

}  // namespace

// Red and blue must match at 5 bits; green may match at 6 bits (5-6-5) or at 5 bits (5-5-5).
bool SameOn16Bit(Rgb8 a, Rgb8 b) {
    const bool rb = (a.r >> 3) == (b.r >> 3) && (a.b >> 3) == (b.b >> 3);
    return rb && ((a.g >> 2) == (b.g >> 2) || (a.g >> 3) == (b.g >> 3));
}

std::vector<PackFrame> ToPackFrames(const std::vector<Canvas>& frames, const FrameStyle& style) {
    // Each pixel's final colour, or none for a transparent one.
    auto resolve = [&](const Rgba& p, std::array<int, 3>& out) {
        if (p.a < style.alphaCut) return false;
        float r = p.r, g = p.g, b = p.b;
        if (style.matte && p.a < 1) {
            r = Mix(style.matte->r, r, p.a);
            g = Mix(style.matte->g, g, p.a);
            b = Mix(style.matte->b, b, p.a);
        }
        out = {std::clamp(static_cast<int>(std::lround(r)), 0, 255), std::clamp(static_cast<int>(std::lround(g)), 0, 255),
               std::clamp(static_cast<int>(std::lround(b)), 0, 255)};
        return true;
    };

    std::vector<BinStats> stats(kBins);
    for (const Canvas& c : frames)
        for (int y = 0; y < c.Height(); ++y)
            for (int x = 0; x < c.Width(); ++x) {
                std::array<int, 3> v;
                // The top-left pixel is left out of the statistics because it always stays index
                // 0, the key.
                if ((x == 0 && y == 0) || !resolve(c.At(x, y), v)) continue;
                BinStats& s = stats[BinOf(v[0], v[1], v[2])];
                ++s.count;
                s.r += v[0];
                s.g += v[1];
                s.b += v[2];
            }

    // 255 colours plus the key keep the table within 256 entries, so every index fits a byte.
    std::vector<Rgb8> colours = MedianCut(stats, 255);
    // No colour may pass for the key on any display depth.
    for (Rgb8& c : colours)
        while (SameOn16Bit(c, style.key) || (c.r == style.key.r && c.g == style.key.g && c.b == style.key.b))
            c.g = static_cast<std::uint8_t>(c.g < 128 ? c.g + 8 : c.g - 8);

    // RGBQUAD is blue, green, red, reserved. Table entry i+1 is colours[i].
    std::vector<RGBQUAD> table;
    table.push_back(RGBQUAD{style.key.b, style.key.g, style.key.r, 0});
    for (const Rgb8& c : colours) table.push_back(RGBQUAD{c.b, c.g, c.r, 0});

    // Nearest table entry for every bin in use.
    std::vector<std::uint8_t> nearest(kBins, 0);
    for (int bin = 0; bin < kBins; ++bin) {
        if (!stats[bin].count) continue;
        const std::uint64_t n = stats[bin].count;
        const int r = static_cast<int>(stats[bin].r / n), g = static_cast<int>(stats[bin].g / n),
                  b = static_cast<int>(stats[bin].b / n);
        // A strict `<` below keeps the first of equally near colours.
        int best = 1, bestD = 1 << 30;
        for (std::size_t i = 0; i < colours.size(); ++i) {
            const int d = Distance(colours[i], r, g, b);
            if (d < bestD) bestD = d, best = static_cast<int>(i) + 1;
        }
        nearest[bin] = static_cast<std::uint8_t>(best);
    }

    std::vector<PackFrame> out;
    for (const Canvas& c : frames) {
        PackFrame f;
        f.width = c.Width();
        f.height = c.Height();
        f.colors = table;
        // Pixels start at 0, so skipped and transparent pixels show the key.
        f.pixels.assign(static_cast<std::size_t>(f.width) * f.height, 0);
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                std::array<int, 3> v;
                if ((x == 0 && y == 0) || !resolve(c.At(x, y), v)) continue;
                if (style.dither) {
                    static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
                    // Bayer values 0..15 become offsets from −4 to 3 with integer division:
                    // (0−8)/2 = −4, (15−8)/2 = 3. The same offset goes to all three channels.
                    const int d = (kBayer[y % 4][x % 4] - 8) / 2;
                    std::array<int, 3> w;
                    for (int k = 0; k < 3; ++k) w[k] = std::clamp(v[k] + d, 0, 255);
                    // Only bins that were counted have a nearest entry.
                    if (stats[BinOf(w[0], w[1], w[2])].count) v = w;
                }
                f.pixels[static_cast<std::size_t>(y) * f.width + x] = nearest[BinOf(v[0], v[1], v[2])];
            }
        out.push_back(std::move(f));
    }
    return out;
}

}  // namespace lumi::demo
