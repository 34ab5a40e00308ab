// lumidrea-demo-data: writes the demo data folder (scenes, frame packs, conf.lst, pictures).
#include <iostream>
#include <string>

#include "tools/demo_data/demo_data.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: lumidrea-demo-data FOLDER\nWrites LUMIDREA's demo data into FOLDER.\n";
        return 2;
    }
    const lumi::demo::DataSet data = lumi::demo::BuildDemoData();
    std::string error;
    if (!data.WriteTo(argv[1], error)) {
        std::cerr << "lumidrea-demo-data: " << error << "\n";
        return 1;
    }
    return 0;
}
