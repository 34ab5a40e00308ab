// Frames drawn by an author become the frames of one frame pack: one colour table shared by all
// of them, the key colour at index 0 (and in every frame's top-left pixel, which the engine
// takes as the key), each picture's own colours kept exactly when they fit in the table, else
// reduced by the demo data's median-cut quantizer.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/pack_writer.h"
#include "tools/demo_data/quantize.h"
#include "tools/render/png_io.h"

namespace lumi::pack {

struct NamedPicture {
    std::string name;  // for messages
    render::RgbaImage image;
};

struct PackOptions {
    // Pixels of this colour are transparent too (besides alpha below one half).
    std::optional<demo::Rgb8> key;
    bool dither = false;  // ordered dithering when colours must be reduced
};

struct BuiltPack {
    std::vector<PackFrame> frames;
    bool reduced = false;             // more than 255 colours: quantized
    std::vector<std::string> notes;   // what the author should know (a corner made transparent)
};

// False with a reason naming the picture for frames the format cannot hold.
bool BuildPack(const std::vector<NamedPicture>& pictures, const PackOptions& options, BuiltPack& out, std::string& error);

// "RRGGBB" (or "#RRGGBB") as a colour; none when it is not one.
std::optional<demo::Rgb8> ParseColour(const std::string& text);

}  // namespace lumi::pack
