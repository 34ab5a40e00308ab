/*
 * Parses and checks the render tool's command line. ParseWhole and ParseSize are strict number
 * readers used by ParseRenderOptions. ParseRenderOptions walks the arguments once, filling a
 * RenderOptions with the defaults from its header, and stops at the first bad argument. It then
 * checks how the options combine before returning them. RenderUsage is the text main prints for
 * --help or after an error.
 */
#include "tools/render/render_options.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace lumi::render {
namespace {

// A whole decimal number, optionally signed, with nothing around it.
std::optional<std::int64_t> ParseWhole(const std::string& text) {
    // Every character is checked as a digit before strtoll runs, so strtoll never stops early. For
    // example, "+7" gives 7, while "-", " 7" and "7a" give nothing.
    if (text.empty()) return std::nullopt;
    std::size_t i = 0;
    if (text[0] == '+' || text[0] == '-') i = 1;
    if (i == text.size()) return std::nullopt;
    for (std::size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // Numbers beyond the range of long long are refused rather than clamped.
    if (errno == ERANGE) return std::nullopt;
    return static_cast<std::int64_t>(v);
}

// Splits at the first x or X. "640x480" and "1X1" are accepted; "0x5", "640x" and "x480" are
// refused.
std::optional<std::pair<int, int>> ParseSize(const std::string& text) {
    const auto x = text.find_first_of("xX");
    if (x == std::string::npos) return std::nullopt;
    const auto w = ParseWhole(text.substr(0, x));
    const auto h = ParseWhole(text.substr(x + 1));
    // The screen is kept to a size whose pixel memory stays reasonable.
    constexpr std::int64_t kMaxSide = 16384;
    if (!w || !h || *w < 1 || *h < 1 || *w > kMaxSide || *h > kMaxSide) return std::nullopt;
    // ParseWhole accepts a leading '+', so it is refused here for either side; a '-' already fails
    // the minimum of 1.
    if (text[0] == '+' || text[x + 1] == '+') return std::nullopt;
    return std::make_pair(static_cast<int>(*w), static_cast<int>(*h));
}

}  // namespace

std::string RenderUsage() {
    return "usage: lumidrea-render --mode N [options]\n"
           "       lumidrea-render --scene FILE.cfg [--background RRGGBB] [options]\n"
           "Runs one saver mode of LUMIDREA, or plays one scene, on a simulated screen and writes\n"
           "what it showed.\n"
           "\n"
           "  --mode N           saver mode: 0 tile, 1 wandering, 2 revue, 3 rose, 4 finger\n"
           "  --scene FILE       one motion config file, started again whenever it has played to its\n"
           "                     end, on a 640x480 stage centred on the screen, a frame every 30 ms\n"
           "  --background C     with --scene: the background colour RRGGBB (default: the desktop)\n"
           "  --data DIR         the data folder itself (default: the --scene file's folder, else\n"
           "                     the built or installed demo data)\n"
           "  --size WxH         screen size in pixels (default 640x480)\n"
           "  --depth D          display depth 8, 16, 24 or 32 (default 32)\n"
           "  --format F         layout of a 16-bit display: 565 or 555 (default 565)\n"
           "  --scale N|auto     the stage magnified N times (1 to 8) on the screen, or as the\n"
           "                     program chooses for the screen's size (default 1: the screen is\n"
           "                     the stage)\n"
           "  --time T           calendar time in whole seconds the program reads (default: now)\n"
           "  --ms M             simulated milliseconds to run (default 10000)\n"
           "  --desktop FILE     PNG the screen shows before the saver starts, at top-left\n"
           "                     (default: a fixed test pattern)\n"
           "  --out FILE         PNG of the screen at the end\n"
           "  --frames DIR       PNG every --every ms: DIR/000000.png at t=0, 000001.png at t=MS, ...\n"
           "  --gif FILE         the same snapshots as one animated GIF (needs --every)\n"
           "  --every MS         snapshot period in simulated milliseconds\n"
           "  --log FILE         JSON Lines, one object per event (message, present, exit)\n"
           "  --reads            the log also names each file the program opened to read (read)\n"
           "  --help             this text\n"
           "  --version          the version\n"
           "\n"
           "Exit status: 0 when the run ended normally or its time ran out, else the program's\n"
           "exit code (-1 as 255); 2 for bad options.\n";
}

// An option given twice keeps its last value, because each branch simply assigns.
ParsedOptions ParseRenderOptions(const std::vector<std::string>& args) {
    ParsedOptions result;
    RenderOptions o;
    bool haveMode = false;
    bool haveEvery = false;
    // Clears any options and records the reason; each use returns at once, so only the first error
    // is reported.
    auto fail = [&](const std::string& why) {
        result.options.reset();
        result.error = why;
        return result;
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        // Arguments not starting with "--" are refused, including bare values.
        if (name.rfind("--", 0) != 0) return fail("unexpected argument '" + name + "'");
        const auto eq = name.find('=');
        // "--mode=3" splits into name "--mode" and value "3". "--mode=" gives an empty value,
        // which each option's own check then refuses.
        if (eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        if (name == "--help" || name == "--version" || name == "--reads") {
            // So "--help=yes" is an error rather than being ignored.
            if (value) return fail(name + " takes no value");
            (name == "--help" ? o.help : name == "--version" ? o.version : o.reads) = true;
            continue;
        }
        static const char* const kKnown[] = {"--mode", "--scene", "--background", "--data", "--size", "--depth", "--format", "--scale", "--time", "--ms",
                                             "--desktop", "--out", "--frames", "--gif", "--every", "--log"};
        bool known = false;
        for (const char* k : kKnown) known = known || name == k;
        // An unknown name is refused before the argument after it could be taken as its value.
        if (!known) return fail("unknown option '" + name + "'");
        if (!value) {
            if (i + 1 >= args.size()) return fail(name + " needs a value");
            // The next argument is taken as is, even if it starts with "--". For example, "--out
            // --log" sets out to "--log".
            value = args[++i];
        }
        const std::string& v = *value;

        if (name == "--mode") {
            const auto n = ParseWhole(v);
            if (!n || *n < 0 || *n > 4) return fail("--mode must be 0, 1, 2, 3 or 4, not '" + v + "'");
            o.mode = static_cast<int>(*n);
            haveMode = true;
        } else if (name == "--scene") {
            if (v.empty()) return fail("--scene needs a file name");
            o.scene = v;
        } else if (name == "--background") {
            // An optional '#' is allowed, so "#1a2B3c" gives 0x1A2B3C. Exactly six hex digits are
            // checked first, so stoul can neither throw nor overflow.
            std::string hex = !v.empty() && v[0] == '#' ? v.substr(1) : v;
            if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                return fail("--background must be a colour RRGGBB, not '" + v + "'");
            o.background = static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16));
        } else if (name == "--data") {
            if (v.empty()) return fail("--data needs a folder");
            o.dataDir = v;
        } else if (name == "--size") {
            const auto s = ParseSize(v);
            if (!s) return fail("--size must be WxH with whole numbers from 1 to 16384, not '" + v + "'");
            o.width = s->first;
            o.height = s->second;
        } else if (name == "--depth") {
            const auto d = ParseWhole(v);
            if (!d || (*d != 8 && *d != 16 && *d != 24 && *d != 32))
                return fail("--depth must be 8, 16, 24 or 32, not '" + v + "'");
            o.depth = static_cast<int>(*d);
        } else if (name == "--format") {
            if (v == "565") o.format555 = false;
            else if (v == "555") o.format555 = true;
            else return fail("--format must be 565 or 555, not '" + v + "'");
        } else if (name == "--scale") {
            const auto n = ParseWhole(v);
            // "auto" is tested before the number and is stored as 0.
            if (v == "auto") o.scale = 0;
            else if (n && *n >= 1 && *n <= 8) o.scale = static_cast<int>(*n);
            else return fail("--scale must be a whole number from 1 to 8 or auto, not '" + v + "'");
        } else if (name == "--time") {
            const auto t = ParseWhole(v);
            if (!t || *t < 0) return fail("--time must be whole seconds, 0 or more, not '" + v + "'");
            o.time = *t;
        } else if (name == "--ms") {
            const auto m = ParseWhole(v);
            if (!m || *m < 0) return fail("--ms must be whole milliseconds, 0 or more, not '" + v + "'");
            o.ms = *m;
        } else if (name == "--every") {
            const auto e = ParseWhole(v);
            if (!e || *e < 1) return fail("--every must be whole milliseconds, 1 or more, not '" + v + "'");
            o.every = *e;
            haveEvery = true;
        } else {
            // The remaining known names take a file or folder name, which must not be empty.
            if (v.empty()) return fail(name + " needs a file name");
            if (name == "--desktop") o.desktop = v;
            else if (name == "--out") o.out = v;
            else if (name == "--frames") o.framesDir = v;
            else if (name == "--gif") o.gif = v;
            else if (name == "--log") o.log = v;
        }
    }

    // Help and version skip the checks below, so "--help" alone succeeds without --mode or
    // --scene.
    if (o.help || o.version) {
        result.options = o;
        return result;
    }
    // Exactly one of --mode and --scene is needed, and --background only makes sense with a scene.
    if (haveMode && !o.scene.empty()) return fail("--mode and --scene do not go together");
    if (!haveMode && o.scene.empty()) return fail("--mode or --scene is required");
    if (o.background && o.scene.empty()) return fail("--background needs --scene");
    const bool snapshots = !o.framesDir.empty() || !o.gif.empty();
    // --every and the snapshot outputs require each other, and --reads only adds to a log, so it
    // needs --log.
    if (snapshots && !haveEvery) return fail("--frames and --gif need --every MS");
    if (o.reads && o.log.empty()) return fail("--reads needs --log FILE");
    if (haveEvery && !snapshots) return fail("--every needs --frames or --gif");
    result.options = o;
    return result;
}

}  // namespace lumi::render
