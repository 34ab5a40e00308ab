// Pixel memory in a display's format: the screen, memory bitmaps and offscreen surfaces are all one of these.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace lumi {

struct PaletteEntry {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t flags = 0;
    friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

// Bits per pixel and channel masks. 8 bits is palette-indexed (no masks); 24 bits is blue, green, red bytes.
struct PixelFormat {
    int bits = 32;
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;

    int BytesPerPixel() const { return (bits + 7) / 8; }
    friend bool operator==(const PixelFormat&, const PixelFormat&) = default;

    static PixelFormat Indexed8() { return {8, 0, 0, 0}; }
    static PixelFormat Rgb565() { return {16, 0xF800, 0x07E0, 0x001F}; }
    static PixelFormat Rgb555() { return {16, 0x7C00, 0x03E0, 0x001F}; }
    static PixelFormat Bgr24() { return {24, 0xFF0000, 0x00FF00, 0x0000FF}; }
    static PixelFormat Xrgb32() { return {32, 0xFF0000, 0x00FF00, 0x0000FF}; }
    // The usual format for a depth (16 means 5-6-5).
    static PixelFormat ForDepth(int bits);
};

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Rows top row first, `pitch` bytes apart. Owns its memory unless made over foreign memory.
class PixelBuffer {
public:
    PixelBuffer() = default;
    // Zero-filled; pitch is the row size rounded up to `rowAlign` bytes.
    PixelBuffer(int width, int height, PixelFormat format, int rowAlign = 4);
    // Over memory owned by someone else (an SDL surface, say).
    static PixelBuffer Wrap(std::uint8_t* bits, int width, int height, int pitch, PixelFormat format);
    // Hands the buffer's own memory over (pitch x height bytes, to be given back with std::free)
    // and leaves the buffer empty; null, and nothing changed, for a buffer over foreign memory.
    std::uint8_t* ReleaseMemory();

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Pitch() const { return m_pitch; }
    const PixelFormat& Format() const { return m_format; }
    bool Empty() const { return m_bits == nullptr; }
    std::uint8_t* Bits() { return m_bits; }
    const std::uint8_t* Bits() const { return m_bits; }
    std::uint8_t* Row(int y) { return m_bits + static_cast<std::ptrdiff_t>(y) * m_pitch; }
    const std::uint8_t* Row(int y) const { return m_bits + static_cast<std::ptrdiff_t>(y) * m_pitch; }

    // The colours an 8-bit buffer's indexes stand for (the system palette for the screen).
    std::array<PaletteEntry, 256>& Palette() { return m_palette; }
    const std::array<PaletteEntry, 256>& Palette() const { return m_palette; }

    // Pixel value in the buffer's own format (an index at 8 bits).
    std::uint32_t GetPixel(int x, int y) const;
    void SetPixel(int x, int y, std::uint32_t value);
    // Colour of a pixel (bit replication for 5- and 6-bit channels, the palette at 8 bits).
    Rgb GetRgb(int x, int y) const;
    // The pixel value that shows a colour best (the nearest palette entry at 8 bits).
    std::uint32_t MapRgb(Rgb c) const;
    // Fill a rectangle (clipped to the buffer) with a pixel value.
    void Fill(int left, int top, int right, int bottom, std::uint32_t value);
    // The same, writing only the rows whose part of the rectangle does not hold the value
    // already: memory never written (zero) stays out of the process while a fill would only
    // write what is there. Costs a read of each row: for fills that are rare (an erase).
    void FillChanging(int left, int top, int right, int bottom, std::uint32_t value);

    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;
    PixelBuffer(PixelBuffer&&) noexcept;
    PixelBuffer& operator=(PixelBuffer&&) noexcept;
    ~PixelBuffer() = default;

private:
    struct FreeMemory {
        void operator()(std::uint8_t* p) const noexcept { std::free(p); }
    };
    std::unique_ptr<std::uint8_t, FreeMemory> m_storage;
    std::uint8_t* m_bits = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_pitch = 0;
    PixelFormat m_format;
    std::array<PaletteEntry, 256> m_palette{};
};

// A channel value of `width` bits widened to 8 by bit replication (5-bit v -> (v<<3)|(v>>2)), the
// rule of every channel expansion here; wider values keep their top 8 bits.
inline std::uint8_t WidenChannel(std::uint32_t value, int width) {
    if (width <= 0) return 0;
    if (width >= 8) return static_cast<std::uint8_t>(value >> (width - 8));
    std::uint32_t out = 0;
    for (int filled = 0; filled < 8; filled += width) out |= (value << (8 - width)) >> filled;
    return static_cast<std::uint8_t>(out);
}
// The channel that `mask` selects in a pixel, widened to 8 bits.
std::uint8_t ExpandChannel(std::uint32_t pixel, std::uint32_t mask);

// Where two runs of `size` bytes differ: from `first` to one before `end`; first == end when
// they are equal.
struct ByteSpan {
    std::size_t first = 0, end = 0;
    bool Empty() const { return first >= end; }
};
ByteSpan DifferingBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t size);

}  // namespace lumi
