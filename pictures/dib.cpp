/*
 * Holds packed bitmaps in owned blocks and reads, measures and paints them. Each header reader
 * tells the two header kinds apart by the first 32-bit field: exactly 40 means an info header, and
 * any other value is read as a core header. HeaderFits is the bound check that DibCreatePalette,
 * DibPaint and DibReadBmp run before they trust those readers. Allocate and the deleter report
 * each block to a test's fault plan, when one is set, so planned allocation failures and leaks can
 * be counted.
 */
#include "pictures/dib.h"

#include <algorithm>
#include <vector>

#include "platform/core/dib_types.h"
#include "platform/core/fault_plan.h"

namespace lumi {
namespace {

constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::size_t kFileHeaderSize = 14;

// Only 40 counts as an info header; a size field of 108, say, is read with core offsets 4, 6 and
// 10.
bool IsInfoHeader(const std::uint8_t* header) { return ReadLe32(header) == kInfoHeaderSize; }

// The block holds every header field the functions read, and the colour table.
bool HeaderFits(const std::uint8_t* block, std::size_t size) {
    // IsInfoHeader reads four bytes, so shorter blocks are refused before it is called.
    if (size < 4) return false;
    if (size < (IsInfoHeader(block) ? kInfoHeaderSize : kCoreHeaderSize)) return false;
    // Example: an 8-bit info header with no used count needs 40 + 256 * 4 = 1064 bytes before the
    // pixel rows start.
    return DibGetBitsOffset(block) <= size;
}

}  // namespace

HDIB HDIB::Allocate(std::size_t bytes) {
    HDIB dib;
    // A zero size returns none without asking the plan, so it never counts as a planned
    // allocation.
    if (bytes == 0) return dib;
    FaultPlan* plan = PlannedFaults();
    if (plan && !plan->pictures.Allow()) return dib;
    dib.m_data.reset(static_cast<std::uint8_t*>(std::calloc(bytes, 1)));
    // The plan is told the pointer even when calloc returned null; m_size then stays 0.
    if (plan) plan->pictures.Made(dib.m_data.get());
    if (dib.m_data) dib.m_size = bytes;
    return dib;
}

void HDIB::FreeDeleter::operator()(std::uint8_t* p) const {
    // The plan hears of the block before it is freed, so its record of live blocks stays in step.
    if (FaultPlan* plan = PlannedFaults()) plan->pictures.Gone(p);
    std::free(p);
}

void HDIB::Free() {
    // reset runs FreeDeleter, so Free reports to the plan as destruction does.
    m_data.reset();
    m_size = 0;
}

int DibGetWidth(const std::uint8_t* header) {
    return IsInfoHeader(header) ? static_cast<std::int32_t>(ReadLe32(header + 4)) : ReadLe16(header + 4);
}

int DibGetHeight(const std::uint8_t* header) {
    return IsInfoHeader(header) ? static_cast<std::int32_t>(ReadLe32(header + 8)) : ReadLe16(header + 6);
}

std::uint16_t DibGetColorCount(const std::uint8_t* header) {
    std::uint16_t bitCount;
    if (IsInfoHeader(header)) {
        const std::uint32_t used = ReadLe32(header + 32);
        // A nonzero used count wins and is cut to 16 bits: 70000 becomes 4464.
        if (used != 0) return static_cast<std::uint16_t>(used);
        bitCount = ReadLe16(header + 14);
    } else {
        bitCount = ReadLe16(header + 10);
    }
    switch (bitCount) {
        case 1: return 2;
        case 4: return 16;
        case 8: return 256;
        // 16-, 24- and 32-bit pictures, and any other depth, have no colour table.
        default: return 0;
    }
}

std::uint32_t DibGetPaletteSize(const std::uint8_t* header) {
    // Up to 65535 entries of 4 bytes: wider than the count itself, so no truncation here.
    const std::uint32_t entrySize = IsInfoHeader(header) ? 4 : 3;
    return std::uint32_t{DibGetColorCount(header)} * entrySize;
}

std::size_t DibGetBitsOffset(const std::uint8_t* header) {
    // A core header's size field is also read as 32 bits here.
    return static_cast<std::size_t>(ReadLe32(header)) + DibGetPaletteSize(header);
}

const std::uint8_t* DibGetBits(const std::uint8_t* header) { return header + DibGetBitsOffset(header); }
std::uint8_t* DibGetBits(std::uint8_t* header) { return header + DibGetBitsOffset(header); }

BOOL DibCreatePalette(const HDIB& dib, CPalette* palette) {
    if (!dib || !palette || !HeaderFits(dib.Data(), dib.Size())) return FALSE;
    const std::uint8_t* header = dib.Data();
    const std::uint16_t count = DibGetColorCount(header);
    // A picture without a colour table, such as a 24-bit one, yields no palette.
    if (count == 0) return FALSE;
    const bool info = IsInfoHeader(header);
    const std::size_t entrySize = info ? 4 : 3;
    const std::size_t tableAt = ReadLe32(header);
    // HeaderFits checked this already; the palette never reads past the block whatever the header says.
    if (tableAt > dib.Size() || (dib.Size() - tableAt) / entrySize < count) return FALSE;
    const std::uint8_t* table = header + tableAt;
    LOGPALETTE log;
    log.palVersion = 0x300;
    log.entries.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = table + i * entrySize;
        // Table entries are stored blue, green, red, so they are reversed into the palette entry.
        log.entries[i] = PaletteEntry{e[2], e[1], e[0], 0};
    }
    return palette->CreatePalette(log);
}

