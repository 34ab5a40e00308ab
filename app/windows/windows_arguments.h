// The command line as Windows' screen-saver host passes it, in the form start-up reads.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace lumi {

// The host writes the switch in either letter case ("/S" from the Preview button) and may join
// the window number with a colon ("/p:1234", "/c:1234"): the switch letter becomes lower case and
// a joined number its own argument. Arguments whose switch is none of c, p, s stay as they are.
std::vector<std::string> NormaliseWindowsArguments(std::vector<std::string> args);

// The window that the selection dialog belongs to: the number after the c switch of normalised
// arguments ("/c 1234"), 0 when there is none or it is not a decimal window number.
std::uint32_t DialogOwnerOf(const std::vector<std::string>& normalised);

}  // namespace lumi
