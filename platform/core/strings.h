// Texts of the program that more than one part shows.
#pragma once

namespace lumi {

// The application title: the caption of the framework's message boxes.
inline constexpr const char* kAppTitle = "LUMIDREA";

}  // namespace lumi
