/*
 * Fills the usage template with the settings file first and the data location second.
 */
#include "app/usage.h"

#include "resources/strings.h"

namespace lumi {

std::string ProgramUsage(const std::string& settingsFile, const std::string& dataLocation) {
    return FormatText(UsageText(), {settingsFile, dataLocation});
}

}  // namespace lumi
