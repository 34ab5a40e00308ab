// A picture loaded from a BMP or JPEG file (told apart by the first two bytes), held as a packed
// DIB with a palette built from its colour table, painted unscaled into a device context.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "pictures/dib.h"
#include "pictures/jpeg_reader.h"
#include "platform/core/file.h"
#include "platform/core/gdi.h"
#include "platform/core/types.h"
#include "platform/core/wnd.h"
#include "resources/strings.h"

namespace lumi {

// How a loaded picture is held between paints.
enum class PictureStorage {
    Decoded,  // decoded once, at load; painting only draws it
    // A JPEG shown in true colour keeps its file's bytes, which are wholly decoded once at load
    // (so its messages come then), and is decoded again, a band of lines at a time, each time it
    // is painted. Pictures that would not be smaller so, BMPs and 256-colour ones are decoded.
    Compressed,
};

class SDib {
public:
    // The display decides how JPEG pictures are decoded.
    explicit SDib(const PictureDisplay& display, PictureStorage storage = PictureStorage::Decoded);
    virtual ~SDib();
    SDib(const SDib&) = delete;
    SDib& operator=(const SDib&) = delete;

    // TRUE when the picture was loaded. On FALSE the user has seen why (unless the file was
    // shorter than two bytes) and no picture is held. A second load replaces the first picture.
    BOOL Load(const std::string& path);
    // The whole picture at its own size, top-left corner at `offset` (0, 0 when null).
    void Paint(CDC* dc, const POINT* offset = nullptr);
    // Selects the palette into a client context of `wnd` and realizes it: entries mapped, 0
    // without a palette.
    UINT RealizePalette(CWnd* wnd, BOOL forceBackground);

    // Steps of Load.
    int GetFileType(const std::string& path);  // 0 BMP, 1 anything else, -1 unreadable
    BOOL LoadBmp(const std::string& path);
    BOOL LoadJpeg(const std::string& path);
    // Refuses a picture with a negative width or height, then builds the palette.
    void InitDibData();

    // What is held (for the tile saver's tests and tools). A picture kept compressed has no DIB.
    const HDIB& Dib() const { return m_hDib; }
    const CPalette* Palette() const { return m_pPalette.get(); }
    bool IsLoaded() const { return m_hDib || !m_compressed.empty(); }
    bool IsCompressed() const { return !m_compressed.empty(); }
    // The bytes the picture keeps: its DIB's block, or its file's bytes.
    std::size_t HeldBytes() const { return m_hDib ? m_hDib.Size() : m_compressed.size(); }

    // Lines decoded at a time when a compressed picture is painted.
    static constexpr int kBandRows = 16;

private:
    void Unload();
    // GetFileType on a file that stays open (at its start) for the loader that follows.
    int DetectFileType(CFile& file, const std::string& path);
    BOOL LoadBmpFrom(CFile& file);
    BOOL LoadJpegFrom(std::FILE* file);
    BOOL LoadJpegCompressed(std::FILE* file);
    BOOL FinishLoad(TextId failure);
    void PaintCompressed(CDC* dc, int x, int y);

    PictureDisplay m_display;
    PictureStorage m_storage;
    std::vector<std::uint8_t> m_compressed;  // the JPEG file's bytes, when kept compressed
    int m_nWidth = 0, m_nHeight = 0;         // of the compressed picture
    std::string m_strPath;  // the file being loaded, named in its messages
    HDIB m_hDib;
    std::unique_ptr<CPalette> m_pPalette;
};

}  // namespace lumi
