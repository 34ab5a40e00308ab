// The lumidrea program: picks the platform backend, then runs the application object.
#include <cstdio>
#include <string>
#include <vector>

#include "app/run_program.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    return lumi::RunLumidrea(args);
}
