// Where the key colour lies in a picture's rows, found once when the picture is prepared, so
// that a keyed draw of a sprite-like shape copies its solid runs as blocks and skips the rest.
// Rows whose runs are too short to gain anything are left to the per-pixel compare.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/pixel_copy.h"

namespace lumi {

struct KeyRuns {
    int width = 0;
    int height = 0;
    int bpp = 0;
    std::uint8_t key[4] = {};
    // A draw walks `runs` and `pixels` forwards from its first row, in step, so that each row's
    // run lengths are read from where the last row's ended (as its pixels are), not looked up.
    // A row's record (by memory row) is needed only where a draw starts: where the row's entry
    // starts in `runs` and where its pixels start in `pixels` (bytes).
    struct Row {
        std::uint32_t runs = 0;
        std::uint32_t pixels = 0;
    };
    std::vector<Row> rows;
    // Per row, top row (the last in memory) first: the number of runs (0: compared per pixel),
    // then their lengths, alternating, key-coloured first (that one may be 0), covering the row.
    // One 0 follows the last row, so a draw may read one entry past a row's end.
    std::vector<std::uint16_t> runs;
    // Per row, top row first: the pixels of its runs that are not key-coloured, and, once
    // compareRowsHeld, a row without runs whole. A key-transparent draw copies from this one
    // stream, read forwards, instead of skipping through the picture's rows: faster on large
    // pictures, and the same pixels.
    struct FreeBytes {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint8_t, FreeBytes> pixels;
    std::size_t pixelBytes = 0;    // bytes in `pixels` (while packing: written so far)
    // The rows without runs are in `pixels`: the runs then hold all a keyed draw reads, and the
    // picture's own rows can go.
    bool compareRowsHeld = false;
    // `pixels` holds only the rows without runs: the picture is drawn as a stencil alone, which
    // fills the key-coloured runs and never reads the others' pixels.
    bool solidDropped = false;

    bool Matches(const std::uint8_t* k, int bytesPerPixel) const;
    // Starts an index of `height` rows, none of them added yet.
    void Reset(int width, int height, int bpp, const std::uint8_t* key);
    // Takes one row's runs from its key flags (bit x of the words: pixel x is key-coloured).
    // Rows are added top row (the last in memory) first, each once. Rows whose runs are too
    // short are left without. Throws std::bad_alloc.
    void AddRow(int row, const std::uint64_t* flags);
    // The runs of a memory row (RunCount of them, none for a row left to the compare).
    std::uint32_t RunCount(int row) const { return runs[rows[static_cast<std::size_t>(row)].runs]; }
    const std::uint16_t* RunsOf(int row) const { return runs.data() + rows[static_cast<std::size_t>(row)].runs + 1; }
    // Once every row is added: copies the pixels of the runs that are not key-coloured out of
    // the rows (memory order, rowBytes apart). Throws std::bad_alloc.
    void PackSolid(const std::uint8_t* bits, std::size_t rowBytes);
    // Packing while the rows are made, each while it is still in the cache: StartPacking, then
    // AddPackedRow for every row from the top one (the last in memory) down, then EndPacking,
    // which gives the stream back what it did not use. All three throw std::bad_alloc.
    void StartPacking();
    void AddPackedRow(int row, const std::uint64_t* flags, const std::uint8_t* rowPixels);
    void EndPacking();
    // For pixels that are made rather than copied, in two passes: AddRow for every row, then
    // LayOutStreams, which works out where each row's pixels lie in `pixels` (its solid runs,
    // or the whole of a row without runs) and allocates it at its exact size (uninitialised);
    // then MakeRow for every row, which has make(context, x, out, n) make the n pixels from
    // column x at out: each solid run of a row with runs, or the whole of a row without. Each
    // pixel kept is made once, where it is kept, and the key-coloured pixels of rows with runs
    // are never made. LayOutStreams throws std::bad_alloc.
    using MakePixels = void (*)(const void* context, int x, std::uint8_t* out, int n);
    void LayOutStreams();
    void MakeRow(int row, MakePixels make, const void* context);
    // Puts the rows without runs, copied out of the picture's rows, into the stream. Throws
    // std::bad_alloc (and leaves the runs as they were).
    void KeepCompareRows(const std::uint8_t* bits, std::size_t rowBytes);
    // Keeps in `pixels` only the rows without runs, for draws with copyWhereEqual alone (see
    // solidDropped). Throws std::bad_alloc (and leaves the runs as they were).
    void DropSolid();
    // Bytes held (the stream, the lengths and the row records).
    std::size_t HeldBytes() const;

private:
    // Ends the lengths (the 0 a draw may read past the last row) and gives back their spare room.
    void EndRuns();
    // Lays the stream out again at its exact size, top row first: bytesOf(row) bytes for each
    // row, copied from from(row). Throws std::bad_alloc (and leaves the runs as they were).
    template <class BytesOf, class From>
    void Restream(BytesOf&& bytesOf, From&& from);
};

// The columns [left, right) from the first to the last pixel of a row's runs (count lengths,
// key-coloured first, covering width pixels) that is key-coloured (`key`) or not; false when the
// row has none. The same as FlagSpan of the row's flags, without reading them again.
inline bool RunSpan(const std::uint16_t* runs, std::uint32_t count, int width, bool key, int& left, int& right) {
    // Only the first run may be empty; with an odd count the last run is key-coloured.
    const bool lastIsKey = count & 1;
    if (key) {
        if (runs[0] == 0 && count < 3) return false;
        left = runs[0] > 0 ? 0 : runs[1];
        right = lastIsKey ? width : width - runs[count - 1];
    } else {
        if (count < 2) return false;
        left = runs[0];
        right = lastIsKey ? width - runs[count - 1] : width;
    }
    return true;
}

// Words of flags a row of `width` pixels needs.
inline std::size_t FlagWords(int width) { return (static_cast<std::size_t>(width) + 63) / 64; }

// Rows in memory order, rowBytes apart. Returns false when the runs cannot be had.
bool BuildKeyRuns(KeyRuns& out, const std::uint8_t* bits, int width, int height, int rowBytes, int bpp,
                  const std::uint8_t* key);

// A keyed copy of a rectangle whose rows have key runs: rows with runs are copied run by run,
// the others by `compare` (a keyed row copy). src is the top row's first pixel; further rows
// lie srcPitch lower in memory, at lower memory rows of the runs. When the runs hold their
// compare rows, those are read from there and src may be null. Rows outside the runs' picture
// are compared from src (drawn only where src is given).
struct RunsRect {
    const KeyRuns* runs = nullptr;
    std::uint8_t* dst = nullptr;
    std::ptrdiff_t dstPitch = 0;
    const std::uint8_t* src = nullptr;
    std::ptrdiff_t srcPitch = 0;
    int width = 0;
    int height = 0;
    int row = 0;  // memory row of the top row
    int col = 0;  // column of src's first pixel
    int bpp = 0;
    const std::uint8_t* key = nullptr;
    bool whereEqual = false;
    KeyedRowFn compare = nullptr;
};
// allowWideVectors false keeps to the plain copies (for tests comparing the two); otherwise the
// widest vectors the processor (and LUMIDREA_CPU) allows.
void CopyRectByRuns(const RunsRect& r, bool allowWideVectors = true);

// Which part of a picture's runs a copy covers: the memory row of its first row and the column
// of its first pixel. Rows further down lie at lower memory rows.
struct KeyRunsWindow {
    const KeyRuns* runs = nullptr;
    int row = 0;
    int col = 0;
};

}  // namespace lumi
