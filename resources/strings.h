// The system's own texts that users see, in one table: each with the number a Windows string
// table gives it, so that table can be made from this one. Texts are UTF-8.
#pragma once
#include <span>

namespace lumi {

enum TextId : int {
    IDS_WRONG_FILE_TYPE = 101,
    IDS_READ_FAILED = 102,
    IDS_NO_MEMORY = 103,
    IDS_ERROR_CAPTION = 104,
    IDS_CANNOT_READ = 105,
    IDS_DIB_NOT_LOADED = 106,
    IDS_JPEG_NOT_LOADED = 107,
    IDS_DIB_TOO_LARGE = 108,
    IDS_CANNOT_OPEN = 109,
    IDS_DECODER_CAPTION = 110,
    IDS_FILE_TOO_LARGE = 111,  // followed by the file's path
    IDS_STORE_FAILED = 112,    // the selection dialog's choice could not be stored
    // The buttons of a message box where the toolkit does not give them (Windows does).
    IDS_BUTTON_OK = 113,
    IDS_BUTTON_CANCEL = 114,
    IDS_BUTTON_YES = 115,
    IDS_BUTTON_NO = 116,
    IDS_APP_TITLE = 57344,  // the caption of the framework's message boxes
};

struct StringResource {
    TextId id;
    const char* text;
};

// The whole table, in the order of the ids.
std::span<const StringResource> StringTable();
// The text of an id.
const char* LoadText(TextId id);

}  // namespace lumi
