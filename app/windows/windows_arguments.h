// The command line as Windows' screen-saver host passes it, in the form start-up reads.
#pragma once
#include <string>
#include <vector>

namespace lumi {

// The host writes the switch in either letter case ("/S" from the Preview button) and may join
// the window number with a colon ("/p:1234", "/c:1234"): the switch letter becomes lower case and
// a joined number its own argument. Arguments whose switch is none of c, p, s stay as they are.
std::vector<std::string> NormaliseWindowsArguments(std::vector<std::string> args);

}  // namespace lumi
