// Drawing device-independent bitmaps in software: what GDI draws from the same header, colour
// table and rows, for 1, 4, 8, 16, 24 and 32 bits per pixel (plain and bit-field layouts, RLE8
// and RLE4), into the context's pixel buffer. Nothing outside the given byte ranges is read.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/dib_types.h"
#include "platform/core/gdi.h"
#include "platform/core/rect.h"

namespace lumi {
namespace {

// One colour channel of a bit-field pixel, its place worked out once, widened to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int width = 0;
    explicit Channel(std::uint32_t m = 0) : mask(m), shift(m ? std::countr_zero(m) : 0), width(std::popcount(m)) {}
    std::uint8_t Expand(std::uint32_t pixel) const { return WidenChannel((pixel & mask) >> shift, width); }
};

// What the header says, checked against the bytes it came in.
struct DibInfo {
    int width = 0;
    int height = 0;  // rows, always positive
    bool topDown = false;
    int bitCount = 0;
    std::uint32_t compression = BI_RGB;
    std::uint64_t stride = 0;    // bytes per row, padded to 4
    std::uint64_t rowBytes = 0;  // bytes a row's pixels occupy
    Channel red, green, blue;
    std::array<Rgb, 256> table{};  // entries missing from the table stay black
    std::size_t infoNeeded = 0;    // bytes of header, masks and colour table the format asks for
};

bool ParseDib(const std::uint8_t* info, std::size_t infoBytes, DibInfo& out) {
    if (!info || infoBytes < 4) return false;
    const std::uint32_t headerSize = ReadLe32(info);
    std::size_t tableEntries = 0;
    std::size_t entrySize = 4;
    if (headerSize == 12) {
        if (infoBytes < 12) return false;
        out.width = ReadLe16(info + 4);
        out.height = ReadLe16(info + 6);
        out.bitCount = ReadLe16(info + 10);
        if (out.bitCount != 1 && out.bitCount != 4 && out.bitCount != 8 && out.bitCount != 24) return false;
        entrySize = 3;
        if (out.bitCount <= 8) tableEntries = std::size_t{1} << out.bitCount;
    } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 || headerSize == 124) {
        if (infoBytes < headerSize) return false;
        const auto width = static_cast<std::int32_t>(ReadLe32(info + 4));
        const auto height = static_cast<std::int32_t>(ReadLe32(info + 8));
        if (width <= 0 || height == INT32_MIN) return false;
        out.width = width;
        out.topDown = height < 0;
        out.height = height < 0 ? -height : height;
        out.bitCount = ReadLe16(info + 14);
        out.compression = ReadLe32(info + 16);
        const std::uint32_t clrUsed = ReadLe32(info + 32);
        switch (out.compression) {
            case BI_RGB:
                if (out.bitCount != 1 && out.bitCount != 4 && out.bitCount != 8 && out.bitCount != 16 &&
                    out.bitCount != 24 && out.bitCount != 32)
                    return false;
                break;
            case BI_RLE8:
                if (out.bitCount != 8 || out.topDown) return false;
                break;
            case BI_RLE4:
                if (out.bitCount != 4 || out.topDown) return false;
                break;
            case BI_BITFIELDS:
                if (out.bitCount != 16 && out.bitCount != 32) return false;
                break;
            default: return false;  // embedded JPEG/PNG, alpha bit fields, Huffman: not drawable
        }
        if (out.bitCount <= 8) {
            const std::size_t full = std::size_t{1} << out.bitCount;
            tableEntries = clrUsed ? std::min<std::size_t>(clrUsed, full) : full;
        }
        if (out.compression == BI_BITFIELDS) {
            // The masks follow a 40-byte header, or sit inside the longer ones.
            if (infoBytes < 52) return false;
            out.red = Channel(ReadLe32(info + 40));
            out.green = Channel(ReadLe32(info + 44));
            out.blue = Channel(ReadLe32(info + 48));
        } else if (out.bitCount == 16) {
            out.red = Channel(0x7C00);
            out.green = Channel(0x03E0);
            out.blue = Channel(0x001F);
        } else if (out.bitCount == 32) {
            out.red = Channel(0xFF0000);
            out.green = Channel(0x00FF00);
            out.blue = Channel(0x0000FF);
        }
    } else {
        return false;
    }
    out.infoNeeded = headerSize + tableEntries * entrySize;
    if (out.compression == BI_BITFIELDS && headerSize == 40) out.infoNeeded += 12;
    for (std::size_t i = 0; i < tableEntries; ++i) {
        const std::size_t at = headerSize + i * entrySize;
        if (at + entrySize > infoBytes) break;
        out.table[i] = Rgb{info[at + 2], info[at + 1], info[at]};
    }
    const std::uint64_t bits = static_cast<std::uint64_t>(out.width) * static_cast<std::uint64_t>(out.bitCount);
    out.rowBytes = (bits + 7) / 8;
    out.stride = (bits + 31) / 32 * 4;
    return true;
}

