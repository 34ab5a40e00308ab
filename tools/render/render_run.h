// One run of lumidrea-render: the saver mode started with "/s" by the real application object
// on the headless backend, and the files the options ask for.
#pragma once
#include <ostream>

#include "tools/render/render_options.h"

namespace lumi::render {

// Exit statuses besides the program's own code.
constexpr int kStatusOutputFailed = 1;  // a file the options name could not be written
constexpr int kStatusBadOptions = 2;

// Runs the mode and writes the outputs; diagnostics go to `err`. Returns the exit status:
// 0 when the run ended normally or its time ran out, else the program's exit code (-1 as 255).
int RunRender(const RenderOptions& options, std::ostream& err);

}  // namespace lumi::render
