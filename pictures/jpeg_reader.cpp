#include "pictures/jpeg_reader.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <exception>
#include <memory>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <jerror.h>

#include "platform/core/app.h"
#include "platform/core/fault_plan.h"
#include "platform/core/file.h"
#include "platform/core/file_messages.h"
#include "platform/core/wnd.h"
#include "resources/strings.h"

namespace lumi {

// The library's error manager with a way back: a fatal error (or a failure while showing a
// message) returns to RunDecoder through `jump`, so the library's C frames are left by longjmp
// and never by a C++ exception.
struct CJpegReader::ErrorManager {
    jpeg_error_mgr pub;  // first: the library sees only this part
    std::jmp_buf jump;
    HWND owner = kNoWindow;
    const std::string* path = nullptr;  // the file, on the messages' second line
    bool fatal = false;
    bool outOfMemory = false;  // the library could not have memory: a failed allocation, not a fatal error
    char message[JMSG_LENGTH_MAX] = {};
    std::exception_ptr pending;  // thrown while a message was shown; rethrown after clean-up
    // A test's plan for picture memory, asked before each of the library's allocations, and the
    // library's own allocators that it stands in front of.
    AllocationFaults* faults = nullptr;
    jpeg_memory_mgr memory{};
};

namespace {

constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kColorTableSize = 256 * 4;

void ShowLibraryMessage(HWND owner, const char* text, const std::string* path) {
    if (path && !path->empty())
        ShowFileMessageBox(text, *path, LoadText(IDS_DECODER_CAPTION), MB_OK, owner);
    else
        MessageBox(owner, text, LoadText(IDS_DECODER_CAPTION), MB_OK);
}

CJpegReader::ErrorManager& Errors(j_common_ptr cinfo) { return *reinterpret_cast<CJpegReader::ErrorManager*>(cinfo->err); }

void OnErrorExit(j_common_ptr cinfo) {
    CJpegReader::ErrorManager& errors = Errors(cinfo);
    // Memory that cannot be had fails this picture's decode only, as a failed block does.
    if (cinfo->err->msg_code == JERR_OUT_OF_MEMORY)
        errors.outOfMemory = true;
    else {
        (*cinfo->err->format_message)(cinfo, errors.message);
        errors.fatal = true;
    }
    std::longjmp(errors.jump, 1);
}

// The library's allocations with a test's plan in front: a refused one fails as the library's
// own out-of-memory failure does.
void AskPlan(j_common_ptr cinfo) {
    if (!Errors(cinfo).faults->Allow()) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
}
void* PlannedSmall(j_common_ptr cinfo, int pool, std::size_t bytes) {
    AskPlan(cinfo);
    return Errors(cinfo).memory.alloc_small(cinfo, pool, bytes);
}
void* PlannedLarge(j_common_ptr cinfo, int pool, std::size_t bytes) {
    AskPlan(cinfo);
    return Errors(cinfo).memory.alloc_large(cinfo, pool, bytes);
}
JSAMPARRAY PlannedSampleRows(j_common_ptr cinfo, int pool, JDIMENSION perRow, JDIMENSION rows) {
    AskPlan(cinfo);
    return Errors(cinfo).memory.alloc_sarray(cinfo, pool, perRow, rows);
}
JBLOCKARRAY PlannedBlockRows(j_common_ptr cinfo, int pool, JDIMENSION perRow, JDIMENSION rows) {
    AskPlan(cinfo);
    return Errors(cinfo).memory.alloc_barray(cinfo, pool, perRow, rows);
}
void PlannedWholePictureArrays(j_common_ptr cinfo) {
    AskPlan(cinfo);
    Errors(cinfo).memory.realize_virt_arrays(cinfo);
}

// Puts a test's plan for picture memory, if any, in front of the library's allocators.
void PlanLibraryMemory(jpeg_decompress_struct& cinfo, CJpegReader::ErrorManager& errors) {
    FaultPlan* plan = PlannedFaults();
    if (!plan) return;
    errors.faults = &plan->pictures;
    errors.memory = *cinfo.mem;
    cinfo.mem->alloc_small = PlannedSmall;
    cinfo.mem->alloc_large = PlannedLarge;
    cinfo.mem->alloc_sarray = PlannedSampleRows;
    cinfo.mem->alloc_barray = PlannedBlockRows;
    cinfo.mem->realize_virt_arrays = PlannedWholePictureArrays;
}

void OnOutputMessage(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<CJpegReader::ErrorManager*>(cinfo->err);
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    bool failed = false;
    try {
        ShowLibraryMessage(errors->owner, text, errors->path);
    } catch (...) {
        errors->pending = std::current_exception();
        failed = true;
    }
    if (failed) std::longjmp(errors->jump, 1);
}

// A quiet decode's warnings: seen by the user when the same bytes were first decoded.
void KeepMessage(j_common_ptr) {}

void PutU16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void PutU32(std::uint8_t* p, std::uint32_t v) {
    PutU16(p, v);
    PutU16(p + 2, v >> 16);
}

// Ink to light: stored values are ink amounts, or (Adobe) 255 minus them.
std::uint8_t InkToLight(int ink, int black, bool inverted) {
    return inverted ? static_cast<std::uint8_t>((ink * black + 127) / 255)
                    : static_cast<std::uint8_t>(((255 - ink) * (255 - black) + 127) / 255);
}

}  // namespace

CJpegReader::CJpegReader(const PictureDisplay& display)
    : m_hMessageOwner(display.messageOwner), m_bTrueColor(display.bitsPerPixel >= 16 ? TRUE : FALSE) {}

CJpegReader::~CJpegReader() = default;

HDIB CJpegReader::Read(const std::string& path) {
    m_strPath = path;
    return m_bTrueColor ? ReadTrueColor(path) : ReadPaletted(path);
}

HDIB CJpegReader::Read(std::FILE* file, const std::string& path) {
    m_strPath = path;
    return file ? Decode(Source{file}) : HDIB();
}

HDIB CJpegReader::Read(const std::uint8_t* data, std::size_t size, const std::string& path) {
    m_strPath = path;
    return Decode(Source{nullptr, data, size});
}

BOOL CJpegReader::ReadInBands(const std::uint8_t* data, std::size_t size, int bandRows, const BandSink& sink,
                              const std::string& path) {
    m_strPath = path;
    if (!m_bTrueColor) {
        const HDIB whole = Decode(Source{nullptr, data, size});
        if (!whole) return FALSE;
        sink(whole, 0, DibGetHeight(whole.Data()));
        return TRUE;
    }
    m_nBandRows = std::max(bandRows, 1);
    m_pSink = &sink;
    bool done = false;
    try {
        done = static_cast<bool>(Decode(Source{nullptr, data, size}));
    } catch (...) {
        m_nBandRows = 0;
        m_pSink = nullptr;
        throw;
    }
    m_nBandRows = 0;
    m_pSink = nullptr;
    return done ? TRUE : FALSE;
}

namespace {
// Opens a picture file for the library; "can't open" when it cannot.
std::FILE* OpenPicture(const std::string& path) {
    // The path as given first: resolving it costs file-system look-ups that a path which
    // opens as it stands does not need.
    std::FILE* file = OpenForReading(path);
    if (!file) file = OpenForReading(ResolveDataPath(path));
    if (!file) {
        ShowFileMessage(IDS_CANNOT_OPEN, path);
        return nullptr;
    }
    // The library reads in blocks of its own; a second buffer in between would only copy.
    std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
}  // namespace

HDIB CJpegReader::ReadTrueColor(const std::string& path) {
    std::unique_ptr<std::FILE, FileCloser> file(OpenPicture(path));
    return file ? Decode(Source{file.get()}) : HDIB();
}

HDIB CJpegReader::ReadPaletted(const std::string& path) {
    std::unique_ptr<std::FILE, FileCloser> file(OpenPicture(path));
    return file ? Decode(Source{file.get()}) : HDIB();
}

HDIB CJpegReader::Decode(const Source& source) {
    ErrorManager errors;
    errors.owner = m_hMessageOwner;
    errors.path = &m_strPath;
    jpeg_decompress_struct cinfo{};
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = OnErrorExit;
    errors.pub.output_message = m_bQuiet ? KeepMessage : OnOutputMessage;

    const bool done = RunDecoder(cinfo, errors, source);
    jpeg_destroy_decompress(&cinfo);
    if (!done) m_hDib.Free();
    if (errors.pending) std::rethrow_exception(errors.pending);
    if (errors.fatal && !m_bQuiet) {
        // The library cannot go on: its message, then the end of the process. Everything the
        // decode held is released already.
        ShowLibraryMessage(errors.owner, errors.message, errors.path);
        EndRun(0, LoadText(IDS_HACK_PICTURE));
    }
    m_pRow = nullptr;
    m_pColorEntry = nullptr;
    return std::move(m_hDib);
}

bool CJpegReader::RunDecoder(jpeg_decompress_struct& cinfo, ErrorManager& errors, const Source& source) {
    if (setjmp(errors.jump)) return false;
    jpeg_create_decompress(&cinfo);
    PlanLibraryMemory(cinfo, errors);
    cinfo.mem->max_memory_to_use = kLibraryMemoryLimit;
    if (source.file)
        jpeg_stdio_src(&cinfo, source.file);
    else
        jpeg_mem_src(&cinfo, source.data, static_cast<unsigned long>(source.size));
    jpeg_read_header(&cinfo, TRUE);

    const bool paletted = !m_bTrueColor;
    if (paletted) {
        // Colour pictures go to the two-pass quantizer; grey and CMYK ones to the one-pass one,
        // whose colour map CopyColorMap turns into colours.
        cinfo.quantize_colors = TRUE;
        cinfo.desired_number_of_colors = 256;
        m_lineKind = LineKind::InPlace;
    } else {
        switch (cinfo.jpeg_color_space) {
            case JCS_GRAYSCALE:
            case JCS_YCbCr:
            case JCS_RGB:
                // The library writes blue, green, red: the DIB's own order, straight into its rows.
                cinfo.out_color_space = JCS_EXT_BGR;
                m_lineKind = LineKind::InPlace;
                break;
            case JCS_CMYK:
            case JCS_YCCK:
                cinfo.out_color_space = JCS_CMYK;
                m_lineKind = cinfo.saw_Adobe_marker ? LineKind::InvertedCmyk : LineKind::Cmyk;
                break;
            default:
                m_lineKind = LineKind::FirstComponent;
                break;
        }
    }
    jpeg_calc_output_dimensions(&cinfo);
    const int bytesPerPixel = paletted ? 1 : 3;
    if (BlockBytes(static_cast<int>(cinfo.output_width) * bytesPerPixel, static_cast<int>(cinfo.output_height)) >
            kMaxBlockBytes ||
        DecodeBytes(cinfo) > kMaxDecodeBytes)
        return false;
    jpeg_start_decompress(&cinfo);

    m_nLineComponents = cinfo.output_components;
    const int rowBytes = static_cast<int>(cinfo.output_width) * bytesPerPixel;
    JSAMPARRAY line = nullptr;
    if (m_lineKind != LineKind::InPlace)
        line = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                          cinfo.output_width * static_cast<JDIMENSION>(cinfo.output_components), 1);
    // Whole, the picture is decoded into its own block; in bands, into a block of a band's
    // lines that is filled again for each band.
    const int height = static_cast<int>(cinfo.output_height);
    const int blockRows = m_nBandRows > 0 ? std::min(m_nBandRows, height) : height;
    if (!AllocDib(rowBytes, blockRows)) return false;
    std::uint8_t* const topRow = m_pRow;

