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

void ShowError(TextId text, const std::string& path) {
    ShowFileMessageBox(LoadText(text), path, LoadText(IDS_ERROR_CAPTION), MB_OK);
}
void ShowInformation(TextId text, const std::string& path) {
    ShowFileMessageBox(LoadText(text), path, kNoCaption, MB_OK | MB_ICONINFORMATION);
}

constexpr UINT kOpenFlags = CFile::modeRead | CFile::shareDenyWrite;

}  // namespace

SDib::SDib(const PictureDisplay& display) : m_display(display) {}
SDib::~SDib() = default;

void SDib::Unload() {
    m_hDib.Free();
    m_pPalette.reset();
}

BOOL SDib::Load(const std::string& path) {
    Unload();
    m_strPath = path;
    // One opening serves the type check and the loader: a second one costs more than small
    // pictures take to decode.
    CFile file;
    switch (DetectFileType(file, path)) {
        case 0: return file.IsOpen() ? LoadBmpFrom(file) : LoadBmp(path);
        case 1: return LoadJpegFrom(file.Stream());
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
        if (file.Read(type, 2) < 2) return -1;
        file.Seek(0);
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
        m_hDib = reader.Read(file, m_strPath);
    }
    return FinishLoad(IDS_JPEG_NOT_LOADED);
}

BOOL SDib::FinishLoad(TextId failure) {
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
    if (!m_hDib || !dc) return;
    const int w = DibGetWidth(m_hDib.Data());
    const int h = DibGetHeight(m_hDib.Data());
    const RECT src{0, 0, w, h};
    const std::int64_t x = offset ? offset->x : 0;
    const std::int64_t y = offset ? offset->y : 0;
    if (x + w > INT32_MAX || y + h > INT32_MAX) return;
    const RECT dest{static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + w), static_cast<int>(y + h)};
    DibPaint(dc, &dest, m_hDib, &src, m_pPalette.get());
}

UINT SDib::RealizePalette(CWnd* wnd, BOOL forceBackground) {
    if (!m_pPalette || !wnd) return 0;
    CClientDC dc(wnd);
    dc.SelectPalette(m_pPalette.get(), forceBackground);
    return dc.RealizePalette();
}

}  // namespace lumi
