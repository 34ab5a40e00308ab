#include "tools/render/data_location.h"

#include <filesystem>
#include <system_error>

namespace lumi::render {

std::string DefaultDataDir() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path installed = exe.parent_path().parent_path() / "share" / "lumidrea" / "dat";
        if (fs::is_directory(installed, ec)) return installed.string() + "/";
    }
#ifdef LUMIDREA_BUILD_DATA_DIR
    if (fs::is_directory(LUMIDREA_BUILD_DATA_DIR, ec)) return LUMIDREA_BUILD_DATA_DIR;
#endif
#ifdef LUMIDREA_INSTALL_DATA_DIR
    return LUMIDREA_INSTALL_DATA_DIR;
#else
    return "dat/";
#endif
}

}  // namespace lumi::render
