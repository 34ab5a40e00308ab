// An animated GIF built from screen snapshots through giflib. Each frame stores only the
// rectangle that changed since the one before (unchanged pixels inside it transparent), with
// its own colour table: exact when the rectangle has few enough colours, else median cut.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/render/png_io.h"

struct GifFileType;

namespace lumi::render {

class GifWriter {
public:
    GifWriter() = default;
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Opens the file for a picture of this size that loops for ever.
    bool Open(const std::string& path, int width, int height, std::string& error);
    // The picture as it is from simulated time `t` on (ms). Frames come in time order.
    bool AddFrame(std::int64_t t, const RgbImage& image, std::string& error);
    // Writes the last frame, shown until `tEnd`, and closes the file.
    bool Close(std::int64_t tEnd, std::string& error);

private:
    struct Pending {
        std::int64_t t = 0;
        int left = 0, top = 0, width = 0, height = 0;
        std::vector<std::uint8_t> indexes;
        std::vector<std::uint8_t> colours;  // r, g, b per entry
        int transparent = -1;
    };
    bool WritePending(std::int64_t tEnd, std::string& error);
    void MakePending(std::int64_t t, const RgbImage& image, int left, int top, int right, int bottom, bool first);

    GifFileType* m_gif = nullptr;
    int m_width = 0, m_height = 0;
    std::vector<std::uint8_t> m_previous;  // last frame's pixels as given
    bool m_havePending = false;
    Pending m_pending;
};

}  // namespace lumi::render
