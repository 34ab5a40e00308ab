// The lumidrea program: picks the platform backend, then runs the application object with the
// five saver modes.
#include <string>
#include <vector>

#include "app/run_program.h"
#include "savers/saver_modes.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    return lumi::RunLumidrea(args, lumi::SaverModes());
}