    // Straight into the block: the library may fill several rows a call (as many as its
    // upsampling makes at once), so it gets the address of every row, top line first.
    JSAMPARRAY rows = nullptr;
    if (!line) {
        rows = static_cast<JSAMPARRAY>((*cinfo.mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, static_cast<std::size_t>(blockRows) * sizeof(JSAMPROW)));
        for (int i = 0; i < blockRows; ++i) rows[i] = topRow - static_cast<std::ptrdiff_t>(i) * m_nStride;
    }
    int top = 0;
    bool stalled = false;
    while (!stalled && cinfo.output_scanline < cinfo.output_height) {
        m_pRow = topRow;
        m_nRowsLeft = blockRows;
        int filled = 0;
        while (filled < blockRows && cinfo.output_scanline < cinfo.output_height) {
            const JDIMENSION got = line ? jpeg_read_scanlines(&cinfo, line, 1)
                                        : jpeg_read_scanlines(&cinfo, rows + filled, static_cast<JDIMENSION>(blockRows - filled));
            if (got == 0) {
                stalled = true;
                break;
            }
            for (JDIMENSION i = 0; i < got; ++i) PutRow(line ? line[0] : rows[filled + static_cast<int>(i)]);
            filled += static_cast<int>(got);
        }
        if (m_pSink && filled > 0 && !HandBand(errors, top, filled)) return false;
        top += filled;
    }
    if (paletted) CopyColorMap(cinfo);
    jpeg_finish_decompress(&cinfo);
    return true;
}

bool CJpegReader::HandBand(ErrorManager& errors, int top, int filled) {
    try {
        (*m_pSink)(m_hDib, top, filled);
        return true;
    } catch (...) {
        errors.pending = std::current_exception();
        return false;
    }
}

std::uint64_t CJpegReader::BlockBytes(int rowBytes, int height) const {
    const std::uint64_t stride = (static_cast<std::uint64_t>(rowBytes) + 3) & ~std::uint64_t{3};
    return kInfoHeaderSize + (m_bTrueColor ? 0 : kColorTableSize) + stride * static_cast<std::uint64_t>(height);
}

std::uint64_t CJpegReader::DecodeBytes(jpeg_decompress_struct& cinfo) const {
    const int bytesPerPixel = m_bTrueColor ? 3 : 1;
    std::uint64_t bytes =
        BlockBytes(static_cast<int>(cinfo.output_width) * bytesPerPixel, static_cast<int>(cinfo.output_height));
    auto roundUp = [](std::uint64_t v, int to) { return to > 0 ? (v + to - 1) / to * to : v; };
    if (jpeg_has_multiple_scans(&cinfo)) {
        // Every scan adds to the coefficients of the whole picture before a line can be output.
        for (int c = 0; c < cinfo.num_components; ++c) {
            const jpeg_component_info& comp = cinfo.comp_info[c];
            bytes += roundUp(comp.width_in_blocks, comp.h_samp_factor) *
                     roundUp(comp.height_in_blocks, comp.v_samp_factor) * sizeof(JBLOCK);
        }
    }
    if (cinfo.quantize_colors && cinfo.two_pass_quantize && cinfo.out_color_components == 3) {
        // The first pass gathers colours over the whole decoded picture, kept for the second.
        bytes += std::uint64_t{cinfo.output_width} * 3 * roundUp(cinfo.output_height, cinfo.max_v_samp_factor);
        bytes += 32 * 64 * 32 * 2;  // the colour histogram
    }
    return bytes;
}

BOOL CJpegReader::AllocDib(int rowBytes, int height) {
    m_hDib.Free();
    if (rowBytes <= 0 || height <= 0) return FALSE;
    const std::uint64_t bytes = BlockBytes(rowBytes, height);
    if (bytes > kMaxBlockBytes) return FALSE;
    m_nStride = (rowBytes + 3) & ~3;
    const std::size_t headerBytes = kInfoHeaderSize + (m_bTrueColor ? 0 : kColorTableSize);
    m_hDib = HDIB::Allocate(static_cast<std::size_t>(bytes));
    if (!m_hDib) return FALSE;

    std::uint8_t* block = m_hDib.Data();
    PutU32(block, kInfoHeaderSize);
    PutU32(block + 4, static_cast<std::uint32_t>(m_bTrueColor ? rowBytes / 3 : rowBytes));
    PutU32(block + 8, static_cast<std::uint32_t>(height));
    PutU16(block + 12, 1);
    PutU16(block + 14, m_bTrueColor ? 24 : 8);
    m_nRowBytes = rowBytes;
    m_nRowsLeft = height;
    // The top line of the picture goes to the last row in memory.
    m_pRow = block + headerBytes + static_cast<std::size_t>(height - 1) * static_cast<std::size_t>(m_nStride);
    m_pColorEntry = m_bTrueColor ? nullptr : block + kInfoHeaderSize;
    return TRUE;
}

void CJpegReader::PutRow(const std::uint8_t* line) {
    if (m_nRowsLeft <= 0) return;
    std::uint8_t* row = m_pRow;
    const int width = m_nRowBytes / 3;
    switch (m_lineKind) {
        case LineKind::InPlace: break;
        case LineKind::Cmyk:
        case LineKind::InvertedCmyk: {
            const bool inverted = m_lineKind == LineKind::InvertedCmyk;
            for (int x = 0; x < width; ++x, line += 4, row += 3) {
                row[0] = InkToLight(line[2], line[3], inverted);
                row[1] = InkToLight(line[1], line[3], inverted);
                row[2] = InkToLight(line[0], line[3], inverted);
            }
            break;
        }
        case LineKind::FirstComponent:
            for (int x = 0; x < width; ++x, line += m_nLineComponents, row += 3) row[0] = row[1] = row[2] = line[0];
            break;
    }
    if (--m_nRowsLeft > 0) m_pRow -= m_nStride;
}

void CJpegReader::CopyColorMap(const jpeg_decompress_struct& cinfo) {
    // Entries past the colours the library chose are never used and stay zero.
    const int count = std::min(cinfo.actual_number_of_colors, 256);
    const JSAMPARRAY map = cinfo.colormap;
    if (!map || !m_pColorEntry) return;
    const bool inverted = cinfo.saw_Adobe_marker;
    for (int i = 0; i < count; ++i) {
        std::uint8_t r, g, b;
        switch (cinfo.out_color_space) {
            case JCS_RGB:
                r = map[0][i];
                g = map[1][i];
                b = map[2][i];
                break;
            case JCS_CMYK:
                r = InkToLight(map[0][i], map[3][i], inverted);
                g = InkToLight(map[1][i], map[3][i], inverted);
                b = InkToLight(map[2][i], map[3][i], inverted);
                break;
            default:  // grey, or a layout of unknown meaning: its first row as grey
                r = g = b = map[0][i];
                break;
        }
        std::uint8_t* entry = m_pColorEntry + 4 * i;
        entry[0] = b;
        entry[1] = g;
        entry[2] = r;
        entry[3] = 0;
    }
}

}  // namespace lumi
