/*
 * Implements the pixel buffer: zeroed storage aligned to a cache line, wrapping of foreign memory,
 * and moves. It reads and writes pixels of 8, 16, 24 or 32 bits and converts between pixel values
 * and colours through channel masks or the palette. It also fills rectangles and finds where two
 * byte runs differ. Every pixel access goes through Row(y), which adds y x pitch to m_bits;
 * m_storage only owns the memory and may start up to 63 bytes before m_bits.
 */
#include "platform/core/pixels.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>

namespace lumi {

namespace {
// The cache-line size in bytes that the first pixel is aligned to.
constexpr std::size_t kLineBytes = 64;
}  // namespace

// Any depth other than 8, 16 or 24 gives 32-bit XRGB.
PixelFormat PixelFormat::ForDepth(int bits) {
    switch (bits) {
        case 8: return Indexed8();
        case 16: return Rgb565();
        case 24: return Bgr24();
        default: return Xrgb32();
    }
}

PixelBuffer::PixelBuffer(int width, int height, PixelFormat format, int rowAlign)
    : m_width(width), m_height(height), m_format(format) {
    const int rowBytes = width * format.BytesPerPixel();
    // rowAlign must be positive. Example: width 10 at 24 bits is 30 bytes, rounded up to a pitch
    // of 32 with rowAlign 4.
    m_pitch = (rowBytes + rowAlign - 1) / rowAlign * rowAlign;
    const std::size_t bytes = static_cast<std::size_t>(m_pitch) * static_cast<std::size_t>(height);
    // A zero width or height leaves m_bits null, so the buffer is Empty.
    if (bytes == 0) return;
    // calloc: large buffers come as fresh zero pages, resident only once drawn on. The pixels
    // start on a cache line (the allocator gives 16 bytes): a row that starts on one is copied
    // and drawn in whole lines, not one more line split between two rows.
    m_storage.reset(static_cast<std::uint8_t*>(std::calloc(bytes + kLineBytes, 1)));
    if (!m_storage) throw std::bad_alloc();
    const auto address = reinterpret_cast<std::uintptr_t>(m_storage.get());
    // The offset to the next line start is 0 to 63 bytes, covered by the extra kLineBytes
    // allocated. Example: an address 16 past a line start gives 48.
    m_bits = m_storage.get() + ((kLineBytes - address % kLineBytes) % kLineBytes);
}

std::uint8_t* PixelBuffer::ReleaseMemory() {
    if (!m_storage) return nullptr;
    // The taker gets the pixels at the start of the memory it frees.
    if (m_bits != m_storage.get())
        std::memmove(m_storage.get(), m_bits, static_cast<std::size_t>(m_pitch) * static_cast<std::size_t>(m_height));
    // memmove is needed above because the two ranges overlap whenever the offset is smaller than
    // the data. Releasing before the reset keeps the move assignment from freeing the memory.
    std::uint8_t* memory = m_storage.release();
    *this = PixelBuffer();
    return memory;
}

// The result has no m_storage, so nothing is freed with it and ReleaseMemory gives null; its
// palette is all zero.
PixelBuffer PixelBuffer::Wrap(std::uint8_t* bits, int width, int height, int pitch, PixelFormat format) {
    PixelBuffer b;
    b.m_bits = bits;
    b.m_width = width;
    b.m_height = height;
    b.m_pitch = pitch;
    b.m_format = format;
    return b;
}

// Members start at their defaults, then take o's values through the move assignment.
PixelBuffer::PixelBuffer(PixelBuffer&& o) noexcept { *this = std::move(o); }

PixelBuffer& PixelBuffer::operator=(PixelBuffer&& o) noexcept {
    if (this != &o) {
        m_storage = std::move(o.m_storage);
        m_bits = o.m_bits;
        m_width = o.m_width;
        m_height = o.m_height;
        m_pitch = o.m_pitch;
        m_format = o.m_format;
        // The palette is copied; o keeps its format and palette but is left Empty.
        m_palette = o.m_palette;
        o.m_bits = nullptr;
        o.m_width = o.m_height = o.m_pitch = 0;
    }
    return *this;
}

std::uint32_t PixelBuffer::GetPixel(int x, int y) const {
    // No bounds checks are made, so x and y must lie in the buffer. Smaller pixels are assembled
    // lowest byte first; any other depth reads four bytes in the host's byte order.
    const std::uint8_t* p = Row(y) + x * m_format.BytesPerPixel();
    switch (m_format.bits) {
        case 8: return p[0];
        case 16: return static_cast<std::uint32_t>(p[0] | (p[1] << 8));
        case 24: return static_cast<std::uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
        default: {
            std::uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
    }
}

// Bits of value above the pixel size are dropped.
void PixelBuffer::SetPixel(int x, int y, std::uint32_t value) {
    std::uint8_t* p = Row(y) + x * m_format.BytesPerPixel();
    switch (m_format.bits) {
        case 8: p[0] = static_cast<std::uint8_t>(value); break;
        case 16:
            p[0] = static_cast<std::uint8_t>(value);
            p[1] = static_cast<std::uint8_t>(value >> 8);
            break;
        case 24:
            p[0] = static_cast<std::uint8_t>(value);
            p[1] = static_cast<std::uint8_t>(value >> 8);
            p[2] = static_cast<std::uint8_t>(value >> 16);
            break;
        default: std::memcpy(p, &value, 4); break;
    }
}

// Treats the mask as one run of set bits, shifting down by its trailing zeros with its bit count
// as width. Example: 5-6-5 green 0x07E0 with all six bits set is 63, widened to 255.
std::uint8_t ExpandChannel(std::uint32_t pixel, std::uint32_t mask) {
    if (mask == 0) return 0;
    return WidenChannel((pixel & mask) >> std::countr_zero(mask), std::popcount(mask));
}

Rgb PixelBuffer::GetRgb(int x, int y) const {
    const std::uint32_t v = GetPixel(x, y);
    if (m_format.bits == 8) {
        // Only the low 8 bits index the palette.
        const PaletteEntry& e = m_palette[v & 0xFF];
        return {e.red, e.green, e.blue};
    }
    return {ExpandChannel(v, m_format.redMask), ExpandChannel(v, m_format.greenMask), ExpandChannel(v, m_format.blueMask)};
}

namespace {
// Keeps the top width bits of an 8-bit channel, or pads with zero bits when the mask is wider.
// Example: 200 into 5-6-5 red 0xF800 is 200 >> 3 = 25, shifted up 11.
std::uint32_t PackChannel(std::uint8_t c, std::uint32_t mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int width = std::popcount(mask);
    const std::uint32_t v = width >= 8 ? (static_cast<std::uint32_t>(c) << (width - 8)) : (c >> (8 - width));
    return (v << shift) & mask;
}
}  // namespace

std::uint32_t PixelBuffer::MapRgb(Rgb c) const {
    if (m_format.bits == 8) {
        int best = 0;
        int bestDist = std::numeric_limits<int>::max();
        // Squared distances reach at most 3 x 255 x 255, well within int, and the strict < keeps
        // the lowest index among equal entries.
        for (int i = 0; i < 256; ++i) {
            const PaletteEntry& e = m_palette[i];
            const int dr = e.red - c.r, dg = e.green - c.g, db = e.blue - c.b;
            const int d = dr * dr + dg * dg + db * db;
            if (d < bestDist) {
                bestDist = d;
                best = i;
            }
        }
        return static_cast<std::uint32_t>(best);
    }
    return PackChannel(c.r, m_format.redMask) | PackChannel(c.g, m_format.greenMask) | PackChannel(c.b, m_format.blueMask);
}

// Rectangles are half-open; after clipping, one with right <= left or bottom <= top writes
// nothing.
void PixelBuffer::Fill(int left, int top, int right, int bottom, std::uint32_t value) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, m_width);
    bottom = std::min(bottom, m_height);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) SetPixel(x, y, value);
}

