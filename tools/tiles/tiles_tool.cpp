/*
 * Parses the lumidrea-tiles command line, reads the photo, builds the whole picture, and writes it
 * and its sixteen tiles as JPEGs into the data folder. Options may come in any order among the
 * positional arguments. The first positional argument is the photo, and an optional second is the
 * folder. Writing stops at the first file that fails, so files written before it stay.
 */
#include "tools/tiles/tiles_tool.h"

#include <cstdio>
#include <stdexcept>

#include "engine/pack_writer.h"
#include "tools/demo_data/jpeg_encode.h"
#include "tools/render/data_location.h"
#include "tools/tiles/photo.h"
#include "tools/tiles/tile_layout.h"

namespace lumi::tiles {
namespace {

const char kUsage[] =
    "usage: lumidrea-tiles [--fit] [--quality Q] PHOTO [DATA_DIR]\n"
    "Makes the tile saver's pictures from a JPEG or PNG photo: REVIEW.JPG (640 x 480) and the\n"
    "sixteen 160 x 120 tiles REVIEW00.JPG to REVIEW15.JPG, tile i from column i % 4 and row\n"
    "i / 4 of the whole picture. The photo is scaled to fill 640 x 480 and cropped around its\n"
    "centre, or with --fit scaled to fit inside it with black bars. --quality: JPEG quality 1\n"
    "to 100 (default 90). DATA_DIR: where to write them (default: the installed data folder).\n";

int Usage(std::ostream& err, const std::string& why) {
    err << "lumidrea-tiles: " << why << "\n" << kUsage;
    return 2;
}

// An encoding error arrives as an exception and a failed write as false. Both become a message and
// a false return.
bool WriteJpeg(const std::string& path, const render::RgbImage& image, int quality, std::ostream& err) {
    try {
        if (WriteBytes(path, demo::EncodeJpeg(image.rgb, image.width, image.height, quality))) return true;
        err << "lumidrea-tiles: cannot write " << path << "\n";
    } catch (const std::exception& e) {
        err << "lumidrea-tiles: " << path << ": " << e.what() << "\n";
    }
    return false;
}

}  // namespace

int RunTiles(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Framing framing = Framing::Cover;
    int quality = 90;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            out << kUsage;
            return 0;
        } else if (a == "--fit") {
            framing = Framing::Fit;
        } else if (a == "--quality" || a.rfind("--quality=", 0) == 0) {
            std::string v;
            if (a == "--quality") {
                if (i + 1 >= args.size()) return Usage(err, "--quality needs a number from 1 to 100");
                v = args[++i];
            } else {
                v = a.substr(10);
            }
            // Allowing only up to three digits keeps stoi from throwing or overflowing before the
            // range check. For example, "007" is taken as 7 and "101" is refused.
            if (v.empty() || v.size() > 3 || v.find_first_not_of("0123456789") != std::string::npos || std::stoi(v) < 1 ||
                std::stoi(v) > 100)
                return Usage(err, "--quality needs a number from 1 to 100, not \"" + v + "\"");
            quality = std::stoi(v);
        } else if (a.size() > 1 && a[0] == '-') {
            return Usage(err, "unknown option " + a);
        } else {
            rest.push_back(a);
        }
    }
    if (rest.empty() || rest.size() > 2) return Usage(err, "give one photo and at most one data folder");
    std::string dir = rest.size() == 2 ? rest[1] : render::DefaultDataDir();
    // The trailing slash lets file names be appended directly. An empty folder stays empty, so the
    // files go to the current directory.
    if (!dir.empty() && dir.back() != '/') dir += '/';

    render::RgbImage photo;
    std::string error;
    if (!ReadPhoto(rest[0], photo, error)) {
        err << "lumidrea-tiles: " << error << "\n";
        return 1;
    }
    const render::RgbImage whole = MakeWhole(photo, framing);
    if (!WriteJpeg(dir + "REVIEW.JPG", whole, quality, err)) return 1;
    for (int i = 0; i < kTiles; ++i) {
        char name[32];
        // %.2d pads to two digits, so tile 3 is REVIEW03.JPG.
        std::snprintf(name, sizeof name, "REVIEW%.2d.JPG", i);
        if (!WriteJpeg(dir + name, CutTile(whole, i), quality, err)) return 1;
    }
    out << dir << "REVIEW.JPG and REVIEW00.JPG to REVIEW15.JPG from " << rest[0] << " (" << photo.width << " x "
        << photo.height << (framing == Framing::Fit ? ", fitted" : ", cropped") << ")\n";
    return 0;
}

}  // namespace lumi::tiles