// Target pixel values for colours; at 8 bits the nearest palette entry, remembered per colour.
class ColourMapper {
public:
    explicit ColourMapper(const PixelBuffer& target) : m_target(target), m_indexed(target.Format().bits == 8) {
        if (m_indexed) m_keys.assign(kCacheSize, kNoKey);
        if (m_indexed) m_values.assign(kCacheSize, 0);
    }
    std::uint32_t Map(Rgb c) {
        if (!m_indexed) return m_target.MapRgb(c);
        const std::uint32_t key = c.r | (c.g << 8) | (c.b << 16);
        const std::size_t slot = (key * 2654435761u) >> (32 - kCacheBits);
        if (m_keys[slot] != key) {
            m_keys[slot] = key;
            m_values[slot] = m_target.MapRgb(c);
        }
        return m_values[slot];
    }

private:
    static constexpr int kCacheBits = 12;
    static constexpr std::size_t kCacheSize = std::size_t{1} << kCacheBits;
    static constexpr std::uint32_t kNoKey = 0xFFFFFFFF;
    const PixelBuffer& m_target;
    bool m_indexed;
    std::vector<std::uint32_t> m_keys;
    std::vector<std::uint32_t> m_values;
};

// A destination rectangle in the target's coordinates, wide enough for any sum of 32-bit values.
struct Area {
    std::int64_t left, top, width, height;
};

// One drawing: a source rectangle of the picture (rows counted from the top) onto a destination
// area of the target, nearest pixel when the sizes differ. Source rows are handed in one at a
// time, in any order, each as target pixel values for the visible columns.
class DibDrawing {
public:
    DibDrawing(PixelBuffer& target, const RECT& clip, const DibInfo& dib, Area dest, int srcX, int srcY, int srcW,
               int srcH)
        : m_target(target), m_dib(dib), m_dest(dest), m_srcY(srcY), m_srcH(srcH) {
        const std::int64_t left = std::max<std::int64_t>({dest.left, clip.left, 0});
        const std::int64_t top = std::max<std::int64_t>({dest.top, clip.top, 0});
        const std::int64_t right = std::min<std::int64_t>({dest.left + dest.width, clip.right, target.Width()});
        const std::int64_t bottom = std::min<std::int64_t>({dest.top + dest.height, clip.bottom, target.Height()});
        if (left < right && top < bottom)
            m_visible = RECT{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                             static_cast<int>(bottom)};
        // Picture column of each visible column (-1: outside the picture).
        for (int x = m_visible.left; x < m_visible.right; ++x) {
            const std::int64_t col = srcX + (x - dest.left) * srcW / dest.width;
            m_columns.push_back(col >= 0 && col < dib.width ? static_cast<int>(col) : -1);
        }
    }

    bool Empty() const { return IsRectEmpty(m_visible); }
    const std::vector<int>& Columns() const { return m_columns; }

    // The picture rows (from the top) that visible rows show, clipped to the picture.
    void NeededRows(int& first, int& last) const {
        first = static_cast<int>(std::max<std::int64_t>(RowFor(m_visible.top), 0));
        last = static_cast<int>(std::min<std::int64_t>(RowFor(m_visible.bottom - 1), m_dib.height - 1));
    }

    // Draws picture row `row`: values[i] for visible column i, drawn where `defined` is null or set.
    void DrawRow(int row, const std::uint32_t* values, const std::uint8_t* defined) {
        if (Empty()) return;
        // Destination rows whose nearest source row is `row`.
        const std::int64_t s = static_cast<std::int64_t>(row) - m_srcY;
        if (s < 0 || s >= m_srcH) return;
        const std::int64_t lo = m_dest.top + (s * m_dest.height + m_srcH - 1) / m_srcH;
        const std::int64_t hi = m_dest.top + ((s + 1) * m_dest.height + m_srcH - 1) / m_srcH;
        const int from = static_cast<int>(std::max<std::int64_t>(lo, m_visible.top));
        const int to = static_cast<int>(std::min<std::int64_t>(hi, m_visible.bottom));
        for (int y = from; y < to; ++y) {
            for (std::size_t i = 0; i < m_columns.size(); ++i) {
                if (m_columns[i] < 0 || (defined && !defined[i])) continue;
                m_target.SetPixel(m_visible.left + static_cast<int>(i), y, values[i]);
            }
            m_touched = true;
        }
    }