int DibPaint(CDC* dc, const RECT* dest, const HDIB& dib, const RECT* src, CPalette* palette) {
    if (!dib || !dc || !dest || !src || !HeaderFits(dib.Data(), dib.Size())) return 0;
    const std::uint8_t* header = dib.Data();
    const std::size_t bitsOffset = DibGetBitsOffset(header);
    const std::uint8_t* bits = header + bitsOffset;
    // HeaderFits guarantees bitsOffset is at most the size, so this cannot wrap.
    const std::size_t bitsBytes = dib.Size() - bitsOffset;
    const int height = DibGetHeight(header);

    CPalette* old = nullptr;
    if (palette) old = dc->SelectPalette(palette, TRUE);
    dc->SetStretchBltMode(COLORONCOLOR);
    int lines;
    const std::int64_t destW = static_cast<std::int64_t>(dest->right) - dest->left;
    const std::int64_t destH = static_cast<std::int64_t>(dest->bottom) - dest->top;
    const std::int64_t srcW = static_cast<std::int64_t>(src->right) - src->left;
    const std::int64_t srcH = static_cast<std::int64_t>(src->bottom) - src->top;
    // Both calls take the source rectangle's lower edge counted from the bottom row, so the
    // rectangle counts from the picture's top-left corner either way.
    const std::int64_t ySrc = static_cast<std::int64_t>(height) - src->bottom;
    // Differences of extreme coordinates can leave the int range, for example right INT32_MAX and
    // left -1; nothing is drawn then and 0 is returned.
    auto fits = [](std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
    if (!fits(destW) || !fits(destH) || !fits(srcW) || !fits(srcH) || !fits(ySrc)) {
        lines = 0;
    } else if (destW == srcW && destH == srcH) {
        // The scan count handed over is the height narrowed to 16 bits.
        lines = dc->SetDIBitsToDevice(dest->left, dest->top, static_cast<int>(destW), static_cast<int>(destH),
                                      src->left, static_cast<int>(ySrc), 0, static_cast<std::uint16_t>(height), bits,
                                      bitsBytes, header, dib.Size(), DIB_RGB_COLORS);
    } else {
        lines = dc->StretchDIBits(dest->left, dest->top, static_cast<int>(destW), static_cast<int>(destH), src->left,
                                  static_cast<int>(ySrc), static_cast<int>(srcW), static_cast<int>(srcH), bits,
                                  bitsBytes, header, dib.Size(), DIB_RGB_COLORS, SRCCOPY);
    }
    // The old palette goes back whatever the draw returned.
    if (palette) dc->SelectPalette(old, TRUE);
    return lines;
}

HDIB DibReadBmp(CFile& file) {
    const std::uint64_t length = file.GetLength();
    std::uint8_t fileHeader[kFileHeaderSize];
    if (file.Read(fileHeader, kFileHeaderSize) < kFileHeaderSize) return HDIB();
    if (ReadLe16(fileHeader) != kBitmapFileType) return HDIB();
    // SIZE_MAX only binds where size_t is 32 bits; the length check comes after the header read,
    // so an empty file already failed there.
    if (length < kFileHeaderSize || length > SIZE_MAX) return HDIB();

    // The block is as long as the file; its content (the file less its header) leaves the last
    // 14 bytes zero.
    HDIB dib = HDIB::Allocate(static_cast<std::size_t>(length));
    if (!dib) return HDIB();
    const std::size_t content = static_cast<std::size_t>(length) - kFileHeaderSize;
    std::size_t got = 0;
    while (got < content) {
        // Reads go in pieces of at most 1 MiB, so each count fits a UINT.
        const UINT chunk = static_cast<UINT>(std::min<std::size_t>(content - got, std::size_t{1} << 20));
        const UINT n = file.Read(dib.Data() + got, chunk);
        // A zero read means the file ended early; the check below then gives none.
        if (n == 0) break;
        got += n;
    }
    if (got < content) return HDIB();
    // A file cut short inside its bitmap header or colour table gives no picture: the header
    // readers would reach past the content.
    if (!HeaderFits(dib.Data(), content)) return HDIB();
    return dib;
}

}  // namespace lumi
