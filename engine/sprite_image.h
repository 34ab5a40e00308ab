// Sprite images: one picture as bottom-up pixel rows under a bitmap information header. Frames
// are read from a frame pack with 8-bit rows and converted once to the display depth; the
// background is captured from a memory bitmap already in the display's format.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/drawn_areas.h"
#include "platform/core/dib_types.h"
#include "platform/core/types.h"

namespace lumi {

// Pictures larger than this on either side are refused: their row sizes would not fit an int.
inline constexpr std::int32_t kMaxPictureSide = 32767;

class CBitmap;
class CFile;
class CSurface;
struct IndexTable;
struct KeyRuns;
struct KeyRunsWindow;
struct RGBLAYOUT;

class CSpriteImage {
public:
    CSpriteImage();
    virtual ~CSpriteImage();
    CSpriteImage(const CSpriteImage&) = delete;
    CSpriteImage& operator=(const CSpriteImage&) = delete;

    void Clear();
    DWORD GetColorCount() const;
    int GetRowBytes() const;   // at m_nBitCount
    int GetRowBytes8() const;  // of the 8-bit index rows
    // Null outside the picture. y counts from the picture's top.
    std::uint8_t* GetPixelAddress(int x, int y) const;
    // Draws the part of the picture inside area and the target surface, its top-left pixel at pos.
    // With useKey the top-left pixel's colour is the key (see CSurface::CopyBits).
    void Draw(CSurface* target, const RECT* area, const POINT* pos, BOOL useKey, BOOL copyWhereEqual);
    // Brings 8-bit index rows to m_nBitCount in the surface's format.
    BOOL ConvertForDisplay(CSurface* surface);
    BOOL ConvertTo16(CSurface* surface);
    BOOL ConvertTo24();
    BOOL ConvertTo32();
    // For a converted picture drawn only with its top-left pixel as the key: keeps just what such
    // a draw reads (the key runs, the packed solid pixels and the rows too short for runs) and
    // frees the rows. Afterwards GetPixelAddress gives null and a draw without the key draws
    // nothing. FALSE (and nothing changed) when the picture has no runs or memory fails.
    BOOL KeepOnlyKeyedDraw();
    // ConvertForDisplay and KeepOnlyKeyedDraw in one, which never makes the converted rows: each
    // row's runs are found from its indexes, then only the pixels kept are made, straight into
    // the packed stream (or, for a row without runs, among the compare rows). Where the runs
    // cannot be had it converts as ConvertForDisplay does and keeps the rows.
    BOOL ConvertForKeyedDraw(CSurface* surface);
    bool DrawsFromRunsOnly() const { return m_bRunsOnly; }
    // For a picture that keeps only what keyed draws read and is drawn only with copyWhereEqual
    // (a drifting clip's frame): frees the packed pixels that are not key-coloured, which such a
    // draw never reads (it fills the key-coloured runs). A key-transparent draw then draws
    // nothing. FALSE (and nothing changed) when the picture does not draw from its runs alone.
    BOOL KeepOnlyStencilDraw();
    // Where a keyed draw writes, in the picture's coordinates: around the pixels that are not
    // key-coloured, or with copyWhereEqual around those that are. Found when the picture is
    // converted; null before (a draw may then write anywhere in the picture).
    const DrawnAreas* Drawn(BOOL copyWhereEqual) const;
    // Bytes held for the picture's pixels: its block and its runs.
    std::size_t HeldBytes() const;

