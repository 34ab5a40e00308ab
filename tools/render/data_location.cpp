/*
 * Picks the demo data folder: share/lumidrea/dat beside an installed program's bin folder when
 * that exists, else the build's data folder, else the configured install folder.
 */
#include "tools/render/data_location.h"

#include <filesystem>
#include <system_error>

#include "platform/core/file.h"

namespace lumi::render {

std::string DefaultDataDir() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string folder = ExecutableFolder();
    if (!folder.empty()) {
        const fs::path installed = fs::path(folder).parent_path() / "share" / "lumidrea" / "dat";
        // Appends a trailing slash.
        if (fs::is_directory(installed, ec)) return installed.string() + "/";
    }
    if (fs::is_directory(LUMIDREA_BUILD_DATA_DIR, ec)) return LUMIDREA_BUILD_DATA_DIR;
    return LUMIDREA_INSTALL_DATA_DIR;
}

}  // namespace lumi::render
