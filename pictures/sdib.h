// A picture loaded from a BMP or JPEG file (told apart by the first two bytes), held as a packed
// DIB with a palette built from its colour table, painted unscaled into a device context.
#pragma once
#include <cstdio>
#include <memory>
#include <string>

#include "pictures/dib.h"
#include "pictures/jpeg_reader.h"
#include "platform/core/file.h"
#include "platform/core/gdi.h"
#include "platform/core/types.h"
#include "platform/core/wnd.h"
#include "resources/strings.h"

namespace lumi {

class SDib {
public:
    // The display decides how JPEG pictures are decoded.
    explicit SDib(const PictureDisplay& display);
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

    // What is held (for the tile saver's tests and tools).
    const HDIB& Dib() const { return m_hDib; }
    const CPalette* Palette() const { return m_pPalette.get(); }

private:
    void Unload();
    // GetFileType on a file that stays open (at its start) for the loader that follows.
    int DetectFileType(CFile& file, const std::string& path);
    BOOL LoadBmpFrom(CFile& file);
    BOOL LoadJpegFrom(std::FILE* file);
    BOOL FinishLoad(TextId failure);

    PictureDisplay m_display;
    std::string m_strPath;  // the file being loaded, named in its messages
    HDIB m_hDib;
    std::unique_ptr<CPalette> m_pPalette;
};

}  // namespace lumi
