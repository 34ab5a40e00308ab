/*
 * Loads a BMP or JPEG picture into an SDib and paints it unscaled. Load opens the file once.
 * DetectFileType reads its first two bytes and rewinds it, and the open file goes on to the BMP
 * reader or to a JPEG loader. Each loader ends in FinishLoad, which checks the DIB and builds its
 * palette, or else tells the user why the load failed. A JPEG kept compressed holds only its
 * file's bytes and its sizes, and Paint decodes it again a band at a time through PaintCompressed.
 * Unload runs before every load, so a failed load leaves nothing held.
 */
#include "pictures/sdib.h"

#include "pictures/jpeg_reader.h"
#include "platform/core/app.h"
#include "platform/core/file.h"
#include "platform/core/file_messages.h"
#include "resources/strings.h"

namespace lumi {
namespace {

// An empty caption: the box has no caption of its own.
constexpr const char* kNoCaption = "";

// Used when the file cannot be opened or read; the information boxes below have no caption of
// their own.
void ShowError(TextId text, const std::string& path) {
    ShowFileMessageBox(LoadText(text), path, LoadText(IDS_ERROR_CAPTION), MB_OK);
}
void ShowInformation(TextId text, const std::string& path) {
    ShowFileMessageBox(LoadText(text), path, kNoCaption, MB_OK | MB_ICONINFORMATION);
}

// Files are opened for reading, with writers kept out while they stay open.
constexpr UINT kOpenFlags = CFile::modeRead | CFile::shareDenyWrite;

}  // namespace

SDib::SDib(const PictureDisplay& display, PictureStorage storage) : m_display(display), m_storage(storage) {}
SDib::~SDib() = default;

// Clears both ways of holding a picture, so IsLoaded is false until a loader fills one of them.
void SDib::Unload() {
    m_hDib.Free();
    m_pPalette.reset();
    m_compressed = {};
    m_nWidth = m_nHeight = 0;
}

BOOL SDib::Load(const std::string& path) {
    Unload();
    m_strPath = path;
    // One opening serves the type check and the loader: a second one costs more than small
    // pictures take to decode.
    CFile file;
    // Only a file that opened and gave two bytes reaches the loaders. A -1 fails the load: either
    // the user was told, or the file is under two bytes long.
    switch (DetectFileType(file, path)) {
        case 0: return file.IsOpen() ? LoadBmpFrom(file) : LoadBmp(path);
        case 1:
            // The bytes are kept only in true colour: at fewer than 16 bits the reader quantizes
            // to 256 colours, which needs the whole picture at once.
            return m_storage == PictureStorage::Compressed && m_display.bitsPerPixel >= 16
                       ? LoadJpegCompressed(file.Stream())
                       : LoadJpegFrom(file.Stream());
        default: return FALSE;
    }
}

int SDib::GetFileType(const std::string& path) {
    CFile file;
    return DetectFileType(file, path);
}

int SDib::DetectFileType(CFile& file, const std::string& path) {
    if (!file.Open(path, kOpenFlags)) {
        // Told once, here: the loaders do not try the file again.
        ShowError(FileIsMissing(path) ? IDS_FILE_MISSING : IDS_CANNOT_READ, path);
        return -1;
    }
    try {
        std::uint8_t type[2];
        // A file shorter than two bytes fails without a message.
        if (file.Read(type, 2) < 2) return -1;
        // Rewound so that the loader that follows reads the file from its start.
        file.Seek(0);
        // The first byte is the low one. Any value other than this one is handed to the JPEG
        // decoder, whatever the file holds.
        return (type[0] | (type[1] << 8)) == 0x4D42 ? 0 : 1;
    } catch (const CFileException&) {
        file.Close();
        ShowError(IDS_CANNOT_READ, path);
        Unload();
        return -1;
    }
}

BOOL SDib::LoadBmp(const std::string& path) {
    Unload();
    m_strPath = path;
    CFile file;
    if (!file.Open(path, kOpenFlags)) {
        ShowError(FileIsMissing(path) ? IDS_FILE_MISSING : IDS_CANNOT_READ, path);
        return FALSE;
    }
    return LoadBmpFrom(file);
}

BOOL SDib::LoadBmpFrom(CFile& file) {
    try {
        m_hDib = DibReadBmp(file);
    } catch (const CFileException&) {
        file.Close();
        ShowError(IDS_CANNOT_READ, m_strPath);
        Unload();
        return FALSE;
    }
    return FinishLoad(IDS_DIB_NOT_LOADED);
}

BOOL SDib::LoadJpeg(const std::string& path) {
    Unload();
    m_strPath = path;
    {
        CJpegReader reader(m_display);
        m_hDib = reader.Read(path);
    }
    return FinishLoad(IDS_JPEG_NOT_LOADED);
}

BOOL SDib::LoadJpegFrom(std::FILE* file) {
    {
        CJpegReader reader(m_display);
        // Reads from where DetectFileType left the stream, at its start; m_strPath, set by Load,
        // names the file in the reader's messages.
        m_hDib = reader.Read(file, m_strPath);
    }
    return FinishLoad(IDS_JPEG_NOT_LOADED);
}

BOOL SDib::LoadJpegCompressed(std::FILE* file) {
    // The file's bytes as the library would read them: up to the end, or to a read error, which
    // the decode then meets as the data's end.
    std::vector<std::uint8_t> bytes;
    // The file is read in fixed chunks and appended, so the vector's capacity may outrun its size
    // until it is shrunk below.
    std::uint8_t chunk[16384];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);

