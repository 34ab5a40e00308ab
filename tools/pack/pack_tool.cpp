/*
 * Runs the lumidrea-pack command line. RunPack sorts options from operands, then dispatches to one
 * of three modes. Build reads every frame file, hands the pictures to BuildPack and writes the
 * result with WriteFramePack. List and Unpack both load a pack through CAnimClip via LoadPack,
 * then walk its frames from 1. List counts each frame's distinct pixel indexes; Unpack writes each
 * frame as a PNG. Every mode returns an exit status (0 done, 1 a file failure, 2 from Usage), with
 * messages on err prefixed by the program name.
 */
#include "tools/pack/pack_tool.h"

#include <filesystem>
#include <set>

#include "engine/anim_clip.h"
#include "engine/pack_writer.h"
#include "platform/core/file.h"
#include "tools/pack/frame_picture.h"
#include "tools/pack/pack_builder.h"

namespace lumi::pack {
namespace {

const char kUsage[] =
    "usage: lumidrea-pack [--key RRGGBB] [--dither] OUT.dat FRAME...\n"
    "       lumidrea-pack --list PACK\n"
    "       lumidrea-pack --unpack PACK DIR\n"
    "Builds a frame pack from PNG or BMP frames, in the order given: one colour table for all\n"
    "of them, transparent pixels (alpha below one half, or the --key colour) as the key colour\n"
    "at index 0. More than 255 colours are reduced with a median-cut quantizer (--dither:\n"
    "ordered dithering, for frames that stand still). --list prints each frame's size and\n"
    "colours; --unpack writes the frames as DIR/frameNN.png, the key transparent.\n";

// Shows the reason, then the full usage text, and gives status 2 for a bad command line.
int Usage(std::ostream& err, const std::string& why) {
    err << "lumidrea-pack: " << why << "\n" << kUsage;
    return 2;
}

// The engine's own reader; false with the reason it stopped.
bool LoadPack(const std::string& path, CAnimClip& clip, std::string& error) {
    // The report collects the reason the reader stopped. It is detached again after the read, so
    // the clip keeps no pointer to this local.
    ClipLoadReport report;
    clip.SetLoadReport(&report);
    // "walk.dat" becomes "walk.dat,x" once the second-last character is replaced.
    std::string cut = path + "xx";  // the reader cuts a drift marker: give it one to cut
    cut[cut.size() - 2] = ',';
    const bool ok = clip.ReadFramePack(cut);
    clip.SetLoadReport(nullptr);
    // When the reader gave no reason, the failure is reported as the file not opening.
    if (!ok) error = path + ": " + (report.why.empty() ? "cannot be opened" : report.why);
    return ok;
}

int List(const std::string& path, std::ostream& out, std::ostream& err) {
    CAnimClip clip;
    std::string error;
    if (!LoadPack(path, clip, error)) {
        err << "lumidrea-pack: " << error << "\n";
        return 1;
    }
    out << path << ": " << clip.GetFrameCount() << " frame" << (clip.GetFrameCount() == 1 ? "" : "s") << "\n";
    for (int n = 1; n <= clip.GetFrameCount(); ++n) {
        const CFrameImage* f = clip.FindFrame(n);
        const int w = f->m_pInfo->biWidth, h = f->m_pInfo->biHeight;
        std::set<std::uint8_t> indexes;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) indexes.insert(*f->GetPixelAddress(x, y));
        // The top-left pixel's index is the key, and it is not counted among the colours.
        const std::uint8_t key = *f->GetPixelAddress(0, 0);
        // A frame using indexes {0, 3, 7} with key 0 lists 2 colours.
        const std::size_t colours = indexes.size() - (indexes.count(key) ? 1 : 0);
        out << "frame " << n << ": " << w << " x " << h << ", " << colours << " colour" << (colours == 1 ? "" : "s")
            << " besides the key, a table of " << f->GetColorCount() << "\n";
    }
    return 0;
}

int Unpack(const std::string& path, const std::string& dir, std::ostream& out, std::ostream& err) {
    CAnimClip clip;
    std::string error;
    if (!LoadPack(path, clip, error)) {
        err << "lumidrea-pack: " << error << "\n";
        return 1;
    }
    std::error_code ec;
    // A failure here is not reported on its own; it shows when the first PNG cannot be written.
    std::filesystem::create_directories(NativePath(dir), ec);
    // Under 100 frames, numbers are padded to 2 digits, otherwise to 3.
    const int digits = clip.GetFrameCount() >= 100 ? 3 : 2;
    for (int n = 1; n <= clip.GetFrameCount(); ++n) {
        const CFrameImage* f = clip.FindFrame(n);
        render::RgbaImage im;
        im.width = f->m_pInfo->biWidth;
        im.height = f->m_pInfo->biHeight;
        im.rgba.resize(static_cast<std::size_t>(im.width) * static_cast<std::size_t>(im.height) * 4);
        // What a display draws: every pixel of the top-left pixel's colour is left out.
        const RGBQUAD key = f->m_pColors[*f->GetPixelAddress(0, 0)];
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < im.width; ++x) {
                const std::uint8_t index = *f->GetPixelAddress(x, y);
                // An index past the table is drawn black. Transparency compares colours, not
                // indexes, so any entry equal to the key's colour is left out.
                const RGBQUAD c = index < f->GetColorCount() ? f->m_pColors[index] : RGBQUAD{};
                const bool transparent = c.rgbRed == key.rgbRed && c.rgbGreen == key.rgbGreen && c.rgbBlue == key.rgbBlue;
                std::uint8_t* o = &im.rgba[(static_cast<std::size_t>(y) * im.width + x) * 4];
                o[0] = c.rgbRed, o[1] = c.rgbGreen, o[2] = c.rgbBlue, o[3] = transparent ? 0 : 255;
            }
        std::string number = std::to_string(n);
        // Frame 7 of 12 becomes "07"; frame 7 of 150 becomes "007".
        number.insert(0, static_cast<std::size_t>(std::max(0, digits - static_cast<int>(number.size()))), '0');
        const std::string file = dir + "/frame" + number + ".png";
        if (!render::WritePngRgba(file, im, error)) {
            err << "lumidrea-pack: " << error << "\n";
            return 1;
        }
        out << file << "\n";
    }
    return 0;
}

