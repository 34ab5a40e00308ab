// Decodes a JPEG file into a new packed DIB: 24 bits per pixel when the display shows 16 bits or
// more, else 8 bits with 256 colours chosen by the JPEG library's quantizer. Decoded lines go
// straight into the DIB's rows. A fatal error of the library shows its text and ends the process;
// memory that the library cannot have fails the picture as a block that cannot be had does.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "pictures/dib.h"
#include "platform/core/types.h"

struct jpeg_decompress_struct;

namespace lumi {

// What decoding needs to know of the display, handed down by whoever shows the pictures.
struct PictureDisplay {
    int bitsPerPixel = 32;         // 16 or more: 24-bit pictures; fewer: 256 colours
    HWND messageOwner = kNoWindow;  // the active window, which owns the library's messages
};

class CJpegReader {
public:
    explicit CJpegReader(const PictureDisplay& display);
    virtual ~CJpegReader();
    CJpegReader(const CJpegReader&) = delete;
    CJpegReader& operator=(const CJpegReader&) = delete;

    // A new packed DIB owned by the caller, or none.
    HDIB Read(const std::string& path);
    // The same from a stream opened by the caller, read from where it stands; not closed.
    // `path` names the file in the messages.
    HDIB Read(std::FILE* file, const std::string& path = {});
    // The same from a file's bytes held in memory.
    HDIB Read(const std::uint8_t* data, std::size_t size, const std::string& path = {});

    // Lines of a picture decoded a band at a time: `band` is a packed DIB whose top `filled`
    // lines hold the picture's lines from `top` on (the rows below them are left over).
    using BandSink = std::function<void(const HDIB& band, int top, int filled)>;
    // Decodes a file's bytes `bandRows` lines at a time into one band, handed to `sink` after
    // each fill, so that no more than a band of the picture is held at once. In 256 colours the
    // quantizer needs the whole picture: the sink gets it as one band. FALSE when there is no
    // picture (the same failures as Read).
    BOOL ReadInBands(const std::uint8_t* data, std::size_t size, int bandRows, const BandSink& sink,
                     const std::string& path = {});

    // Decodes without a word to the user: warnings are not shown, and a fatal error fails the
    // picture instead of ending the process. For bytes that were decoded once already, whose
    // messages the user has seen then.
    void SetQuiet(bool quiet) { m_bQuiet = quiet; }

    BOOL IsTrueColor() const { return m_bTrueColor; }
    // Pictures whose block would be larger than this (some 89 million pixels at 24 bits) are
    // refused as a failed allocation is, before the library decodes (or, for 256 colours,
    // buffers and scans) a single line of them.
    static constexpr std::size_t kMaxBlockBytes = std::size_t{256} << 20;
    // A decode may hold no more than this in all: the picture's block plus the library's
    // whole-picture buffers (the coefficients of a progressive or multi-scan file, the decoded
    // picture that the 256-colour quantizer reads twice). Larger pictures are refused before
    // decoding starts, as a failed allocation is.
    static constexpr std::uint64_t kMaxDecodeBytes = std::uint64_t{256} << 20;
    // The library's own limit, a backstop above the budget for its small buffers.
    static constexpr long kLibraryMemoryLimit = static_cast<long>((std::uint64_t{256} + 64) << 20);

private:
    // How a decoded line becomes a DIB row in 24-bit mode.
    enum class LineKind {
        InPlace,         // decoded straight into the row (blue, green, red; or colour indexes)
        Cmyk,            // four components: ink, converted to blue, green, red
        InvertedCmyk,    // the same with the inverted ink values that Adobe's writers store
        FirstComponent,  // an unknown layout: its first component shown as grey
    };

public:
    struct ErrorManager;  // the library's error manager with its way back (defined in the source)

private:
    // Where the library reads from: an open stream, or bytes in memory.
    struct Source {
        std::FILE* file = nullptr;
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;
    };

    HDIB ReadTrueColor(const std::string& path);
    HDIB ReadPaletted(const std::string& path);
    HDIB Decode(const Source& source);
    // The library's calls; false when the library gave up (through ErrorManager) or no block
    // could be had. Keeps no objects with destructors in its frame: the library jumps back into it.
    bool RunDecoder(jpeg_decompress_struct& cinfo, ErrorManager& errors, const Source& source);
    // Hands the band to the sink; false when the sink threw (kept in `errors` for after clean-up).
    bool HandBand(ErrorManager& errors, int top, int filled);
    BOOL AllocDib(int rowBytes, int height);
    // The block's size for a line byte count and a height, in the layout of this reader's road.
    std::uint64_t BlockBytes(int rowBytes, int height) const;
    // What decoding the picture whose header the library has read would hold at its peak.
    std::uint64_t DecodeBytes(jpeg_decompress_struct& cinfo) const;
    void PutRow(const std::uint8_t* line);
    void CopyColorMap(const jpeg_decompress_struct& cinfo);

    HWND m_hMessageOwner = kNoWindow;
    bool m_bQuiet = false;
    int m_nBandRows = 0;  // 0: the whole picture in one block
    const BandSink* m_pSink = nullptr;
    std::string m_strPath;  // the file being decoded, named in the library's messages
    BOOL m_bTrueColor = TRUE;
    LineKind m_lineKind = LineKind::InPlace;
    int m_nLineComponents = 3;
    int m_nRowsLeft = 0;
    HDIB m_hDib;
    int m_nStride = 0;
    int m_nRowBytes = 0;
    std::uint8_t* m_pRow = nullptr;
    std::uint8_t* m_pColorEntry = nullptr;
};

}  // namespace lumi