    // The whole picture decoded once, a band at a time, for its messages and its size.
    int width = 0, height = 0;
    BOOL decoded;
    {
        CJpegReader reader(m_display);
        // This first decode shows the library's messages. The sink keeps the band's width, and
        // from the last band the picture's height, as its top plus its filled lines.
        decoded = reader.ReadInBands(bytes.data(), bytes.size(), kBandRows,
                                     [&](const HDIB& band, int top, int filled) {
                                         width = DibGetWidth(band.Data());
                                         height = top + filled;
                                     },
                                     m_strPath);
    }
    // m_hDib is still empty here, so FinishLoad tells the user and returns FALSE.
    if (!decoded || width <= 0 || height <= 0) return FinishLoad(IDS_JPEG_NOT_LOADED);
    // The 24-bit DIB's size: a 40-byte header plus rows of 3 bytes a pixel, rounded up to 4. For
    // 101 by 100 pixels, a row of 303 bytes rounds to 304, and the DIB takes 40 + 30400 = 30440
    // bytes.
    const std::uint64_t decodedBytes = 40 + ((std::uint64_t{3} * width + 3) & ~std::uint64_t{3}) * height;
    // A file at least as large as its decoded DIB is not kept: the picture is decoded whole.
    if (bytes.size() >= decodedBytes) {
        // Smaller decoded: decoded again, quietly, and kept so.
        CJpegReader reader(m_display);
        // Quiet, since the first decode already showed whatever the library had to say.
        reader.SetQuiet(true);
        m_hDib = reader.Read(bytes.data(), bytes.size(), m_strPath);
        return FinishLoad(IDS_JPEG_NOT_LOADED);
    }
    // Frees the capacity that the chunked reads left over, so the memory held matches HeldBytes.
    bytes.shrink_to_fit();
    m_compressed = std::move(bytes);
    m_nWidth = width;
    m_nHeight = height;
    // No FinishLoad: a compressed picture has no DIB to check and no palette to build.
    return TRUE;
}

BOOL SDib::FinishLoad(TextId failure) {
    // InitDibData may free a DIB it refuses, after its own message; the failure message then
    // follows it.
    InitDibData();
    if (!m_hDib) {
        ShowInformation(failure, m_strPath);
        return FALSE;
    }
    return TRUE;
}

void SDib::InitDibData() {
    m_pPalette.reset();
    if (!m_hDib) return;
    const std::uint8_t* header = m_hDib.Data();
    // A negative width or height is refused as too large, and the DIB is freed.
    if (DibGetWidth(header) < 0 || DibGetHeight(header) < 0) {
        m_hDib.Free();
        ShowInformation(IDS_DIB_TOO_LARGE, m_strPath);
        return;
    }
    auto palette = std::make_unique<CPalette>();
    // Pictures without a colour table stay loaded without a palette.
    if (DibCreatePalette(m_hDib, palette.get())) m_pPalette = std::move(palette);
}

void SDib::Paint(CDC* dc, const POINT* offset) {
    if (!IsLoaded() || !dc) return;
    // A compressed picture has no DIB header, so its sizes come from the decode at load.
    const int w = m_hDib ? DibGetWidth(m_hDib.Data()) : m_nWidth;
    const int h = m_hDib ? DibGetHeight(m_hDib.Data()) : m_nHeight;
    const std::int64_t x = offset ? offset->x : 0;
    const std::int64_t y = offset ? offset->y : 0;
    // The offsets are widened to 64 bits so that the sums cannot overflow. A picture whose right
    // or bottom edge would pass INT32_MAX is not painted: for example, x = INT32_MAX - 10 with w =
    // 20.
    if (x + w > INT32_MAX || y + h > INT32_MAX) return;
    // The check above lets x and y be narrowed back to int.
    if (!m_hDib) return PaintCompressed(dc, static_cast<int>(x), static_cast<int>(y));
    const RECT src{0, 0, w, h};
    const RECT dest{static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + w), static_cast<int>(y + h)};
    DibPaint(dc, &dest, m_hDib, &src, m_pPalette.get());
}

void SDib::PaintCompressed(CDC* dc, int x, int y) {
    // The bytes decoded well at load: whatever the library had to say was shown then.
    CJpegReader reader(m_display);
    reader.SetQuiet(true);
    const CDC::UpdateBatch shownWhole(*dc);
    // Every band passes through one DIB, so each is drawn as soon as it is filled, before the next
    // fill overwrites it.
    reader.ReadInBands(m_compressed.data(), m_compressed.size(), kBandRows,
                       [&](const HDIB& band, int top, int filled) {
                           // Only the band's filled lines are drawn, at its top row below y. No
                           // palette is passed, since only true-colour pictures are kept
                           // compressed.
                           const RECT src{0, 0, m_nWidth, filled};
                           const RECT dest{x, y + top, x + m_nWidth, y + top + filled};
                           DibPaint(dc, &dest, band, &src, nullptr);
                       },
                       m_strPath);
}

UINT SDib::RealizePalette(CWnd* wnd, BOOL forceBackground) {
    // Pictures without a colour table, and compressed ones, have no palette, so they realize
    // nothing.
    if (!m_pPalette || !wnd) return 0;
    CClientDC dc(wnd);
    dc.SelectPalette(m_pPalette.get(), forceBackground);
    return dc.RealizePalette();
}

}  // namespace lumi
