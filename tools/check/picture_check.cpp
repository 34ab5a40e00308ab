/*
 * Checks the tile saver's pictures: each file must open, decode whole and have its expected size.
 * ReadPicture looks at the first two bytes. "BM" sends the file to the SDib loader; anything else
 * goes through libjpeg, with an error manager that records the message and jumps back instead of
 * ending the process. The decoder's warnings are collected into PictureInfo and reported one by
 * one. CheckTilePictures names sixteen small pictures and one large one and passes each to
 * CheckPicture with its size.
 */
#include "tools/check/picture_check.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "pictures/dib.h"
#include "pictures/sdib.h"
#include "platform/core/file.h"
// Last: the JPEG library defines TRUE and FALSE as macros.
#include <jpeglib.h>

namespace lumi::check {
namespace {

// The result of one read: read stays false when the file cannot be opened or decoded, and error is
// empty when the file could not be opened.
struct PictureInfo {
    bool read = false;
    int width = 0, height = 0;
    std::string error;                  // why it could not be read
    std::vector<std::string> warnings;  // the decoder's warnings
};

// pub must stay the first member, because libjpeg keeps only a pointer to it and Fatal and Note
// cast that pointer back to the whole struct.
struct CollectingErrors {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    PictureInfo* info;
};

// Takes the place of libjpeg's error_exit, which would end the process: the message is kept and
// control returns to the setjmp in DecodeJpeg.
void Fatal(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<CollectingErrors*>(cinfo->err);
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    errors->info->error = text;
    std::longjmp(errors->jump, 1);
}

// Negative levels are warnings; they are recorded and counted in num_warnings. Levels 0 and above
// are trace messages and are dropped.
void Note(j_common_ptr cinfo, int level) {
    if (level >= 0) return;  // trace messages
    auto* errors = reinterpret_cast<CollectingErrors*>(cinfo->err);
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    errors->info->warnings.push_back(text);
    ++cinfo->err->num_warnings;
}

// The whole picture through the JPEG library, as the tile saver's reader runs it, but with its
// fatal errors caught instead of ending the process.
void DecodeJpeg(std::FILE* file, PictureInfo& info) {
    jpeg_decompress_struct cinfo;
    CollectingErrors errors;
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = Fatal;
    errors.pub.emit_message = Note;
    errors.info = &info;
    // Reached a second time through the longjmp in Fatal: the decompressor is freed and info.read
    // stays false, with info.error already set.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    // TRUE demands an image, so a stream holding only tables fails through Fatal.
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    info.width = static_cast<int>(cinfo.output_width);
    info.height = static_cast<int>(cinfo.output_height);
    // One row of width times components samples is reused, and every scanline is read, so errors
    // deep in the data come out as well.
    std::vector<JSAMPLE> row(static_cast<std::size_t>(cinfo.output_width) * static_cast<std::size_t>(cinfo.output_components));
    JSAMPROW rows[1] = {row.data()};
    while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, rows, 1);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    info.read = true;
}

PictureInfo ReadPicture(const std::string& path) {
    PictureInfo info;
    CFile file;
    // A file that cannot be opened returns read as false with no error text.
    if (!file.Open(path)) return info;
    char magic[2] = {};
    if (file.Read(magic, 2) == 2 && magic[0] == 'B' && magic[1] == 'M') {
        file.Close();
        SDib dib(PictureDisplay{});
        if (dib.Load(path)) {
            info.read = true;
            info.width = DibGetWidth(dib.Dib().Data());
            info.height = DibGetHeight(dib.Dib().Data());
        } else {
            info.error = "not a BMP picture the tile saver can read";
        }
        return info;
    }
    // Rewinds past the two bytes already read, so libjpeg reads the same stream from its start.
    file.Seek(0);
    DecodeJpeg(file.Stream(), info);
    return info;
}

void CheckPicture(const std::string& dataDir, const std::string& name, int width, int height, Findings& out) {
    CFile probe;
    // Opened first only to tell a missing file from an unreadable one, since the two get different
    // messages.
    if (!probe.Open(dataDir + name)) {
        out.Error(name, 0, "missing: the tile saver shows it (without it, the saver shows a message when it starts)");
        return;
    }
    probe.Close();
    const PictureInfo info = ReadPicture(dataDir + name);
    if (!info.read) {
        out.Error(name, 0, "the picture cannot be read: " + info.error);
        return;
    }
    for (const std::string& w : info.warnings) out.Warn(name, 0, "JPEG warning: " + w);
    if (info.width != width || info.height != height)
        out.Error(name, 0, "the picture is " + std::to_string(info.width) + " x " + std::to_string(info.height) +
                               "; the tile saver lays it as " + std::to_string(width) + " x " + std::to_string(height) +
                               " (make the pictures with lumidrea-tiles)");
}

}  // namespace

void CheckTilePictures(const std::string& dataDir, Findings& out) {
    for (int i = 0; i < 16; ++i) {
        char name[32];
        // %.2d pads with zeros, giving REVIEW00.JPG to REVIEW15.JPG.
        std::snprintf(name, sizeof name, "REVIEW%.2d.JPG", i);
        CheckPicture(dataDir, name, 160, 120, out);
    }
    CheckPicture(dataDir, "REVIEW.JPG", 640, 480, out);
}

}  // namespace lumi::check
