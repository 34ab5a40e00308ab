// BMP pictures through the tile saver's loader, painted on an 8-bit and a 32-bit screen.
#include <cstddef>
#include <cstdint>

#include "picture_fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first two bytes choose the road: anything else is the JPEG target's.
    if (size < 2 || data[0] != 'B' || data[1] != 'M') return -1;
    const std::string path = lumi::fuzz::WriteDataFile("input.bmp", data, size);
    lumi::fuzz::LoadAndPaintOnBothScreens(path);
    return 0;
}
