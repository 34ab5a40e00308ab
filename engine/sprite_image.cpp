#include "engine/sprite_image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "engine/ddraw_device.h"
#include "engine/index_convert.h"
#include "engine/key_runs.h"
#include "platform/core/app.h"
#include "platform/core/fault_plan.h"
#include "platform/core/file.h"
#include "platform/core/file_messages.h"
#include "platform/core/gdi.h"
#include "platform/core/rect.h"
#include "resources/strings.h"

namespace lumi {

// ---------------------------------------------------------------- memory

namespace {
constexpr std::int32_t kMaxSide = kMaxPictureSide;

// Row sizes: w pixels at a depth, rounded up to 4 bytes.
std::int64_t RowBytesAt(std::int64_t w, int depth) {
    switch (depth) {
        case 8: return (w + 3) & ~std::int64_t{3};
        case 16: return (2 * w + 3) & ~std::int64_t{3};
        case 24: return (3 * w + 3) & ~std::int64_t{3};
        case 32: return 4 * w;
        default: return 0;
    }
}
}  // namespace

std::uint8_t* AllocateImageBlock(std::size_t bytes, bool zeroed) {
    FaultPlan* plan = PlannedFaults();
    if (plan && !plan->images.Allow()) return nullptr;
    // calloc: fresh pages come zeroed without a pass over them.
    auto* block = static_cast<std::uint8_t*>(zeroed ? std::calloc(bytes == 0 ? 1 : bytes, 1)
                                                    : std::malloc(bytes == 0 ? 1 : bytes));
    if (plan) plan->images.Made(block);
    return block;
}

std::uint8_t* AdoptImageBlock(CBitmap& bitmap) {
    FaultPlan* plan = PlannedFaults();
    if (plan && !plan->images.Allow()) return nullptr;
    std::uint8_t* block = bitmap.TakeBits();
    if (plan) plan->images.Made(block);
    return block;
}

void FreeImageBlock(std::uint8_t* block) {
    if (FaultPlan* plan = PlannedFaults()) plan->images.Gone(block);
    std::free(block);
}

// ---------------------------------------------------------------- CSpriteImage

CSpriteImage::CSpriteImage() = default;

CSpriteImage::~CSpriteImage() { Clear(); }

void CSpriteImage::Clear() {
    const bool infoInBlock = !m_bOwnInfo;
    if (m_hMem) FreeImageBlock(m_hMem);
    if (m_pInfo && !infoInBlock) FreeImageBlock(reinterpret_cast<std::uint8_t*>(m_pInfo));
    m_hMem = nullptr;
    m_cbMem = 0;
    m_pInfo = nullptr;
    m_pColors = nullptr;
    m_pBits = nullptr;
    m_bOwnInfo = false;
    m_bConverted = false;
    m_bRunsOnly = false;
    m_bOneRow = false;
    m_bDrawnKnown = false;
    m_runs.reset();
}

void CSpriteImage::AdoptBlock(std::uint8_t* block, std::size_t bytes) {
    m_hMem = block;
    m_cbMem = bytes;
}

void CSpriteImage::AdoptInfo(BITMAPINFOHEADER* info) {
    m_pInfo = info;
    m_bOwnInfo = true;
}

DWORD CSpriteImage::GetColorCount() const {
    if (!m_pInfo) return 0;
    if (m_pInfo->biClrUsed != 0) return m_pInfo->biClrUsed;
    switch (m_pInfo->biBitCount) {
        case 1: return 2;
        case 4: return 16;
        case 8: return 256;
        default: return 0x1000000;
    }
}

int CSpriteImage::GetRowBytes() const {
    if (!m_pInfo) return 0;
    return static_cast<int>(RowBytesAt(m_pInfo->biWidth, m_nBitCount));
}

int CSpriteImage::GetRowBytes8() const {
    if (!m_pInfo) return 0;
    return static_cast<int>(RowBytesAt(m_pInfo->biWidth, 8));
}

bool CSpriteImage::RowsFit() const {
    if (!m_pInfo || !m_pBits || !m_hMem) return false;
    const std::int64_t w = m_pInfo->biWidth;
    const std::int64_t h = m_pInfo->biHeight;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return false;
    const int depth = m_bConverted ? m_nBitCount : 8;
    const std::int64_t offset = m_pBits - m_hMem;
    return offset >= 0 && offset + RowBytesAt(w, depth) * (m_bOneRow ? 1 : h) <= static_cast<std::int64_t>(m_cbMem);
}

std::ptrdiff_t CSpriteImage::RowStep() const { return m_bOneRow ? 0 : GetRowBytes(); }

std::uint8_t* CSpriteImage::GetPixelAddress(int x, int y) const {
    if (!m_pInfo || !m_pBits) return nullptr;
    if (x < 0 || y < 0 || x >= m_pInfo->biWidth || y >= m_pInfo->biHeight) return nullptr;
    return m_pBits + static_cast<std::ptrdiff_t>(m_pInfo->biHeight - 1 - y) * RowStep() +
           static_cast<std::ptrdiff_t>(x) * (m_nBitCount / 8);
}

bool CSpriteImage::ClipDraw(const CSurface& target, const RECT& area, const POINT& pos, RECT& r) const {
    const RECT surface{0, 0, static_cast<std::int32_t>(target.m_ddsd.dwWidth),
                       static_cast<std::int32_t>(target.m_ddsd.dwHeight)};
    const RECT picture = RectAt(pos.x, pos.y, m_pInfo->biWidth, m_pInfo->biHeight);
    return IntersectRect(&r, &area, &surface) && IntersectRect(&r, &r, &picture);
}

KeyRunsWindow CSpriteImage::RunsWindow(const KeyRuns* runs, const RECT& r, const POINT& pos) const {
    KeyRunsWindow window;
    if (!runs) return window;
    window.runs = runs;
    window.row = m_pInfo->biHeight - 1 - (r.top - pos.y);  // the runs count rows bottom-up
    window.col = r.left - pos.x;
    return window;
}

void CSpriteImage::Draw(CSurface* target, const RECT* area, const POINT* pos, BOOL useKey, BOOL copyWhereEqual) {
    if (m_bRunsOnly) {
        DrawFromRuns(target, area, pos, useKey, copyWhereEqual);
        return;
    }
    if (!target || !area || !pos || !m_pInfo || !m_pBits) return;
    // Rows still in 8-bit indexes are drawn only at depth 8; a frame whose conversion failed is not drawn.
    if ((m_nBitCount != 8 && !m_bConverted) || !RowsFit()) return;
    RECT r;
    if (!ClipDraw(*target, *area, *pos, r)) return;
    const std::uint8_t* src = GetPixelAddress(r.left - pos->x, r.top - pos->y);
    const std::uint8_t* key = useKey ? GetPixelAddress(0, 0) : nullptr;
    const KeyRunsWindow window = RunsWindow(key ? RunsFor(key) : nullptr, r, *pos);
    target->CopyBits(src, r.right - r.left, r.bottom - r.top, static_cast<int>(RowStep()), r.left, r.top, key,
                     m_nBitCount, copyWhereEqual, window.runs ? &window : nullptr);
}

void CSpriteImage::DrawFromRuns(CSurface* target, const RECT* area, const POINT* pos, BOOL useKey, BOOL copyWhereEqual) {
    if (!target || !area || !pos || !m_pInfo || !m_runs || !useKey) return;
    if (m_bStencilOnly && !copyWhereEqual) return;
    RECT r;
    if (!ClipDraw(*target, *area, *pos, r)) return;
    const KeyRunsWindow window = RunsWindow(m_runs.get(), r, *pos);
    target->CopyBits(nullptr, r.right - r.left, r.bottom - r.top, GetRowBytes(), r.left, r.top, m_key, m_nBitCount,
                     copyWhereEqual, &window);
}

BOOL CSpriteImage::KeepOnlyKeyedDraw() {
    if (m_bRunsOnly) return TRUE;
    if (!m_bConverted || m_bOneRow || m_nBitCount == 8 || !RowsFit()) return FALSE;
    const std::uint8_t* key = GetPixelAddress(0, 0);
    const int bpp = m_nBitCount / 8;
    if (!m_runs || !m_runs->Matches(key, bpp) || !m_pInfo) return FALSE;
    try {
        m_runs->KeepCompareRows(m_pBits, static_cast<std::size_t>(GetRowBytes()));
    } catch (const std::bad_alloc&) {
        return FALSE;  // the runs are as they were
    }
    std::memcpy(m_key, key, static_cast<std::size_t>(bpp));
    FreeImageBlock(m_hMem);
    m_hMem = nullptr;
    m_cbMem = 0;
    m_pBits = nullptr;
    m_bRunsOnly = true;
    return TRUE;
}

BOOL CSpriteImage::KeepOnlyStencilDraw() {
    if (!m_bRunsOnly || !m_runs) return FALSE;
    try {
        m_runs->DropSolid();
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    m_bStencilOnly = true;
    return TRUE;
}

const DrawnAreas* CSpriteImage::Drawn(BOOL copyWhereEqual) const {
    return m_bDrawnKnown ? &m_drawn[copyWhereEqual ? 1 : 0] : nullptr;
}

std::size_t CSpriteImage::HeldBytes() const { return m_cbMem + (m_runs ? m_runs->HeldBytes() : 0); }

const KeyRuns* CSpriteImage::RunsFor(const std::uint8_t* key) {
    // One row drawn for every row: the compare reads it as it is.
    if (m_bOneRow) return nullptr;
    const int bpp = m_nBitCount / 8;
    if (m_runs && m_runs->Matches(key, bpp)) return m_runs.get();
    m_runs.reset(new (std::nothrow) KeyRuns());
    if (m_runs && !BuildKeyRuns(*m_runs, m_pBits, m_pInfo->biWidth, m_pInfo->biHeight, GetRowBytes(), bpp, key))
        m_runs.reset();
    return m_runs.get();
}

BOOL CSpriteImage::ConvertForDisplay(CSurface* surface) {
    switch (m_nBitCount) {
        case 16: return ConvertTo16(surface);
        case 24: return ConvertTo24();
        case 32: return ConvertTo32();
        default: return FALSE;
    }
}

BOOL CSpriteImage::ConvertTo16(CSurface* surface) {
    if (!surface) return FALSE;
    RGBLAYOUT layout;
    if (!surface->GetPixelFormat(&layout)) return FALSE;
    return ConvertWith(16, &layout);
}

bool CSpriteImage::DisplayFormat(CSurface* surface, int& depth, RGBLAYOUT& layout) const {
    depth = m_nBitCount;
    if (depth == 24 || depth == 32) return true;
    return depth == 16 && surface && surface->GetPixelFormat(&layout);
}

BOOL CSpriteImage::ConvertForKeyedDraw(CSurface* surface) {
    int depth = 0;
    RGBLAYOUT layout{};
    if (!DisplayFormat(surface, depth, layout)) return FALSE;
    const RGBLAYOUT* channels = depth == 16 ? &layout : nullptr;
    if (!m_bConverted) {
        bool noRuns = false;
        if (ConvertRunsOnly(depth, channels, noRuns)) return TRUE;
        if (!noRuns) return FALSE;  // image memory failed: so would the rows
    }
    if (!ConvertWith(depth, channels)) return FALSE;
    KeepOnlyKeyedDraw();
    return TRUE;
}

BOOL CSpriteImage::ConvertTo24() { return ConvertWith(24, nullptr); }

BOOL CSpriteImage::ConvertTo32() { return ConvertWith(32, nullptr); }

bool CSpriteImage::ColourTable(int depth, const RGBLAYOUT* layout, IndexTable& table) const {
    // A frame as read: 8-bit index rows under a colour table, all inside the block.
    if (!m_pInfo || !m_pColors || m_bConverted || !RowsFit()) return false;
    const DWORD colorCount = GetColorCount();
    if (colorCount > 256) return false;
    // Each colour-table entry as a pixel at the new depth, once. Indexes beyond the table get 0
    // (black): they have no entry to read.
    table.bpp = depth / 8;
    for (DWORD n = 0; n < colorCount; ++n) {
        const RGBQUAD& e = m_pColors[n];
        if (depth == 16) {
            const std::uint32_t v = (static_cast<std::uint32_t>(e.rgbRed >> layout->rgbLoss[2]) << layout->rgbShift[2]) |
                                    (static_cast<std::uint32_t>(e.rgbGreen >> layout->rgbLoss[1]) << layout->rgbShift[1]) |
                                    (static_cast<std::uint32_t>(e.rgbBlue >> layout->rgbLoss[0]) << layout->rgbShift[0]);
            table.pixelOf[n] = v & 0xFFFF;
        } else {
            table.pixelOf[n] = static_cast<std::uint32_t>(e.rgbBlue) | (static_cast<std::uint32_t>(e.rgbGreen) << 8) |
                               (static_cast<std::uint32_t>(e.rgbRed) << 16) |
                               (depth == 32 ? static_cast<std::uint32_t>(e.rgbReserved) << 24 : 0);
        }
    }
    // The key runs come from the index rows: a pixel is key-coloured when its index gives the
    // same pixel as the top-left one's.
    const std::size_t rowBytes8 = static_cast<std::size_t>(RowBytesAt(m_pInfo->biWidth, 8));
    table.Prepare(table.pixelOf[m_pBits[static_cast<std::size_t>(m_pInfo->biHeight - 1) * rowBytes8]],
                  IndexRowNeedsPlanes(depth / 8));
    return true;
}

BITMAPINFOHEADER* CSpriteImage::ConvertedInfo(int depth) const {
    auto* info = reinterpret_cast<BITMAPINFOHEADER*>(AllocateImageBlock(sizeof(BITMAPINFOHEADER)));
    if (!info) return nullptr;
    std::memcpy(info, m_pInfo, sizeof(BITMAPINFOHEADER));
    info->biBitCount = static_cast<std::uint16_t>(depth);
    return info;
}

void CSpriteImage::AdoptConverted(BITMAPINFOHEADER* info, int depth, std::unique_ptr<KeyRuns> runs, DrawnBands (&drawn)[2]) {
    Clear();
    AdoptInfo(info);
    m_pColors = nullptr;
    m_nBitCount = depth;
    m_bConverted = true;
    m_runs = std::move(runs);
    for (int kind = 0; kind < 2; ++kind) m_drawn[kind] = drawn[kind].Finish();
    m_bDrawnKnown = true;
}

namespace {
// Where a keyed draw of the row writes, each kind (the other pixels, then the key-coloured ones)
// added to its bands: from the row's runs where it has them, else from its flags.
void AddDrawnRow(DrawnBands (&drawn)[2], const KeyRuns* runs, int memoryRow, int height, int width,
                 const std::uint64_t* flags) {
    const std::uint32_t count = runs ? runs->RunCount(memoryRow) : 0;
    for (int kind = 0; kind < 2; ++kind) {
        int left = 0, right = 0;
        const bool any = count ? RunSpan(runs->RunsOf(memoryRow), count, width, kind == 1, left, right)
                               : FlagSpan(flags, width, kind == 1, left, right);
        if (any) drawn[kind].AddRow(height - 1 - memoryRow, left, right);
    }
}
}  // namespace

BOOL CSpriteImage::ConvertRunsOnly(int depth, const RGBLAYOUT* layout, bool& noRuns) {
    IndexTable table;
    if (!ColourTable(depth, layout, table)) return FALSE;
    BITMAPINFOHEADER* info = ConvertedInfo(depth);
    if (!info) return FALSE;

    const std::int32_t w = m_pInfo->biWidth;
    const std::int32_t h = m_pInfo->biHeight;
    const int bpp = depth / 8;
    const std::size_t rowBytes8 = static_cast<std::size_t>(RowBytesAt(w, 8));
    const std::uint32_t keyPixel = table.pixelOf[m_pBits[static_cast<std::size_t>(h - 1) * rowBytes8]];
    // Every row's runs first, from its indexes alone, so that the stream and the compare rows
    // are allocated at their sizes; then only the pixels kept are made, each straight where it
    // is kept: the solid runs into the packed stream, a row without runs whole among the compare
    // rows. Key-coloured pixels of rows with runs are never made.
    std::unique_ptr<KeyRuns> runs(new (std::nothrow) KeyRuns());
    DrawnBands drawn[2];
    try {
        if (!runs) throw std::bad_alloc();
        std::vector<std::uint64_t> flags(FlagWords(w));
        std::uint8_t keyBytes[4];
        std::memcpy(keyBytes, &keyPixel, 4);
        runs->Reset(w, h, bpp, keyBytes);
        const IndexFlagsFn rowFlags = IndexFlagsFor();
        for (std::int32_t i = h - 1; i >= 0; --i) {
            rowFlags(table, m_pBits + static_cast<std::size_t>(i) * rowBytes8, w, flags.data());
            runs->AddRow(i, flags.data());
            AddDrawnRow(drawn, runs.get(), i, h, w, flags.data());
        }
        runs->LayOutStreams();
    } catch (const std::bad_alloc&) {
        // Without runs the rows themselves must stay: the caller converts again keeping them.
        FreeImageBlock(reinterpret_cast<std::uint8_t*>(info));
        noRuns = true;
        return FALSE;
    }
    struct Maker {
        const IndexTable* table;
        IndexSpanFn span;
        const std::uint8_t* in;
    } maker{&table, IndexSpanFor(bpp), nullptr};
    const KeyRuns::MakePixels make = [](const void* context, int x, std::uint8_t* out, int n) {
        const auto& m = *static_cast<const Maker*>(context);
        m.span(*m.table, m.in + x, out, n);
    };
    // In the opposite order to the first pass, so that the rows it read last are still in the
    // cache; each row's place in the stream is already known.
    for (std::int32_t i = 0; i < h; ++i) {
        maker.in = m_pBits + static_cast<std::size_t>(i) * rowBytes8;
        runs->MakeRow(i, make, &maker);
    }
    AdoptConverted(info, depth, std::move(runs), drawn);
    std::memcpy(m_key, &keyPixel, static_cast<std::size_t>(bpp));
    m_bRunsOnly = true;
    return TRUE;
}

BOOL CSpriteImage::ConvertWith(int depth, const RGBLAYOUT* layout) {
    if (m_bConverted && m_nBitCount == depth) return TRUE;  // nothing left to do
    IndexTable table;
    if (!ColourTable(depth, layout, table)) return FALSE;

    const std::int32_t w = m_pInfo->biWidth;
    const std::int32_t h = m_pInfo->biHeight;
    const std::size_t rowBytes = static_cast<std::size_t>(RowBytesAt(w, depth));
    const std::size_t rowBytes8 = static_cast<std::size_t>(RowBytesAt(w, 8));
    const std::size_t bytes = rowBytes * static_cast<std::size_t>(h);

    BITMAPINFOHEADER* info = ConvertedInfo(depth);
    if (!info) return FALSE;
    // Every byte of the rows is written below (the padding with zeros), so the block need not be cleared first.
    std::uint8_t* block = AllocateImageBlock(bytes, false);
    if (!block) {
        FreeImageBlock(reinterpret_cast<std::uint8_t*>(info));
        return FALSE;
    }

    const std::uint32_t keyPixel = table.pixelOf[m_pBits[static_cast<std::size_t>(h - 1) * rowBytes8]];
    std::unique_ptr<KeyRuns> runs(new (std::nothrow) KeyRuns());
    std::vector<std::uint64_t> flags;
    try {
        flags.resize(FlagWords(w));
        if (runs) {
            std::uint8_t keyBytes[4];
            std::memcpy(keyBytes, &keyPixel, 4);
            runs->Reset(w, h, depth / 8, keyBytes);
        }
    } catch (const std::bad_alloc&) {
        FreeImageBlock(reinterpret_cast<std::uint8_t*>(info));
        FreeImageBlock(block);
        return FALSE;
    }
    if (runs) {
        try {
            runs->StartPacking();
        } catch (const std::bad_alloc&) {
            runs.reset();  // drawn by the compare alone
        }
    }

    // Top row first (the last in memory), as the packed stream holds them: each row's solid runs
    // are packed while the row just made is still in the cache.
    const IndexRowFn convertRow = IndexRowFor(depth / 8);
    const std::size_t used = static_cast<std::size_t>(w) * static_cast<std::size_t>(depth / 8);
    DrawnBands drawn[2];
    for (std::int32_t i = h - 1; i >= 0; --i) {
        const std::uint8_t* in = m_pBits + static_cast<std::size_t>(i) * rowBytes8;
        std::uint8_t* out = block + static_cast<std::size_t>(i) * rowBytes;
        if (rowBytes > used) std::memset(out + used, 0, rowBytes - used);
        convertRow(table, in, out, w, flags.data());
        if (runs) {
            try {
                runs->AddPackedRow(i, flags.data(), out);
            } catch (const std::bad_alloc&) {
                runs.reset();
            }
        }
        AddDrawnRow(drawn, runs.get(), i, h, w, flags.data());
    }
    if (runs) {
        try {
            runs->EndPacking();
        } catch (const std::bad_alloc&) {
            runs.reset();
        }
    }

    AdoptConverted(info, depth, std::move(runs), drawn);
    AdoptBlock(block, bytes);
    m_pBits = block;
    return TRUE;
}

// ---------------------------------------------------------------- CFrameImage

CFrameImage::~CFrameImage() { Clear(); }


BOOL CFrameImage::ReadFromPack(CFile* file, int depth, std::string* why) {
    Clear();
    m_nBitCount = depth;
    m_bOutOfMemory = false;
    if (!file) return FALSE;
    auto refuse = [why](const char* reason) {
        if (why) *why = reason;
        return FALSE;
    };

    std::uint32_t skipped = 0;
    std::uint32_t length = 0;
    try {
        file->Read(&skipped, 4);
        file->Read(&length, 4);
    } catch (const CFileException&) {
        ShowFileMessage(IDS_READ_FAILED, file->GetFilePath());
        return refuse("the record could not be read");
    }

    BITMAPFILEHEADER fileHeader;
    if (file->Read(&fileHeader, sizeof fileHeader) != sizeof fileHeader) return refuse("the pack ends inside the record");
    if (fileHeader.bfType != kBitmapFileType) return refuse("the record's image does not begin with \"BM\"");

    // Too short for the information header: nothing to read. Longer than what the file still
    // holds: the read would come up short anyway, so no block is made for it.
    if (length < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER))
        return refuse("the record's length is too small for a bitmap header");
    const std::uint64_t imageBytes = length - sizeof(BITMAPFILEHEADER);
    const std::uint64_t position = file->GetPosition();
    const std::uint64_t fileLength = file->GetLength();
    if (position > fileLength || imageBytes > fileLength - position)
        return refuse("the record's length reaches past the end of the pack");

    std::uint8_t* block = AllocateImageBlock(static_cast<std::size_t>(imageBytes));
    if (!block) {
        m_bOutOfMemory = true;
        return refuse("there is not enough memory for the record");
    }
    AdoptBlock(block, static_cast<std::size_t>(imageBytes));
    if (file->Read(block, static_cast<UINT>(imageBytes)) != imageBytes) {
        Clear();
        return refuse("the pack ends inside the record");
    }
    m_pInfo = reinterpret_cast<BITMAPINFOHEADER*>(block);
    m_pColors = reinterpret_cast<RGBQUAD*>(block + sizeof(BITMAPINFOHEADER));

    const DWORD colorCount = GetColorCount();
    if (colorCount > 256) {
        Clear();
        return refuse("the record's colour table has more than 256 entries");
    }
    m_pBits = reinterpret_cast<std::uint8_t*>(m_pColors + colorCount);
    // Refused unless the header, the colour table and every 8-bit row lie inside the record.
    if (!RowsFit()) {
        Clear();
        return refuse("the record's picture is not 1 to 32767 pixels a side, or its 8-bit rows do not fit inside it");
    }
    return TRUE;
}

// ---------------------------------------------------------------- CBackgroundImage

CBackgroundImage::~CBackgroundImage() { Clear(); }

namespace {
// The 16-bit pixel a layout gives a colour, reduced as the frames' colours are.
std::uint16_t PixelIn(const RGBLAYOUT& layout, Rgb c) {
    return static_cast<std::uint16_t>(((c.r >> layout.rgbLoss[2]) << layout.rgbShift[2]) |
                                      ((c.g >> layout.rgbLoss[1]) << layout.rgbShift[1]) |
                                      ((c.b >> layout.rgbLoss[0]) << layout.rgbShift[0]));
}

bool SameChannels(const PixelFormat& f, const RGBLAYOUT& layout) {
    const auto mask = [&](int c) { return static_cast<std::uint32_t>(layout.rgbMask[c]) << layout.rgbShift[c]; };
    return f.redMask == mask(2) && f.greenMask == mask(1) && f.blueMask == mask(0);
}

// Whether the first `bytes` of every row of a block (rows `pitch` apart) equal those of its first.
bool AllRowsEqual(const std::uint8_t* rows, std::size_t pitch, std::size_t bytes, std::size_t height) {
    for (std::size_t k = 1; k < height; ++k)
        if (std::memcmp(rows, rows + k * pitch, bytes) != 0) return false;
    return true;
}

// Row `y` of a bitmap's 16-bit pixels brought to the display's channels, into `out`.
void ConvertRow(const RGBLAYOUT& layout, const PixelBuffer& source, int y, int width, std::uint8_t* out) {
    for (int x = 0; x < width; ++x) {
        const std::uint16_t v = PixelIn(layout, source.GetRgb(x, y));
        out[2 * x] = static_cast<std::uint8_t>(v & 0xFF);
        out[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
    }
}

// Every row of a bitmap as an image's rows, bottom-up, `rowBytes` each. Rows of the same size as
// the bitmap's become the image's where they lie (taken from the bitmap when `take`, or read
// straight into the image) and are turned bottom-up in place; others go through a top-down copy.
// 16-bit pixels in other channels than the display's (`convert` given) are converted from the
// bitmap's own, which must then stay.
bool ReadAllRows(CBitmap* bitmap, std::size_t rowBytes, std::size_t bitmapRow, std::size_t height,
                 const RGBLAYOUT* convert, bool take, std::uint8_t*& out) {
    const bool sameRows = rowBytes == bitmapRow;
    std::uint8_t* rows = take ? AdoptImageBlock(*bitmap) : AllocateImageBlock(rowBytes * height);
    std::uint8_t* topDown = sameRows ? nullptr : AllocateImageBlock(bitmapRow * height);
    if (!rows || (!sameRows && !topDown)) {
        FreeImageBlock(rows);
        FreeImageBlock(topDown);
        return false;
    }
    if (sameRows) {
        if (!take) bitmap->GetBitmapBits(static_cast<DWORD>(bitmapRow * height), rows);
        for (std::size_t k = 0; k < height / 2; ++k)
            std::swap_ranges(rows + k * rowBytes, rows + (k + 1) * rowBytes, rows + (height - 1 - k) * rowBytes);
    } else {
        bitmap->GetBitmapBits(static_cast<DWORD>(bitmapRow * height), topDown);
        const std::size_t copy = std::min(rowBytes, bitmapRow);
        for (std::size_t k = 0; k < height; ++k)
            std::memcpy(rows + (height - 1 - k) * rowBytes, topDown + k * bitmapRow, copy);
        FreeImageBlock(topDown);
    }
    if (convert) {
        // Row k of the image holds the bitmap's row height - 1 - k.
        const PixelBuffer& source = bitmap->Pixels();
        for (std::size_t k = 0; k < height; ++k)
            ConvertRow(*convert, source, static_cast<int>(height - 1 - k), source.Width(), rows + k * rowBytes);
    }
    out = rows;
    return true;
}
}  // namespace

BOOL CBackgroundImage::Capture(CBitmap* bitmap, int depth, const RGBLAYOUT* layout, CaptureBits use) {
    Clear();
    m_solid = false;
    m_nBitCount = depth;
    if (depth == 8 || !bitmap) return FALSE;
    BITMAP bm;
    if (!bitmap->GetBitmap(&bm)) return FALSE;
    // The bitmap must be in the display's format: its rows are drawn as they are.
    if (bm.bmBitsPixel != depth || bm.bmWidth <= 0 || bm.bmHeight <= 0 || bm.bmWidth > kMaxSide ||
        bm.bmHeight > kMaxSide || bm.bmWidthBytes <= 0)
        return FALSE;

    // Rows are stored at the image's own row size, so drawing never steps past them.
    const std::size_t rowBytes = static_cast<std::size_t>(RowBytesAt(bm.bmWidth, depth));
    const std::size_t bitmapRow = static_cast<std::size_t>(bm.bmWidthBytes);
    const std::size_t height = static_cast<std::size_t>(bm.bmHeight);

    const bool sameRows = rowBytes == bitmapRow;
    // 16-bit pixels in other channels than the display's are converted from the bitmap's own.
    const PixelBuffer& source = bitmap->Pixels();
    const bool convert = depth == 16 && layout && !SameChannels(source.Format(), *layout);
    auto* info = reinterpret_cast<BITMAPINFOHEADER*>(AllocateImageBlock(sizeof(BITMAPINFOHEADER)));
    if (!info) return FALSE;
    info->biSize = sizeof(BITMAPINFOHEADER);
    info->biWidth = bm.bmWidth;
    info->biHeight = bm.bmHeight;
    info->biPlanes = 1;
    info->biBitCount = bm.bmBitsPixel;

    // A background of one colour (or of columns) keeps a single row that stands for every row.
    // It is seen in the bitmap itself, before anything is taken, copied or turned: the bitmap's
    // memory stays its own, and where it was never written (a black screen) it never takes room.
    std::uint8_t* rows = nullptr;
    std::size_t kept = rowBytes * height;
    if (height > 1 && AllRowsEqual(source.Bits(), bitmapRow, std::min(rowBytes, bitmapRow), height)) {
        rows = AllocateImageBlock(rowBytes);
        if (rows) {
            if (convert)
                ConvertRow(*layout, source, 0, bm.bmWidth, rows);
            else
                std::memcpy(rows, source.Bits(), std::min(rowBytes, bitmapRow));
            kept = rowBytes;
            m_bOneRow = true;
        }
    }
    if (!rows && !ReadAllRows(bitmap, rowBytes, bitmapRow, height, convert ? layout : nullptr,
                              sameRows && use == CaptureBits::Take && !convert, rows)) {
        FreeImageBlock(reinterpret_cast<std::uint8_t*>(info));
        return FALSE;
    }

    AdoptBlock(rows, kept);
    AdoptInfo(info);
    m_pBits = rows;
    m_pColors = nullptr;
    m_bConverted = true;

    // One colour: every row is the first (kept once), and every pixel of it is its first.
    const std::size_t bpp = static_cast<std::size_t>(depth / 8);
    const std::size_t pixelBytes = static_cast<std::size_t>(bm.bmWidth) * bpp;
    bool solid = m_bOneRow || height == 1;
    for (std::size_t x = bpp; solid && x < pixelBytes; x += bpp) solid = std::memcmp(rows, rows + x, bpp) == 0;
    m_solid = solid;
    return TRUE;
}

void CBackgroundImage::DrawArea(CSurface* target, const RECT& area, bool changingOnly) {
    const POINT origin{0, 0};
    if (!m_solid || !target || !m_pInfo || !m_pBits || !m_bConverted || !RowsFit()) {
        Draw(target, &area, &origin, FALSE, FALSE);
        return;
    }
    RECT r;
    if (!ClipDraw(*target, area, origin, r)) return;
    target->FillBits(m_pBits, r.left, r.top, r.right - r.left, r.bottom - r.top, m_nBitCount, changingOnly);
}

}  // namespace lumi
