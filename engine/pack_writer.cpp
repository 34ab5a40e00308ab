/*
 * Turns frames and motion plans into bytes and writes them to files. BuildFramePack lays out the
 * magic, the frame count and the three pack values, then appends one record per frame from
 * BuildFrameRecord, which puts an 8-bit bottom-up BMP image behind a lead value and its length.
 * BuildMotionConfig builds the config text line by line with the plan's line ending. Each Write
 * function builds its bytes first and hands them to WriteBytes, which reports whether opening,
 * writing and closing all succeeded.
 */
#include "engine/pack_writer.h"

#include <cstdio>
#include <cstring>

#include "engine/anim_clip.h"
#include "engine/anim_scene.h"

namespace lumi {

namespace {
// Appends the object's bytes as they lie in memory, so byte order and any padding are the
// platform's. PutLe32 instead fixes little-endian order itself.
template <class T>
void Put(std::vector<std::uint8_t>& out, const T& value) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof(T));
}

void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
}  // namespace

PackFrame SolidPackFrame(int width, int height, const std::vector<RGBQUAD>& colors, std::uint8_t index) {
    PackFrame f;
    f.width = width;
    f.height = height;
    f.colors = colors;
    f.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), index);
    return f;
}

std::vector<std::uint8_t> BuildFrameRecord(const PackFrame& frame) {
    // Each row is rounded up to a multiple of 4 bytes: width 5 gives 8, width 8 stays 8.
    const std::size_t rowBytes = (static_cast<std::size_t>(frame.width) + 3) & ~std::size_t{3};
    const std::size_t rowsBytes = rowBytes * static_cast<std::size_t>(frame.height);
    const std::size_t tableBytes = frame.colors.size() * sizeof(RGBQUAD);
    // The length written after the lead value counts only the BMP image (headers, table, rows),
    // not the two leading 32-bit values.
    const std::size_t imageBytes = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + tableBytes + rowsBytes;

    std::vector<std::uint8_t> out;
    // The 8 extra bytes are the lead value and the length that come before the image.
    out.reserve(8 + imageBytes);
    PutLe32(out, frame.leadValue);
    PutLe32(out, static_cast<std::uint32_t>(imageBytes));

    BITMAPFILEHEADER fh;
    fh.bfType = kBitmapFileType;
    fh.bfSize = static_cast<std::uint32_t>(imageBytes);
    // The pixel rows start straight after the colour table.
    fh.bfOffBits = static_cast<std::uint32_t>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + tableBytes);
    Put(out, fh);

    BITMAPINFOHEADER ih;
    ih.biWidth = frame.width;
    // A positive height marks the rows as bottom-up, the order the loop below writes them in.
    ih.biHeight = frame.height;
    ih.biBitCount = 8;
    ih.biSizeImage = static_cast<std::uint32_t>(rowsBytes);
    ih.biClrUsed = static_cast<std::uint32_t>(frame.colors.size());
    Put(out, ih);
    for (const RGBQUAD& c : frame.colors) Put(out, c);

    // Bottom row first, each padded with zeros to 4 bytes.
    for (int y = frame.height - 1; y >= 0; --y) {
        const std::size_t start = static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width);
        for (int x = 0; x < frame.width; ++x)
            out.push_back(start + static_cast<std::size_t>(x) < frame.pixels.size() ? frame.pixels[start + static_cast<std::size_t>(x)] : 0);
        out.insert(out.end(), rowBytes - static_cast<std::size_t>(frame.width), 0);
    }
    return out;
}

std::vector<std::uint8_t> BuildFramePack(const std::vector<PackFrame>& frames, std::array<std::int32_t, 3> packInfo) {
    // Only the first 8 bytes of kFramePackMagic are copied.
    std::vector<std::uint8_t> out(kFramePackMagic, kFramePackMagic + 8);
    PutLe32(out, static_cast<std::uint32_t>(frames.size()));
    for (std::int32_t v : packInfo) PutLe32(out, static_cast<std::uint32_t>(v));
    for (const PackFrame& f : frames) {
        const std::vector<std::uint8_t> record = BuildFrameRecord(f);
        out.insert(out.end(), record.begin(), record.end());
    }
    return out;
}

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) return false;
    // An empty buffer skips fwrite, but the file is still created or truncated.
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size();
    // fclose is always called, even after a failed write, and its result counts because buffered
    // data may only fail when it is flushed.
    return std::fclose(fp) == 0 && ok;
}

bool WriteText(const std::string& path, const std::string& text) {
    return WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

bool WriteFramePack(const std::string& path, const std::vector<PackFrame>& frames, std::array<std::int32_t, 3> packInfo) {
    return WriteBytes(path, BuildFramePack(frames, packInfo));
}

std::string BuildMotionConfig(const MotionConfigPlan& plan) {
    const std::string eol = plan.crlf ? "\r\n" : "\n";
    std::string out = std::string(kMotionConfigHeader) + eol + plan.preamble + eol;
    auto stepLine = [&](const MotionStepPlan& s) {
        out += std::to_string(s.frame) + ' ' + std::to_string(s.x) + ' ' + std::to_string(s.y) + ' ' +
               std::to_string(s.aux) + ' ' + std::to_string(s.hold) + eol;
    };
    for (const MotionClipPlan& clip : plan.clips) {
        out += eol;  // an empty line ends the section before
        // Writes the pack path, then ",1" only when drift is set.
        out += clip.pack + (clip.drift ? ",1" : "") + eol;
        out += std::string(clip.loop ? "loop = 1" : "loop = 0") + eol;
        for (const auto& item : clip.items) {
            // Items are written in order: a step as one line, a loop block as "LOOP count", its
            // steps, then "LOOPEND".
            if (const auto* step = std::get_if<MotionStepPlan>(&item)) {
                stepLine(*step);
            } else {
                const auto& block = std::get<MotionLoopBlock>(item);
                out += "LOOP " + std::to_string(block.count) + eol;
                for (const MotionStepPlan& s : block.steps) stepLine(s);
                out += "LOOPEND" + eol;
            }
        }
    }
    return out;
}

bool WriteMotionConfig(const std::string& path, const MotionConfigPlan& plan) {
    return WriteText(path, BuildMotionConfig(plan));
}

}  // namespace lumi
