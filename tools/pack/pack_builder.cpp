/*
 * Turns author pictures into the frames of one pack that share a colour table whose index 0 is the
 * key. BuildPack checks each picture's size, then collects the opaque colours of all pictures into
 * a map. If there are 255 or fewer and ChooseKey finds a key that clashes with none of them, each
 * colour gets its own table index in map order and pixels become those indexes, with pixel 0
 * always index 0. Otherwise the pictures are converted to canvases and quantized by
 * demo::ToPackFrames. Transparent decides, in both paths, which pixels become the key.
 */
#include "tools/pack/pack_builder.h"

#include <map>

#include "engine/sprite_image.h"
#include "tools/demo_data/canvas.h"

namespace lumi::pack {
namespace {

// Index 0 holds the key, so 255 colours plus the key fill the 256 indexes a byte can name.
constexpr int kMaxColours = 255;  // besides the key

// Packs the colour as 0xRRGGBB, so the map orders colours by red, then green, then blue.
std::uint32_t Packed(demo::Rgb8 c) { return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b; }
demo::Rgb8 Unpacked(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// A pixel is transparent when its alpha is below 128, or when it exactly matches the given key
// colour.
bool Transparent(const std::uint8_t* p, const PackOptions& o) {
    if (p[3] < 128) return true;
    return o.key && p[0] == o.key->r && p[1] == o.key->g && p[2] == o.key->b;
}

// A key colour that no colour of the frames matches on any display depth.
std::optional<demo::Rgb8> ChooseKey(const std::map<std::uint32_t, int>& used, const PackOptions& o) {
    // A candidate clashes when demo::SameOn16Bit finds it alike to any colour already used.
    auto clashes = [&](demo::Rgb8 k) {
        for (const auto& [v, index] : used)
            if (demo::SameOn16Bit(k, Unpacked(v))) return true;
        return false;
    };
    // Candidates are tried in order: the author's key, then magenta, then a grid of 32 x 32 x 32
    // colours stepped by 8, with green offset by 4.
    std::vector<demo::Rgb8> tries;
    if (o.key) tries.push_back(*o.key);
    tries.push_back({255, 0, 255});
    for (int r = 0; r < 256; r += 8)
        for (int g = 4; g < 256; g += 8)
            for (int b = 0; b < 256; b += 8) tries.push_back({static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)});
    for (demo::Rgb8 k : tries)
        if (!clashes(k)) return k;
    // There is no key only when every one of the candidates clashes.
    return std::nullopt;
}

}  // namespace

std::optional<demo::Rgb8> ParseColour(const std::string& text) {
    std::string t = text;
    // The leading '#' is optional: "ff00FF" and "#ff00FF" both give {255, 0, 255}.
    if (!t.empty() && t[0] == '#') t.erase(0, 1);
    // Only exactly six hex digits pass, so the std::stoul below cannot throw.
    if (t.size() != 6 || t.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return std::nullopt;
    const unsigned long v = std::stoul(t, nullptr, 16);
    return demo::Rgb8{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

bool BuildPack(const std::vector<NamedPicture>& pictures, const PackOptions& options, BuiltPack& out, std::string& error) {
    // Resets the output, so frames and notes from an earlier call do not carry over.
    out = BuiltPack{};
    std::map<std::uint32_t, int> used;  // opaque colour -> table index
    for (const NamedPicture& p : pictures) {
        const render::RgbaImage& im = p.image;
        if (im.width < 1 || im.height < 1 || im.width > kMaxPictureSide || im.height > kMaxPictureSide) {
            error = p.name + ": a frame is 1 to " + std::to_string(kMaxPictureSide) + " pixels a side, not " +
                    std::to_string(im.width) + " x " + std::to_string(im.height);
            return false;
        }
        // The record's length is a 32-bit field.
        const std::uint64_t rowBytes = (static_cast<std::uint64_t>(im.width) + 3) & ~std::uint64_t{3};
        // Rows are padded to 4 bytes (width 5 takes 8), and 2048 bytes are allowed beside the
        // pixels within the 32-bit limit.
        if (rowBytes * static_cast<std::uint64_t>(im.height) + 2048 > UINT32_MAX) {
            error = p.name + ": the frame is too large for a frame pack record";
            return false;
        }
        // The note is added only when pixel 0 is opaque. That pixel is written as the key either
        // way, and it is skipped when colours are collected.
        if (!Transparent(im.rgba.data(), options))
            out.notes.push_back(p.name + ": the top-left pixel is opaque; it is made transparent, as the saver takes "
                                         "that pixel's colour for the key");
        for (std::size_t i = 0; i + 3 < im.rgba.size(); i += 4) {
            if (i == 0 || Transparent(&im.rgba[i], options)) continue;
            // Collection stops at 256 colours, which is enough to know the table is exceeded; the
            // check at the key choice sends that case to the quantizer.
            if (used.size() <= kMaxColours) used.emplace(Packed({im.rgba[i], im.rgba[i + 1], im.rgba[i + 2]}), 0);
        }
    }

    std::optional<demo::Rgb8> key = used.size() <= kMaxColours ? ChooseKey(used, options) : std::nullopt;
    if (!key) {
        // Too many colours (or none free for the key): the quantizer picks 255 and a key apart from them.
        out.reduced = true;
        std::vector<demo::Canvas> canvases;
        for (const NamedPicture& p : pictures) {
            demo::Canvas c(p.image.width, p.image.height);
            for (int y = 0; y < c.Height(); ++y)
                for (int x = 0; x < c.Width(); ++x) {
                    const std::uint8_t* px = &p.image.rgba[(static_cast<std::size_t>(y) * c.Width() + x) * 4];
                    c.At(x, y) = Transparent(px, options) ? demo::Rgba{} : demo::Rgba{float(px[0]), float(px[1]), float(px[2]), 1};
                }
            canvases.push_back(std::move(c));
        }
        demo::FrameStyle style;
        // The quantizer's key is the author's key, or magenta when none was given.
        style.key = options.key.value_or(demo::Rgb8{255, 0, 255});
        style.dither = options.dither;
        out.frames = demo::ToPackFrames(canvases, style);
        return true;
    }

    // RGBQUAD stores blue, green, red, reserved.
    std::vector<RGBQUAD> table{RGBQUAD{key->b, key->g, key->r, 0}};
    for (auto& [v, index] : used) {
        // Indexes follow the map's ascending 0xRRGGBB order, starting at 1, after the key.
        index = static_cast<int>(table.size());
        const demo::Rgb8 c = Unpacked(v);
        table.push_back(RGBQUAD{c.b, c.g, c.r, 0});
    }
    for (const NamedPicture& p : pictures) {
        const render::RgbaImage& im = p.image;
        PackFrame f;
        f.width = im.width;
        f.height = im.height;
        f.colors = table;
        f.pixels.assign(static_cast<std::size_t>(im.width) * static_cast<std::size_t>(im.height), 0);
        // Starting at 1 leaves pixel 0 at index 0, the key. Transparent pixels also stay 0. Every
        // other colour was collected, so the map lookup finds it.
        for (std::size_t i = 1; i < f.pixels.size(); ++i) {
            const std::uint8_t* px = &im.rgba[i * 4];
            if (!Transparent(px, options)) f.pixels[i] = static_cast<std::uint8_t>(used[Packed({px[0], px[1], px[2]})]);
        }
        out.frames.push_back(std::move(f));
    }
    return true;
}

}  // namespace lumi::pack
