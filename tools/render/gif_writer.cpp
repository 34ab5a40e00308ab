/*
 * Builds a looping animated GIF through giflib, one frame per distinct screen picture. Open writes
 * the header, with no global colour table, and the loop block. AddFrame compares each picture with
 * the previous one and finds the changed rectangle. MakePending then turns that rectangle into
 * palette indexes and a local table, held in m_pending. A frame is written only when the next one
 * arrives, or at Close, because its delay is the time until then. m_previous holds the last
 * picture so the next frame can be compared with it.
 */
#include "tools/render/gif_writer.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cmath>
#include <map>

namespace lumi::render {
namespace {

std::string GifError(int code) {
    const char* text = GifErrorString(code);
    return text ? text : "GIF error";
}

// Bits of the smallest power-of-two table holding `count` entries, at least 1. For example, 3
// gives 2 (4 entries) and 201 gives 8 (256 entries).
int ColourBits(int count) {
    int bits = 1;
    while ((1 << bits) < count) ++bits;
    return bits;
}

// Packs r, g, b into one 24-bit number. As a std::map key this sorts the palette by colour value,
// so the same rectangle always gets the same table.
std::uint32_t Key(const std::uint8_t* p) { return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2]; }

}  // namespace

// Reached with m_gif set when Close was never called, or when Open failed after the handle was
// made; any pending frame is dropped.
GifWriter::~GifWriter() {
    if (m_gif) {
        int err = 0;
        EGifCloseFile(m_gif, &err);
    }
}

bool GifWriter::Open(const std::string& path, int width, int height, std::string& error) {
    int err = 0;
    // Opened here rather than by giflib, so the file gets the usual permissions.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    m_gif = EGifOpenFileHandle(fd, &err);
    // From here on, a failure leaves the handle in m_gif, and the destructor or Close releases it.
    if (!m_gif) {
        ::close(fd);
        error = "cannot write " + path + ": " + GifError(err);
        return false;
    }
    m_width = width;
    m_height = height;
    // GIF89a is needed for the graphics control and application extensions written later.
    EGifSetGifVersion(m_gif, true);
    // Colour resolution 8 and no global table: every frame carries its own local table.
    if (EGifPutScreenDesc(m_gif, width, height, 8, 0, nullptr) == GIF_ERROR) {
        error = "cannot write " + path + ": " + GifError(m_gif->Error);
        return false;
    }
    // Loop for ever (the NETSCAPE2.0 application block, count 0).
    static const unsigned char kApp[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const unsigned char kLoop[] = {1, 0, 0};
    if (EGifPutExtensionLeader(m_gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(m_gif, sizeof kApp, kApp) == GIF_ERROR ||
        EGifPutExtensionBlock(m_gif, sizeof kLoop, kLoop) == GIF_ERROR || EGifPutExtensionTrailer(m_gif) == GIF_ERROR) {
        error = "cannot write " + path + ": " + GifError(m_gif->Error);
        return false;
    }
    return true;
}

// The rectangle is in screen coordinates, with right and bottom exclusive. `image` must be m_width
// by m_height, the same layout as m_previous.
void GifWriter::MakePending(std::int64_t t, const RgbImage& image, int left, int top, int right, int bottom,
                            bool first) {
    Pending p;
    p.t = t;
    p.left = left;
    p.top = top;
    p.width = right - left;
    p.height = bottom - top;
    const std::size_t n = static_cast<std::size_t>(p.width) * p.height;
    p.indexes.assign(n, 0);

    // Which pixels change, and how many colours the changed ones use.
    std::vector<bool> changed(n, true);
    std::map<std::uint32_t, int> colours;
    bool anyUnchanged = false;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const std::size_t at = (static_cast<std::size_t>(top + y) * m_width + left + x) * 3;
            const std::size_t k = static_cast<std::size_t>(y) * p.width + x;
            if (!first && std::equal(&image.rgb[at], &image.rgb[at] + 3, &m_previous[at])) {
                changed[k] = false;
                anyUnchanged = true;
            } else if (colours.size() <= 256) {
                colours.emplace(Key(&image.rgb[at]), 0);
            }
        }

    // One index must stay free for the transparent colour when some pixel is unchanged. For
    // example, 200 colours with unchanged pixels give indexes 0..199 and transparent 200.
    const int limit = anyUnchanged ? 255 : 256;
    if (static_cast<int>(colours.size()) <= limit) {
        int next = 0;
        for (auto& [key, index] : colours) {
            index = next++;
            p.colours.push_back(static_cast<std::uint8_t>(key >> 16));
            p.colours.push_back(static_cast<std::uint8_t>(key >> 8));
            p.colours.push_back(static_cast<std::uint8_t>(key));
        }
        if (anyUnchanged) p.transparent = next;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const std::size_t at = (static_cast<std::size_t>(top + y) * m_width + left + x) * 3;
                const std::size_t k = static_cast<std::size_t>(y) * p.width + x;
                // Every changed pixel's colour was inserted above, so operator[] finds its
                // assigned index rather than adding one.
                p.indexes[k] = static_cast<std::uint8_t>(changed[k] ? colours[Key(&image.rgb[at])] : p.transparent);
            }
    } else {
        // Median cut over the changed rectangle (255 colours so one index stays free).
        std::vector<GifByteType> r(n), g(n), b(n);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const std::size_t at = (static_cast<std::size_t>(top + y) * m_width + left + x) * 3;
                const std::size_t k = static_cast<std::size_t>(y) * p.width + x;
                r[k] = image.rgb[at];
                g[k] = image.rgb[at + 1];
                b[k] = image.rgb[at + 2];
            }
        int size = 255;
        std::vector<GifColorType> map(256);
        if (GifQuantizeBuffer(static_cast<unsigned>(p.width), static_cast<unsigned>(p.height), &size, r.data(),
                              g.data(), b.data(), p.indexes.data(), map.data()) == GIF_ERROR)
            size = 0;
        for (int i = 0; i < size; ++i) {
            p.colours.push_back(map[i].Red);
            p.colours.push_back(map[i].Green);
            p.colours.push_back(map[i].Blue);
        }
        if (anyUnchanged) {
            // The transparent index comes right after the quantized colours. size is at most 255,
            // so it fits a byte.
            p.transparent = size;
            for (std::size_t k = 0; k < n; ++k)
                if (!changed[k]) p.indexes[k] = static_cast<std::uint8_t>(size);
        }
    }
    m_pending = std::move(p);
    m_havePending = true;
}

