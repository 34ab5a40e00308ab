// lumidrea-check: reads a data folder as the savers do and reports what is wrong in it.
#include <iostream>
#include <string>
#include <vector>

#include "tools/check/data_check.h"

int main(int argc, char** argv) {
    return lumi::check::RunCheck(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