    bool Touched() const { return m_touched; }
    const RECT& Visible() const { return m_visible; }

private:
    std::int64_t RowFor(int y) const { return m_srcY + (y - m_dest.top) * m_srcH / m_dest.height; }

    PixelBuffer& m_target;
    const DibInfo& m_dib;
    Area m_dest;
    std::int64_t m_srcY, m_srcH;
    RECT m_visible{};
    std::vector<int> m_columns;
    bool m_touched = false;
};

// Rows of an uncompressed DIB: which are present in the bytes, and their pixels.
class PackedRows {
public:
    PackedRows(const DibInfo& dib, const std::uint8_t* bits, std::size_t bitsBytes, UINT startScan, UINT scanLines)
        : m_dib(dib), m_bits(bits), m_start(startScan) {
        // Stored rows that lie completely inside the bytes.
        std::uint64_t stored = 0;
        if (bits && dib.rowBytes > 0 && bitsBytes >= dib.rowBytes) stored = (bitsBytes - dib.rowBytes) / dib.stride + 1;
        stored = std::min<std::uint64_t>(stored, scanLines);
        const std::uint64_t rowsAbove = startScan < static_cast<UINT>(dib.height) ? dib.height - startScan : 0;
        m_count = static_cast<UINT>(std::min<std::uint64_t>(stored, rowsAbove));
    }
    UINT Count() const { return m_count; }

    // Pixels of the row `row` (from the top), or null when it is not among the stored ones.
    const std::uint8_t* Row(int row) const {
        const std::int64_t fromBottom = m_dib.topDown ? row : m_dib.height - 1 - row;
        const std::int64_t index = fromBottom - m_start;
        if (index < 0 || index >= m_count) return nullptr;
        return m_bits + static_cast<std::uint64_t>(index) * m_dib.stride;
    }

private:
    const DibInfo& m_dib;
    const std::uint8_t* m_bits;
    std::int64_t m_start;
    UINT m_count = 0;
};

void ConvertRow(const DibInfo& dib, const std::uint8_t* row, const std::vector<int>& columns,
                const std::array<std::uint32_t, 256>& indexed, ColourMapper& mapper, std::vector<std::uint32_t>& out) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int c = columns[i];
        if (c < 0) continue;
        switch (dib.bitCount) {
            case 1: out[i] = indexed[(row[c >> 3] >> (7 - (c & 7))) & 1]; break;
            case 4: out[i] = indexed[(row[c >> 1] >> ((c & 1) ? 0 : 4)) & 0xF]; break;
            case 8: out[i] = indexed[row[c]]; break;
            case 16: {
                const std::uint32_t v = ReadLe16(row + 2 * static_cast<std::size_t>(c));
                out[i] = mapper.Map(Rgb{dib.red.Expand(v), dib.green.Expand(v), dib.blue.Expand(v)});
                break;
            }
            case 24: {
                const std::uint8_t* p = row + 3 * static_cast<std::size_t>(c);
                out[i] = mapper.Map(Rgb{p[2], p[1], p[0]});
                break;
            }
            default: {
                const std::uint32_t v = ReadLe32(row + 4 * static_cast<std::size_t>(c));
                out[i] = mapper.Map(Rgb{dib.red.Expand(v), dib.green.Expand(v), dib.blue.Expand(v)});
                break;
            }
        }
    }
}

