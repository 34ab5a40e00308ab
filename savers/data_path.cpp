/*
 * Prefixes a file name with the app's data folder, or returns it bare without an app.
 */
#include "savers/data_path.h"

#include "app/saver_app.h"

namespace lumi {

std::string DataFilePath(const std::string& fileName) {
    std::string dir;
    if (CSaverApp* app = TheSaverApp()) app->GetDataDir(dir);
    return dir + fileName;
}

}  // namespace lumi
