// Turns painted canvases into the 8-bit frames of a frame pack: one shared colour table per
// pack (median cut), the key colour at index 0 and in every frame's top-left pixel.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/pack_writer.h"
#include "tools/demo_data/canvas.h"

namespace lumi::demo {

struct Rgb8 {
    std::uint8_t r = 0, g = 0, b = 0;
};

struct FrameStyle {
    Rgb8 key{255, 0, 255};         // transparent colour: index 0
    // The saver's background colour: a pixel partly covered is mixed with it, so edges stay
    // smooth. None (a figure over an unknown desktop): partly covered pixels are either drawn
    // in their own colour or left transparent.
    std::optional<Rgb8> matte;
    float alphaCut = 0.5f;         // less coverage than this is transparent
    // Ordered dithering when mapping to the table: smooth gradients (a backdrop) without bands.
    // Only for frames that stand still: the pattern would crawl on a moving one.
    bool dither = false;
};

// Whether two colours become the same pixel on a 16-bit display (5-6-5 or 5-5-5).
bool SameOn16Bit(Rgb8 a, Rgb8 b);

// All frames share one colour table of at most 256 entries: the key, then up to 255 colours,
// none of which a 16-, 24- or 32-bit display could confuse with the key.
std::vector<PackFrame> ToPackFrames(const std::vector<Canvas>& frames, const FrameStyle& style);

}  // namespace lumi::demo
