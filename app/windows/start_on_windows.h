// Start-up on Windows: the backend, the registry settings and the data beside the program.
#pragma once

namespace lumi {

int StartOnWindows();

}  // namespace lumi
