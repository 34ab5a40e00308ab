/*
 * Paints a still desktop scene into an RGB image: gradient wallpaper, a column of up to four
 * icons, a window when the image is large enough, and a task bar. Painter wraps the image; it
 * clips every write at the image edges and clamps channels to 0..255, so layout code can draw
 * partly outside the picture. Later fills cover earlier ones, so each shadow is painted before the
 * shape that sits on it.
 */
#include "tools/render/desktop_pattern.h"

#include <algorithm>
#include <cstdint>

namespace lumi::render {
namespace {

struct Painter {
    RgbImage& img;
    void Put(int x, int y, int r, int g, int b) {
        if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
        std::uint8_t* p = &img.rgb[(static_cast<std::size_t>(y) * img.width + x) * 3];
        p[0] = static_cast<std::uint8_t>(std::clamp(r, 0, 255));
        p[1] = static_cast<std::uint8_t>(std::clamp(g, 0, 255));
        p[2] = static_cast<std::uint8_t>(std::clamp(b, 0, 255));
    }
    // Fills the half-open rectangle: l to r - 1 across, t to b - 1 down.
    void Fill(int l, int t, int r, int b, int cr, int cg, int cb) {
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) Put(x, y, cr, cg, cb);
    }
    // A raised 3-D edge around a rectangle.
    void Bevel(int l, int t, int r, int b, bool raised) {
        // A raised edge is light at the top and left and dark at the bottom and right; a sunken
        // one swaps the two.
        const int hi = raised ? 250 : 90, lo = raised ? 90 : 250;
        for (int x = l; x < r; ++x) {
            Put(x, t, hi, hi, hi);
            Put(x, b - 1, lo, lo, lo);
        }
        for (int y = t; y < b; ++y) {
            Put(l, y, hi, hi, hi);
            Put(r - 1, y, lo, lo, lo);
        }
    }
};

}  // namespace

RgbImage MakeDesktopPattern(int width, int height) {
    RgbImage img;
    img.width = width;
    img.height = height;
    img.rgb.assign(static_cast<std::size_t>(width) * height * 3, 0);
    Painter p{img};

    // Wallpaper: teal at the top to deep blue below, with faint diagonal bands.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // f runs from 0 on the top row to 256 on the bottom. With height 481 and y = 240, f =
            // 128, giving colour 43, 87, 123 before banding.
            const int f = height > 1 ? y * 256 / (height - 1) : 0;
            // Bands 48 pixels wide run along x + 2y, and every other band is lightened by 6.
            const int band = ((x + 2 * y) / 48) % 2 ? 6 : 0;
            p.Put(x, y, 58 - f * 30 / 256 + band, 118 - f * 62 / 256 + band, 148 - f * 50 / 256 + band);
        }

    // A column of icons with their name plates.
    static const int kIconColours[][3] = {{240, 200, 80}, {120, 200, 120}, {230, 120, 110}, {150, 160, 230}};
    for (int i = 0; i < 4; ++i) {
        const int x = 20, y = 16 + i * 72;
        // Each icon with its name plate needs 56 pixels down; icons stop at the first one that
        // would pass the bottom.
        if (y + 56 > height) break;
        p.Fill(x + 2, y + 2, x + 34, y + 34, 20, 30, 50);  // shadow
        p.Fill(x, y, x + 32, y + 32, kIconColours[i][0], kIconColours[i][1], kIconColours[i][2]);
        p.Bevel(x, y, x + 32, y + 32, true);
        p.Fill(x + 6, y + 8, x + 26, y + 11, 255, 255, 255);
        p.Fill(x + 6, y + 15, x + 22, y + 18, 255, 255, 255);
        p.Fill(x - 6, y + 40, x + 38, y + 49, 30, 60, 110);
        p.Fill(x - 2, y + 43, x + 34, y + 46, 230, 235, 245);
    }

    // A window on the right: title bar, menu line, and a page of grey text lines.
    const int wl = width * 47 / 100, wt = height * 30 / 100, wr = width * 94 / 100, wb = height * 82 / 100;
    // The whole window is skipped unless it would exceed 60 pixels each way.
    if (wr - wl > 60 && wb - wt > 60) {
        p.Fill(wl + 4, wt + 4, wr + 4, wb + 4, 15, 25, 45);
        p.Fill(wl, wt, wr, wb, 200, 200, 200);
        p.Bevel(wl, wt, wr, wb, true);
        for (int x = wl + 3; x < wr - 3; ++x) {
            // The title bar shades from dark to light blue across its width; std::max keeps the
            // divisor at least 1.
            const int f = (x - wl) * 255 / std::max(1, wr - wl);
            for (int y = wt + 3; y < wt + 21; ++y) p.Put(x, y, 10 + f / 3, 40 + f / 3, 120 + f / 3);
        }
        p.Fill(wl + 8, wt + 9, wl + 60, wt + 14, 255, 255, 255);
        for (int k = 0; k < 3; ++k) {
            // Three title buttons are placed from the right edge, 18 pixels apart.
            const int bl = wr - 21 - k * 18;
            p.Fill(bl, wt + 5, bl + 15, wt + 19, 200, 200, 200);
            p.Bevel(bl, wt + 5, bl + 15, wt + 19, true);
        }
        p.Fill(wl + 6, wt + 34, wr - 6, wb - 6, 255, 255, 255);
        p.Bevel(wl + 6, wt + 34, wr - 6, wb - 6, false);
        for (int y = wt + 44, line = 0; y + 4 < wb - 12; y += 12, ++line) {
            const int len = (wr - wl - 40) * (60 + (line * 37) % 40) / 100;
            p.Fill(wl + 16, y, wl + 16 + len, y + 4, 150, 150, 160);
        }
        // Four menu marks are drawn, 40 pixels apart.
        for (int x = wl + 10, k = 0; k < 4; ++k, x += 40) p.Fill(x, wt + 25, x + 28, wt + 29, 60, 60, 60);
    }

    // The task bar along the bottom with its start button and clock.
    const int tb = std::max(0, height - 28);
    p.Fill(0, tb, width, height, 196, 196, 196);
    // A light line along the bar's top edge gives it a raised look.
    for (int x = 0; x < width; ++x) p.Put(x, tb, 250, 250, 250);
    p.Fill(4, tb + 4, 64, height - 3, 196, 196, 196);
    p.Bevel(4, tb + 4, 64, height - 3, true);
    p.Fill(10, tb + 9, 22, height - 8, 60, 140, 70);
    p.Fill(26, tb + 11, 56, height - 10, 40, 40, 40);
    p.Fill(width - 70, tb + 4, width - 4, height - 3, 196, 196, 196);
    p.Bevel(width - 70, tb + 4, width - 4, height - 3, false);
    p.Fill(width - 56, tb + 11, width - 18, height - 10, 40, 40, 40);
    return img;
}

}  // namespace lumi::render
