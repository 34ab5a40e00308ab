// Whether the system shows a realised palette's colours on an 8-bit screen, with nothing of the
// program involved: a top-most popup realises a palette of 64 colours as the foreground palette,
// paints an 8-bit picture of 64 bands of those colours (SetDIBitsToDevice; its colour table holds
// the colours, or with "indexes" the palette's indexes, DIB_PAL_COLORS) and reads each band back
// (GetPixel). It stays up for the time given so that the screen can be photographed
// (palette_check.sh does).
//   palette_check.exe [MILLISECONDS [indexes]]    exit 0 when every band reads back exactly, 1 when
//                                                 not, 2 when the screen has no palette
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

namespace {

constexpr int kBands = 64;
constexpr int kBandWidth = 10;

// Colours far apart from each other and from the system's static ones.
PALETTEENTRY BandColour(int i) {
    return PALETTEENTRY{static_cast<BYTE>(i * 4), static_cast<BYTE>(255 - i * 4), static_cast<BYTE>((i * 37) & 255), 0};
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const DWORD stay = argc > 1 ? static_cast<DWORD>(std::wcstoul(argv[1], nullptr, 10)) : 3000;
    const bool indexes = argc > 2 && std::wcscmp(argv[2], L"indexes") == 0;
    HWND window = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, kBands * kBandWidth,
                                  480, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    HDC dc = GetDC(window);
    if (!(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE)) {
        std::printf("the screen has no palette (%d bits per pixel)\n", GetDeviceCaps(dc, BITSPIXEL));
        return 2;
    }

    std::vector<BYTE> storage(sizeof(LOGPALETTE) + kBands * sizeof(PALETTEENTRY));
    auto* logical = reinterpret_cast<LOGPALETTE*>(storage.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = kBands;
    for (int i = 0; i < kBands; ++i) logical->palPalEntry[i] = BandColour(i);
    HPALETTE palette = CreatePalette(logical);
    SelectPalette(dc, palette, FALSE);
    const UINT realised = RealizePalette(dc);

    PALETTEENTRY system[256]{};
    GetSystemPaletteEntries(dc, 0, 256, system);
    int inSystem = 0;
    for (int i = 0; i < kBands; ++i) {
        const PALETTEENTRY c = BandColour(i);
        for (const PALETTEENTRY& s : system)
            if (s.peRed == c.peRed && s.peGreen == c.peGreen && s.peBlue == c.peBlue) {
                ++inSystem;
                break;
            }
    }

    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colours[kBands];
    } info{};
    info.h.biSize = sizeof info.h;
    info.h.biWidth = kBands * kBandWidth;
    info.h.biHeight = 480;
    info.h.biPlanes = 1;
    info.h.biBitCount = 8;
    info.h.biClrUsed = kBands;
    for (int i = 0; i < kBands; ++i) {
        const PALETTEENTRY c = BandColour(i);
        info.colours[i] = RGBQUAD{c.peBlue, c.peGreen, c.peRed, 0};
        if (indexes) {
            // The table's entries are 16-bit indexes into the selected palette.
            const WORD index = static_cast<WORD>(i);
            std::memcpy(reinterpret_cast<WORD*>(info.colours) + i, &index, sizeof index);
        }
    }
    std::vector<BYTE> rows(static_cast<std::size_t>(info.h.biWidth) * 480);
    for (std::size_t p = 0; p < rows.size(); ++p) rows[p] = static_cast<BYTE>((p % info.h.biWidth) / kBandWidth);
    SetDIBitsToDevice(dc, 0, 0, info.h.biWidth, 480, 0, 0, 0, 480, rows.data(), reinterpret_cast<BITMAPINFO*>(&info),
                      indexes ? DIB_PAL_COLORS : DIB_RGB_COLORS);
    GdiFlush();

    int exact = 0;
    for (int i = 0; i < kBands; ++i) {
        const COLORREF got = GetPixel(dc, i * kBandWidth + kBandWidth / 2, 240);
        const PALETTEENTRY want = BandColour(i);
        const bool same = GetRValue(got) == want.peRed && GetGValue(got) == want.peGreen && GetBValue(got) == want.peBlue;
        exact += same;
        if (!same && i < 4)
            std::printf("band %d reads back %d,%d,%d for %d,%d,%d\n", i, GetRValue(got), GetGValue(got),
                        GetBValue(got), want.peRed, want.peGreen, want.peBlue);
    }
    std::printf("%s: realised %u entries; the system palette holds %d of the %d colours; %d of %d bands read "
                "back exactly\n",
                indexes ? "DIB_PAL_COLORS" : "DIB_RGB_COLORS", realised, inSystem, kBands, exact, kBands);
    std::fflush(stdout);
    Sleep(stay);
    ReleaseDC(window, dc);
    DestroyWindow(window);
    DeleteObject(palette);
    return exact == kBands ? 0 : 1;
}