bool GifWriter::AddFrame(std::int64_t t, const RgbImage& image, std::string& error) {
    if (!m_gif) {
        error = "GIF not open";
        return false;
    }
    // The first frame always covers the whole screen, since there is nothing to compare it with.
    const bool first = m_previous.empty();
    int left = 0, top = 0, right = m_width, bottom = m_height;
    if (!first) {
        // The rectangle around every pixel that changed.
        left = m_width, top = m_height, right = 0, bottom = 0;
        for (int y = 0; y < m_height; ++y) {
            const std::uint8_t* a = &image.rgb[static_cast<std::size_t>(y) * m_width * 3];
            const std::uint8_t* b = &m_previous[static_cast<std::size_t>(y) * m_width * 3];
            if (std::equal(a, a + m_width * 3, b)) continue;
            top = std::min(top, y);
            bottom = y + 1;
            for (int x = 0; x < m_width; ++x)
                if (!std::equal(a + x * 3, a + x * 3 + 3, b + x * 3)) {
                    left = std::min(left, x);
                    right = std::max(right, x + 1);
                }
        }
        // Nothing changed: the frame before simply stays longer.
        if (right <= left) return true;
    }
    // The held frame lasts until `t`, so it can be written only now that `t` is known.
    if (m_havePending && !WritePending(t, error)) return false;
    MakePending(t, image, left, top, right, bottom, first);
    // Kept as the reference for the next frame. The early return above skips this, but the picture
    // was equal anyway.
    m_previous = image.rgb;
    return true;
}

bool GifWriter::WritePending(std::int64_t tEnd, std::string& error) {
    const Pending& p = m_pending;
    // Delays in hundredths of a second, rounded on the time line so they add up.
    const auto cs = [](std::int64_t ms) { return (ms + 5) / 10; };
    // For example, frames at 0, 33 and 66 ms get 3 and then 4 hundredths (cs 3-0, then 7-3).
    // Together these make 7, where rounding each 33 ms alone would give 6.
    const int delay = static_cast<int>(std::clamp<std::int64_t>(cs(tEnd) - cs(p.t), 0, 65535));
    GraphicsControlBlock gcb;
    // The previous frame stays on the canvas, so transparent pixels and pixels outside the
    // rectangle keep showing it.
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = delay;
    gcb.TransparentColor = p.transparent >= 0 ? p.transparent : NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    const size_t len = EGifGCBToExtension(&gcb, ext);
    // The transparent index is the one after the last colour.
    const int entries = std::max(2, static_cast<int>(p.colours.size() / 3) + (p.transparent >= 0 ? 1 : 0));
    const int bits = ColourBits(entries);
    ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
    if (!map) {
        error = "out of memory for a GIF colour table";
        return false;
    }
    // Table slots beyond the frame's own colours are filled with black.
    for (int i = 0; i < (1 << bits); ++i) {
        const std::size_t at = static_cast<std::size_t>(i) * 3;
        map->Colors[i] = at + 2 < p.colours.size() ? GifColorType{p.colours[at], p.colours[at + 1], p.colours[at + 2]}
                                                   : GifColorType{0, 0, 0};
    }
    bool ok = EGifPutExtension(m_gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(len), ext) != GIF_ERROR &&
              EGifPutImageDesc(m_gif, p.left, p.top, p.width, p.height, false, map) != GIF_ERROR;
    GifFreeMapObject(map);
    for (int y = 0; ok && y < p.height; ++y)
        ok = EGifPutLine(m_gif, const_cast<GifPixelType*>(&p.indexes[static_cast<std::size_t>(y) * p.width]), p.width) !=
             GIF_ERROR;
    if (!ok) {
        error = "cannot write the GIF: " + GifError(m_gif->Error);
        return false;
    }
    // Cleared only after a complete write, so a failed frame stays pending.
    m_havePending = false;
    return true;
}

// A pending-frame error is reported in preference to a close error. m_gif is nulled either way, so
// a second Close or the destructor does nothing.
bool GifWriter::Close(std::int64_t tEnd, std::string& error) {
    if (!m_gif) return true;
    bool ok = true;
    if (m_havePending) ok = WritePending(tEnd, error);
    int err = 0;
    if (EGifCloseFile(m_gif, &err) == GIF_ERROR && ok) {
        error = "cannot finish the GIF: " + GifError(err);
        ok = false;
    }
    m_gif = nullptr;
    return ok;
}

}  // namespace lumi::render