// Walks RLE8/RLE4 data from the bottom row up and hands over every row it finishes. Pixels that
// the data skips (deltas, early ends of lines or of the bitmap) stay undefined and are not drawn.
// Returns the rows the data reached.
UINT DrawRle(const DibInfo& dib, const std::uint8_t* data, std::size_t size, UINT startScan, UINT scanLines,
             const std::array<std::uint32_t, 256>& indexed, DibDrawing& drawing) {
    const std::vector<int>& columns = drawing.Columns();
    int needFirst, needLast;
    drawing.NeededRows(needFirst, needLast);
    // The picture columns that visible columns show, in order; within a row the data only moves
    // right, so one cursor finds them.
    std::vector<int> wanted;
    for (int c : columns)
        if (c >= 0) wanted.push_back(c);
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    std::vector<std::size_t> slotOf(columns.size(), 0);
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i] >= 0)
            slotOf[i] = static_cast<std::size_t>(std::lower_bound(wanted.begin(), wanted.end(), columns[i]) - wanted.begin());
    std::vector<std::uint8_t> indexes(wanted.size());
    std::vector<std::uint8_t> set(wanted.size());
    std::vector<std::uint32_t> values(columns.size());
    std::vector<std::uint8_t> defined(columns.size());
    const bool rle4 = dib.compression == BI_RLE4;
    const std::int64_t lastScan = std::min<std::int64_t>(static_cast<std::int64_t>(startScan) + scanLines, dib.height);

    std::int64_t x = 0;
    std::int64_t y = 0;  // from the bottom
    std::int64_t reached = 0;
    std::size_t cursor = 0;
    // Pixels x .. x + count - 1, the k-th given by pixel(k) (negative: no data for it).
    auto run = [&](int count, auto pixel) {
        while (cursor < wanted.size() && wanted[cursor] < x) ++cursor;
        for (std::size_t k = cursor; k < wanted.size() && wanted[k] < x + count; ++k) {
            const int v = pixel(static_cast<int>(wanted[k] - x));
            if (v < 0) continue;
            indexes[k] = static_cast<std::uint8_t>(v);
            set[k] = 1;
        }
        x += count;
    };
    auto finishRow = [&]() {
        if (y >= dib.height) return;
        reached = y + 1;
        const int row = dib.height - 1 - static_cast<int>(y);
        if (y >= startScan && y < lastScan && row >= needFirst && row <= needLast && !wanted.empty()) {
            for (std::size_t i = 0; i < columns.size(); ++i) {
                defined[i] = columns[i] >= 0 && set[slotOf[i]];
                if (defined[i]) values[i] = indexed[indexes[slotOf[i]]];
            }
            drawing.DrawRow(row, values.data(), defined.data());
        }
        std::fill(set.begin(), set.end(), 0);
        cursor = 0;
    };

    std::size_t pos = 0;
    bool ended = false;
    while (!ended && y < dib.height && pos + 1 < size) {
        const std::uint8_t count = data[pos];
        const std::uint8_t value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            run(count, [&](int k) { return rle4 ? ((k & 1) ? (value & 0xF) : (value >> 4)) : value; });
            continue;
        }
        switch (value) {
            case 0:  // end of line
                finishRow();
                ++y;
                x = 0;
                break;
            case 1:  // end of bitmap
                ended = true;
                break;
            case 2: {  // delta: right and up, the pixels between undefined
                if (pos + 1 >= size) {
                    pos = size;
                    break;
                }
                const std::uint8_t dx = data[pos];
                const std::uint8_t dy = data[pos + 1];
                pos += 2;
                if (dy > 0) {
                    finishRow();
                    y += dy;
                }
                x += dx;
                break;
            }
            default: {  // literal pixels, padded to a 16-bit boundary
                const std::size_t start = pos;
                run(value, [&](int k) {
                    const std::size_t at = start + (rle4 ? k / 2 : k);
                    if (at >= size) return -1;
                    return rle4 ? ((k & 1) ? (data[at] & 0xF) : (data[at] >> 4)) : static_cast<int>(data[at]);
                });
                const std::size_t bytes = rle4 ? (value + 1u) / 2 : value;
                pos = std::min(size, pos + bytes + (bytes & 1));
                break;
            }
        }
    }
    finishRow();
    const std::int64_t drawn = std::min<std::int64_t>(reached, lastScan) - startScan;
    return drawn > 0 ? static_cast<UINT>(drawn) : 0;
}

// Shared by both calls: source rectangle in rows from the top of the picture.
int DrawDib(CDC& dc, const DibInfo& dib, Area dest, int srcX, std::int64_t srcYFromTop, int srcW, int srcH,
            const std::uint8_t* bits, std::size_t bitsBytes, UINT startScan, UINT scanLines) {
    PixelBuffer* target = dc.Target();
    if (!target || !bits) return 0;
    ColourMapper mapper(*target);
    std::array<std::uint32_t, 256> indexed{};
    if (dib.bitCount <= 8)
        for (int i = 0; i < 256; ++i) indexed[i] = mapper.Map(dib.table[i]);

    if (srcYFromTop < INT32_MIN || srcYFromTop > INT32_MAX) return 0;
    dest.left += dc.Origin().x;
    dest.top += dc.Origin().y;
    DibDrawing drawing(*target, dc.Clip(), dib, dest, srcX, static_cast<int>(srcYFromTop), srcW, srcH);

    UINT lines = 0;
    if (dib.compression == BI_RLE8 || dib.compression == BI_RLE4) {
        lines = DrawRle(dib, bits, bitsBytes, startScan, scanLines, indexed, drawing);
    } else {
        PackedRows rows(dib, bits, bitsBytes, startScan, scanLines);
        lines = rows.Count();
        if (!drawing.Empty()) {
            int first, last;
            drawing.NeededRows(first, last);
            std::vector<std::uint32_t> values(drawing.Columns().size());
            for (int row = first; row <= last; ++row) {
                const std::uint8_t* p = rows.Row(row);
                if (!p) continue;
                ConvertRow(dib, p, drawing.Columns(), indexed, mapper, values);
                drawing.DrawRow(row, values.data(), nullptr);
            }
        }
    }
    if (drawing.Touched()) dc.Touched(drawing.Visible());
    return static_cast<int>(lines);
}

