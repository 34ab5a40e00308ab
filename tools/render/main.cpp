// lumidrea-render: runs one saver mode on a simulated screen and writes what it showed.
#include <iostream>
#include <string>
#include <vector>

#include "resources/version.h"
#include "tools/render/render_options.h"
#include "tools/render/render_run.h"

int main(int argc, char** argv) {
    using namespace lumi::render;
    const std::vector<std::string> args(argv + 1, argv + argc);
    const ParsedOptions parsed = ParseRenderOptions(args);
    if (!parsed.options) {
        std::cerr << "lumidrea-render: " << parsed.error << "\n\n" << RenderUsage();
        return kStatusBadOptions;
    }
    // Help is checked before version, so with both only the usage text is printed.
    if (parsed.options->help) {
        std::cout << RenderUsage();
        return 0;
    }
    if (parsed.options->version) {
        std::cout << "lumidrea-render " LUMIDREA_VERSION "\n";
        return 0;
    }
    // Everything past option handling, including the exit status, comes from RunRender, with
    // diagnostics going to standard error.
    return RunRender(*parsed.options, std::cerr);
}
