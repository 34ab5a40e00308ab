// JPEG pictures through the tile saver's loader on both roads: 256 colours chosen by the
// library's quantizer on an 8-bit screen, 24-bit rows on a 32-bit one; painted afterwards.
#include <cstddef>
#include <cstdint>

#include "picture_fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A picture starting with "BM" takes the BMP road: the BMP target's.
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') return -1;
    const std::string path = lumi::fuzz::WriteDataFile("input.jpg", data, size);
    lumi::fuzz::LoadAndPaintOnBothScreens(path);
    return 0;
}