// The screen of a system that paints device-independent bitmaps itself gets the call, when all
// the system will read lies in the caller's memory (else the software painter, which reads only
// what is there, draws it).
std::optional<int> PaintOnSystemScreen(const CDC& dc, const DibInfo& dib, std::size_t infoBytes,
                                       std::size_t bitsBytes, std::uint64_t rowsRead, ScreenDibCall call) {
    if (!dc.IsScreen() || !call.bits) return std::nullopt;
    if (dib.compression != BI_RGB && dib.compression != BI_BITFIELDS) return std::nullopt;
    if (infoBytes < dib.infoNeeded || rowsRead > static_cast<std::uint64_t>(dib.height)) return std::nullopt;
    if (rowsRead * dib.stride > bitsBytes) return std::nullopt;
    call.x += dc.Origin().x;
    call.y += dc.Origin().y;
    call.clip = dc.Clip();
    return ThePlatform().PaintScreenDib(call);
}

}  // namespace

int CDC::SetDIBitsToDevice(int xDest, int yDest, int width, int height, int xSrc, int ySrc, UINT startScan,
                           UINT scanLines, const void* bits, std::size_t bitsBytes, const void* info,
                           std::size_t infoBytes, UINT usage) {
    if (usage != DIB_RGB_COLORS || width <= 0 || height <= 0 || scanLines == 0) return 0;
    DibInfo dib;
    if (!ParseDib(static_cast<const std::uint8_t*>(info), infoBytes, dib)) return 0;
    // The source rectangle's y is its lower edge counted from the bottom row (from the top row
    // for a top-down picture).
    ScreenDibCall call;
    call.x = xDest, call.y = yDest, call.width = width, call.height = height, call.xSrc = xSrc, call.ySrc = ySrc;
    call.startScan = startScan, call.scanLines = scanLines, call.bits = bits, call.info = info;
    if (const auto lines = PaintOnSystemScreen(*this, dib, infoBytes, bitsBytes, scanLines, call)) return *lines;
    const std::int64_t top = dib.topDown ? ySrc : static_cast<std::int64_t>(dib.height) - ySrc - height;
    return DrawDib(*this, dib, Area{xDest, yDest, width, height}, xSrc, top, width, height,
                   static_cast<const std::uint8_t*>(bits), bitsBytes, startScan, scanLines);
}

int CDC::StretchDIBits(int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                       int srcHeight, const void* bits, std::size_t bitsBytes, const void* info, std::size_t infoBytes,
                       UINT usage, DWORD rop) {
    // Mirroring (negative sizes) and raster operations other than a copy are not offered.
    if (usage != DIB_RGB_COLORS || rop != SRCCOPY) return 0;
    if (destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) return 0;
    DibInfo dib;
    if (!ParseDib(static_cast<const std::uint8_t*>(info), infoBytes, dib)) return 0;
    ScreenDibCall call;
    call.stretch = true;
    call.x = xDest, call.y = yDest, call.width = destWidth, call.height = destHeight, call.xSrc = xSrc;
    call.ySrc = ySrc, call.srcWidth = srcWidth, call.srcHeight = srcHeight, call.bits = bits, call.info = info;
    if (const auto lines = PaintOnSystemScreen(*this, dib, infoBytes, bitsBytes, static_cast<UINT>(dib.height), call))
        return *lines;
    const std::int64_t top = dib.topDown ? ySrc : static_cast<std::int64_t>(dib.height) - ySrc - srcHeight;
    const int lines = DrawDib(*this, dib, Area{xDest, yDest, destWidth, destHeight}, xSrc, top, srcWidth, srcHeight,
                              static_cast<const std::uint8_t*>(bits), bitsBytes, 0, static_cast<UINT>(dib.height));
    return lines > 0 ? std::min(lines, srcHeight) : 0;
}

}  // namespace lumi
