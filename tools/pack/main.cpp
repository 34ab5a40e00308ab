// lumidrea-pack: frame packs from an author's PNG or BMP frames, and back.
#include <iostream>
#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "tools/pack/pack_tool.h"

int main(int argc, char** argv) {
    // The engine's pack reader tells its user through message boxes; here stderr says it instead.
    lumi::HeadlessBackend backend;
    backend.Install();
    return lumi::pack::RunPack(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
