/*
 * Compresses a packed RGB buffer into an in-memory JPEG with libjpeg and returns the bytes.
 * libjpeg's error_exit is pointed at FailJpeg, which formats the message and longjmps back to the
 * setjmp in EncodeJpeg. That branch destroys the compressor, frees the output buffer and throws
 * std::runtime_error, so library failures reach callers as C++ exceptions.
 */
#include "tools/demo_data/jpeg_encode.h"

#include <csetjmp>
#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace lumi::demo {
namespace {

// `pub` must be the first member: cinfo->err points at it, and FailJpeg casts that pointer back to
// the whole ErrorManager.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char text[JMSG_LENGTH_MAX];
};

// libjpeg requires error_exit not to return, so this one always leaves by longjmp.
void FailJpeg(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->text);
    std::longjmp(err->jump, 1);
}

}  // namespace

std::vector<std::uint8_t> EncodeJpeg(const std::vector<std::uint8_t>& rgb, int width, int height, int quality) {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = FailJpeg;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // setjmp returns 0 when first set and non-zero only when FailJpeg jumps back.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        throw std::runtime_error(std::string("JPEG encoding failed: ") + err.text);
    }
    jpeg_create_compress(&cinfo);
    // libjpeg allocates and grows `buffer` itself and fills in `size` when compression finishes.
    // The buffer must be released with free.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Must come after in_color_space is set, because the defaults depend on the input colour
    // space.
    jpeg_set_defaults(&cinfo);
    // TRUE limits the quantisation tables to baseline JPEG.
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Row r starts at byte r × width × 3. The const_cast is needed because JSAMPROW is a
        // non-const pointer.
        JSAMPROW row = const_cast<JSAMPROW>(&rgb[static_cast<std::size_t>(cinfo.next_scanline) * width * 3]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    // Copies the bytes out before the libjpeg-owned buffer is freed.
    std::vector<std::uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

}  // namespace lumi::demo
