// Writers for the engine's data files: frame packs and motion config files. Test fixtures, the
// demo-data generator and authoring tools make their files with these.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/dib_types.h"

namespace lumi {

// One 8-bit frame: colour-table indexes, top row first, width per row (no padding).
struct PackFrame {
    int width = 0;
    int height = 0;
    std::vector<RGBQUAD> colors;       // written as the colour table; biClrUsed = its size
    std::vector<std::uint8_t> pixels;  // width * height indexes
    std::uint32_t leadValue = 0;       // the record's first value, which readers skip
};

// A frame of one colour index everywhere.
PackFrame SolidPackFrame(int width, int height, const std::vector<RGBQUAD>& colors, std::uint8_t index);

// One frame record: lead value, length, then the BMP file image (bottom-up rows padded to 4 bytes).
std::vector<std::uint8_t> BuildFrameRecord(const PackFrame& frame);
// The whole pack: magic, frame count, the three pack values, the records.
std::vector<std::uint8_t> BuildFramePack(const std::vector<PackFrame>& frames, std::array<std::int32_t, 3> packInfo = {});
bool WriteFramePack(const std::string& path, const std::vector<PackFrame>& frames,
                    std::array<std::int32_t, 3> packInfo = {});
bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

struct MotionStepPlan {
    int frame = 1;
    int x = 0;
    int y = 0;
    int aux = 0;
    int hold = 1;
};
struct MotionLoopBlock {
    int count = 1;
    std::vector<MotionStepPlan> steps;
};
struct MotionClipPlan {
    std::string pack;    // pack line, relative to the data folder
    bool drift = false;  // appends the drift marker ",1"
    bool loop = false;
    std::vector<std::variant<MotionStepPlan, MotionLoopBlock>> items;
};
struct MotionConfigPlan {
    std::string preamble = "LUMIDREA scene";
    std::vector<MotionClipPlan> clips;
    bool crlf = true;  // line ends as files made on Windows have them
};

std::string BuildMotionConfig(const MotionConfigPlan& plan);
bool WriteMotionConfig(const std::string& path, const MotionConfigPlan& plan);
bool WriteText(const std::string& path, const std::string& text);

}  // namespace lumi
