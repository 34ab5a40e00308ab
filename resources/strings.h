// The system's own texts that users see, in one table: each with the number a Windows string
// table gives it, so that table can be made from this one. Texts are UTF-8.
#pragma once
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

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
    IDS_FILE_TOO_LARGE = 111,
    IDS_STORE_FAILED = 112,    // the selection dialog's choice could not be stored
    // The buttons of a message box where the toolkit does not give them (Windows does).
    IDS_BUTTON_OK = 113,
    IDS_BUTTON_CANCEL = 114,
    IDS_BUTTON_YES = 115,
    IDS_BUTTON_NO = 116,
    // A file-related message is one of the texts above, then the file's path on a line of its own.
    IDS_DATA_FOLDER_MISSING = 117,  // followed by the folder
    IDS_FILE_MISSING = 118,         // followed by the file
    // Why a store failed: the second line of IDS_STORE_FAILED, before the file's path.
    IDS_STORE_NOT_PERMITTED = 119,
    IDS_STORE_READ_ONLY = 120,
    IDS_STORE_NO_SPACE = 121,
    IDS_STORE_OTHER = 122,  // %1: the system's own words
    // Lines for a terminal (English, like the rest of the program's terminal output), written
    // after "lumidrea: ".
    IDS_UNKNOWN_SWITCH = 131,        // %1: the argument
    IDS_MODE_OUT_OF_RANGE = 132,     // %1: the value's name, %2: the value, %3: the settings file
    IDS_NO_HOST_WINDOW = 133,        // %1: the argument after /p, or nothing
    IDS_NO_DISPLAY = 134,
    IDS_NO_DESKTOP = 135,
    IDS_DATA_FROM_APPDIR = 136,      // %1: the data folder
    IDS_DATA_BUNDLED = 137,          // %1: the demo data's folder
    IDS_DATA_NONE = 138,
    // Why a saver cannot run; a hack says it in its window and waits to be stopped.
    IDS_HACK_DISPLAY = 141,          // the display cannot be set up for an animated saver
    IDS_HACK_TOO_SMALL = 142,        // %1 x %2: the window; the wandering saver has no cell in it
    IDS_HACK_DATA_FOLDER = 143,      // %1: the missing data folder
    IDS_HACK_NO_WINDOW = 144,        // the saver's window could not be opened
    IDS_HACK_PICTURE = 145,          // a picture could not be decoded (the message is on stderr)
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
// The text of an id with %1, %2, ... replaced by the arguments in order (%% is a percent sign).
std::string FormatText(TextId id, std::initializer_list<std::string_view> args);
std::string FormatText(std::string_view text, std::initializer_list<std::string_view> args);
// The program's usage on a terminal (no string resource: Windows has no terminal to show it).
// %1: the settings file, %2: where the data is looked for.
const char* UsageText();
// A file-related message: the text, then the file on a line of its own.
std::string TextWithFile(TextId id, const std::string& path);

}  // namespace lumi