int Build(const std::string& outPath, const std::vector<std::string>& frames, const PackOptions& options, std::ostream& out,
          std::ostream& err) {
    std::vector<NamedPicture> pictures;
    for (const std::string& name : frames) {
        NamedPicture p{name, {}};
        std::string error;
        // The first unreadable frame stops the build before anything is written.
        if (!ReadFramePicture(name, p.image, error)) {
            err << "lumidrea-pack: " << error << "\n";
            return 1;
        }
        pictures.push_back(std::move(p));
    }
    BuiltPack built;
    std::string error;
    if (!BuildPack(pictures, options, built, error)) {
        err << "lumidrea-pack: " << error << "\n";
        return 1;
    }
    // Notes go to err, but they do not change the exit status.
    for (const std::string& note : built.notes) err << "lumidrea-pack: " << note << "\n";
    if (!WriteFramePack(outPath, built.frames)) {
        err << "lumidrea-pack: cannot write " << outPath << "\n";
        return 1;
    }
    // The count is the first frame's table minus its key entry; with no frames it prints 0.
    out << outPath << ": " << built.frames.size() << " frame" << (built.frames.size() == 1 ? "" : "s") << ", "
        << (built.frames.empty() ? 0 : built.frames[0].colors.size() - 1) << " colours"
        << (built.reduced ? " (reduced from more than 255)" : "") << "\n";
    return 0;
}

}  // namespace

int RunPack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    PackOptions options;
    std::string mode;
    std::vector<std::string> rest;
    // Options and operands may come in any order; operands keep their relative order.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            out << kUsage;
            return 0;
        } else if (a == "--list" || a == "--unpack") {
            if (!mode.empty()) return Usage(err, "one of --list and --unpack at most");
            mode = a;
        } else if (a == "--dither") {
            options.dither = true;
        } else if (a == "--key" || a.rfind("--key=", 0) == 0) {
            std::string value;
            if (a == "--key") {
                if (i + 1 >= args.size()) return Usage(err, "--key needs a colour RRGGBB");
                value = args[++i];
            } else {
                value = a.substr(6);
            }
            options.key = ParseColour(value);
            if (!options.key) return Usage(err, "--key needs a colour RRGGBB, not \"" + value + "\"");
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            return Usage(err, "unknown option " + a);
        } else {
            rest.push_back(a);
        }
    }
    if (mode == "--list") {
        if (rest.size() != 1) return Usage(err, "--list takes one frame pack");
        return List(rest[0], out, err);
    }
    if (mode == "--unpack") {
        if (rest.size() != 2) return Usage(err, "--unpack takes a frame pack and a folder");
        return Unpack(rest[0], rest[1], out, err);
    }
    // With no mode, the first operand is the pack to write and the rest are frames, in pack order.
    if (rest.size() < 2) return Usage(err, "give the pack to write and at least one frame");
    return Build(rest[0], std::vector<std::string>(rest.begin() + 1, rest.end()), options, out, err);
}

}  // namespace lumi::pack