    int m_nBitCount = 8;
    std::uint8_t* m_hMem = nullptr;  // the zero-filled heap block holding the rows (not a handle), owned
    BITMAPINFOHEADER* m_pInfo = nullptr;
    RGBQUAD* m_pColors = nullptr;
    std::uint8_t* m_pBits = nullptr;

protected:
    // Takes a block (from AllocateImageBlock) as m_hMem.
    void AdoptBlock(std::uint8_t* block, std::size_t bytes);
    // Takes a separate header as m_pInfo.
    void AdoptInfo(BITMAPINFOHEADER* info);
    // True when the rows at the current depth lie wholly inside the block.
    bool RowsFit() const;
    // Bytes from one stored row to the next: 0 when one row stands for every row.
    std::ptrdiff_t RowStep() const;
    std::size_t m_cbMem = 0;        // bytes in m_hMem
    bool m_bOwnInfo = false;        // m_pInfo is a separate block
    bool m_bConverted = false;      // rows are at m_nBitCount (converted or captured)
    bool m_bRunsOnly = false;       // the rows are gone: keyed draws read m_runs alone
    bool m_bStencilOnly = false;    // with m_bRunsOnly: only copyWhereEqual draws are left
    bool m_bOneRow = false;         // every row is the same: the block holds it once
    std::uint8_t m_key[4] = {};     // with m_bRunsOnly: the top-left pixel
    bool m_bDrawnKnown = false;     // m_drawn holds where keyed draws write
    DrawnAreas m_drawn[2];          // key-transparent, then copyWhereEqual
    // The part of the picture placed at `pos` that lies in `area` and on the target; false if none.
    bool ClipDraw(const CSurface& target, const RECT& area, const POINT& pos, RECT& r) const;

private:
    // The rows made at the new depth, with their key runs and packed stream.
    BOOL ConvertWith(int depth, const RGBLAYOUT* layout);
    // Only what a keyed draw reads is made (KeepOnlyKeyedDraw's result, without the rows ever
    // being made whole). When the runs cannot be had: FALSE, the picture unchanged and `noRuns` set.
    BOOL ConvertRunsOnly(int depth, const RGBLAYOUT* layout, bool& noRuns);
    // The frame's colours as pixels at `depth`, prepared for its key (the top-left pixel); false
    // when the frame is not one as read that can be converted.
    bool ColourTable(int depth, const RGBLAYOUT* layout, IndexTable& table) const;
    // A copy of the header for the picture at `depth`; null when image memory fails.
    BITMAPINFOHEADER* ConvertedInfo(int depth) const;
    // Takes what a conversion made in place of the frame as read.
    void AdoptConverted(BITMAPINFOHEADER* info, int depth, std::unique_ptr<KeyRuns> runs, DrawnBands (&drawn)[2]);
    // The display's depth and, at 16 bits, its channels; false when the surface cannot tell.
    bool DisplayFormat(CSurface* surface, int& depth, RGBLAYOUT& layout) const;
    void DrawFromRuns(CSurface* target, const RECT* area, const POINT* pos, BOOL useKey, BOOL copyWhereEqual);
    // Where the draw of `r` starts in the key runs (none when `runs` is null).
    KeyRunsWindow RunsWindow(const KeyRuns* runs, const RECT& r, const POINT& pos) const;
    // The key runs of the rows at m_nBitCount for this key, found once.
    const KeyRuns* RunsFor(const std::uint8_t* key);
    std::unique_ptr<KeyRuns> m_runs;
};

class CFrameImage : public CSpriteImage {
public:
    ~CFrameImage() override;
    // Reads one frame record at the file's position; the rows stay 8-bit until converted.
    // On FALSE, `why` (when given) says what was wrong with the record.
    BOOL ReadFromPack(CFile* file, int depth, std::string* why = nullptr);
    // After a failed ReadFromPack: whether image memory ran out (else the record was cut short
    // or malformed).
    bool OutOfMemory() const { return m_bOutOfMemory; }

private:
    bool m_bOutOfMemory = false;
};

// How a capture gets the bitmap's pixels: a copy, or the bitmap's own memory where its rows are
// laid out as the image's (the bitmap is left deleted then), so they are never held twice.
enum class CaptureBits { Copy, Take };

class CBackgroundImage : public CSpriteImage {
public:
    ~CBackgroundImage() override;
    // Takes the bitmap's pixels (in the display's format) as the picture. FALSE at depth 8.
    // With `layout` (the display's 16-bit channels), 16-bit pixels of a bitmap whose channels lie
    // otherwise are converted to it: the system's bitmaps need not share the display's layout.
    // A picture whose rows are all the same keeps one row.
    BOOL Capture(CBitmap* bitmap, int depth, const RGBLAYOUT* layout = nullptr, CaptureBits use = CaptureBits::Copy);
    // Draws the part of the picture inside `area` with its top-left pixel at (0, 0), as Draw
    // without a key does. A picture of one colour (a saver's solid background) is filled rather
    // than copied: half the memory traffic of every tick's compose.
    // With `changingOnly` a picture of one colour leaves rows that hold it already unwritten (for
    // composes of the whole surface, which are rare: fresh memory stays out of the process).
    void DrawArea(CSurface* target, const RECT& area, bool changingOnly = false);
    bool IsSolid() const { return m_solid; }

private:
    bool m_solid = false;  // every pixel is alike
};

// Image memory, zero-filled unless the caller writes every byte itself. Null when it cannot be
// had (or a test planned it to fail).
std::uint8_t* AllocateImageBlock(std::size_t bytes, bool zeroed = true);
void FreeImageBlock(std::uint8_t* block);
// The bitmap's rows as image memory (the bitmap is left deleted). Null when it has none of its
// own, or a test planned image memory to fail (the bitmap is then left as it was).
std::uint8_t* AdoptImageBlock(CBitmap& bitmap);

}  // namespace lumi
