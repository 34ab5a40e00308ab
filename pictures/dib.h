// Packed device-independent bitmaps: one owned block holding a bitmap header (40-byte info
// header, or anything else read as a 12-byte core header), its colour table and the pixel rows,
// bottom row first, each padded to 4 bytes. Free functions measure, paint and read them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/core/file.h"
#include "platform/core/gdi.h"
#include "platform/core/types.h"

namespace lumi {

// An owned, zero-filled block of heap memory holding a packed DIB, or none; a block, not a
// handle of the system, though it keeps the name the DIB functions know it by. Move-only:
// exactly one holder frees it.
class HDIB {
public:
    HDIB() = default;  // none
    // A zero-filled block of `bytes` bytes; none when it cannot be had (or `bytes` is 0, or a test
    // planned it to fail).
    static HDIB Allocate(std::size_t bytes);

    explicit operator bool() const { return m_data != nullptr; }
    std::uint8_t* Data() { return m_data.get(); }
    const std::uint8_t* Data() const { return m_data.get(); }
    std::size_t Size() const { return m_size; }
    // Frees the block; the handle is none afterwards.
    void Free();

private:
    struct FreeDeleter {
        void operator()(std::uint8_t* p) const;
    };
    std::unique_ptr<std::uint8_t, FreeDeleter> m_data;
    std::size_t m_size = 0;
};

// Header readers. `header` points at the start of a block; the caller makes sure the header's
// fields lie inside it (at least 40 bytes for an info header, 12 for a core header).
int DibGetWidth(const std::uint8_t* header);
int DibGetHeight(const std::uint8_t* header);
std::uint16_t DibGetColorCount(const std::uint8_t* header);
// The colour table's size in bytes: the colour count times 4 (info header) or 3 (core header).
std::uint32_t DibGetPaletteSize(const std::uint8_t* header);
// Where the pixel rows start, counted from the header: header size field + colour table size.
std::size_t DibGetBitsOffset(const std::uint8_t* header);
// First pixel row (header + DibGetBitsOffset). May lie past the end of a short block.
const std::uint8_t* DibGetBits(const std::uint8_t* header);
std::uint8_t* DibGetBits(std::uint8_t* header);

// Builds a palette from the colour table and attaches it to `palette`. FALSE without a DIB or
// without a colour table.
BOOL DibCreatePalette(const HDIB& dib, CPalette* palette);

// Draws `src` of the DIB into `dest` (unscaled when the sizes are equal, else stretched). The
// palette, when given, is selected as a background palette for the call and the old one put back.
// Returns the scan lines drawn, 0 on failure.
int DibPaint(CDC* dc, const RECT* dest, const HDIB& dib, const RECT* src, CPalette* palette);

// Reads a BMP file from its start: the block holds everything after the 14-byte file header (and
// is 14 bytes longer than that). None when the file is not a BMP or is too short for its own
// bitmap header and colour table. A read error raises CFileException.
HDIB DibReadBmp(CFile& file);

}  // namespace lumi