void PixelBuffer::FillChanging(int left, int top, int right, int bottom, std::uint32_t value) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, m_width);
    bottom = std::min(bottom, m_height);
    for (int y = top; y < bottom; ++y) {
        bool held = true;
        // The scan stops at the first differing pixel, and only such rows are filled.
        for (int x = left; held && x < right; ++x) held = GetPixel(x, y) == value;
        if (!held) Fill(left, y, right, y + 1, value);
    }
}

ByteSpan DifferingBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t size) {
    // Most rows of a frame are equal, which the library's memcmp answers fastest.
    if (size == 0 || std::memcmp(a, b, size) == 0) return ByteSpan{size, size};
    std::size_t lo = 0, hi = size;
    // Eight bytes at a time from the front until a chunk differs. The chunks from the back never
    // go below lo, so the difference stays between lo and hi for the byte loops.
    while (lo + 8 <= size) {
        std::uint64_t x, y;
        std::memcpy(&x, a + lo, 8);
        std::memcpy(&y, b + lo, 8);
        if (x != y) break;
        lo += 8;
    }
    while (hi >= lo + 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + hi - 8, 8);
        std::memcpy(&y, b + hi - 8, 8);
        if (x != y) break;
        hi -= 8;
    }
    while (a[lo] == b[lo]) ++lo;  // they differ somewhere, so both stop
    while (a[hi - 1] == b[hi - 1]) --hi;
    // Example: 20 bytes differing only at byte 10. The chunks move lo to 8 and hi to 12, then the
    // byte loops move them to 10 and 11.
    return ByteSpan{lo, hi};
}

}  // namespace lumi
