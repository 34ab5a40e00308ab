// The command line of lumidrea-render: its options, their defaults and their checks.
// Others script against these options, so they do not change lightly.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumi::render {

struct RenderOptions {
    int mode = -1;                 // --mode, 0..4 (required unless --scene)
    std::string scene;             // --scene FILE.cfg: that scene alone, looping
    std::optional<std::uint32_t> background;  // --background RRGGBB (0xRRGGBB) with --scene
    std::string dataDir;           // --data; empty: the built or installed demo data
    int width = 640;               // --size WxH
    int height = 480;
    int depth = 32;                // --depth 8, 16, 24 or 32
    bool format555 = false;        // --format 555 (else 565); matters at depth 16 only
    std::optional<std::int64_t> time;  // --time; none: the real time
    int scale = 1;                 // --scale 1..8, or 0 for auto (what a user's screen shows)
    std::int64_t ms = 10000;       // --ms
    std::string desktop;           // --desktop PNG
    std::string out;               // --out PNG
    std::string framesDir;         // --frames DIR
    std::string gif;               // --gif FILE
    std::int64_t every = 0;        // --every MS (with --frames or --gif)
    std::string log;               // --log FILE (JSON Lines)
    bool reads = false;            // --reads: the log also names each file the program read
    bool help = false;             // --help
    bool version = false;          // --version
};

struct ParsedOptions {
    std::optional<RenderOptions> options;  // none: `error` says why
    std::string error;
};

// Parses the arguments after the program name. Each option takes its value as the next
// argument or after '=' (--mode=3).
ParsedOptions ParseRenderOptions(const std::vector<std::string>& args);

// The usage text printed with --help and after a bad option.
std::string RenderUsage();

}  // namespace lumi::render
