/*
 * Holds the user-visible texts in a single constant table keyed by TextId, and looks texts up by
 * id. FormatText fills numbered placeholders in a text. The TextId overload looks up the text with
 * LoadText and then runs the same substitution on it. UsageText returns a raw text whose %1 and %2
 * the caller fills through the string_view overload. TextWithFile joins a looked-up text and a
 * path with a newline.
 */
#include "resources/strings.h"

namespace lumi {
namespace {
// Entries follow the ids in ascending order, so StringTable hands them out in id order. An id must
// appear only once, because LoadText returns the first match.
constexpr StringResource kStrings[] = {
    {IDS_WRONG_FILE_TYPE, "ファイルタイプが違います"},
    {IDS_READ_FAILED, "ファイルの読み込みに失敗しました"},
    {IDS_NO_MEMORY, "メモリが足りません"},
    {IDS_ERROR_CAPTION, "エラー"},
    {IDS_CANNOT_READ, "読めません"},
    {IDS_DIB_NOT_LOADED, "DIB を読み込めません。"},
    {IDS_JPEG_NOT_LOADED, "JPG を読み込めません。"},
    {IDS_DIB_TOO_LARGE, "DIB が大きすぎます。"},
    {IDS_CANNOT_OPEN, "can't open"},
    {IDS_DECODER_CAPTION, "ERR"},
    {IDS_FILE_TOO_LARGE, "ファイルが大きすぎます（1 MiB まで）"},
    {IDS_STORE_FAILED, "設定を保存できませんでした。"},
    {IDS_BUTTON_OK, "OK"},
    {IDS_BUTTON_CANCEL, "キャンセル"},
    {IDS_BUTTON_YES, "はい(Y)"},
    {IDS_BUTTON_NO, "いいえ(N)"},
    {IDS_DATA_FOLDER_MISSING, "データフォルダがありません"},
    {IDS_FILE_MISSING, "ファイルがありません"},
    {IDS_STORE_NOT_PERMITTED, "書き込みが許可されていません"},
    {IDS_STORE_READ_ONLY, "読み取り専用の場所です"},
    {IDS_STORE_NO_SPACE, "ディスクの空きが足りません"},
    {IDS_STORE_OTHER, "書き込みに失敗しました（%1）"},
    {IDS_UNKNOWN_SWITCH, "unknown switch '%1'; nothing to do (see lumidrea --help)"},
    {IDS_MODE_OUT_OF_RANGE, "%1=%2 in %3 is not a saver number 0 to 4; nothing to run"},
    {IDS_NO_HOST_WINDOW, "/p needs the id of a window to preview in, not '%1'"},
    {IDS_NO_DISPLAY, "no display (DISPLAY is not set); lumidrea-render shows a saver without one"},
    {IDS_NO_DESKTOP, "built without the desktop backend; lumidrea-render shows a saver without one"},
    {IDS_DATA_FROM_APPDIR, "%1 (dat below AppDir)"},
    {IDS_DATA_BUNDLED, "%1 (the demo data; AppDir is not set)"},
    {IDS_DATA_NONE, "none: AppDir is not set and no demo data was installed"},
    {IDS_HACK_DISPLAY, "this display cannot show the saver; it needs 16, 24 or 32 bits per pixel"},
    {IDS_HACK_TOO_SMALL, "a %1x%2 window has no room for the wandering saver's cells"},
    {IDS_HACK_DATA_FOLDER, "the data folder %1 does not exist"},
    {IDS_HACK_NO_WINDOW, "the saver's window cannot be opened here"},
    {IDS_HACK_PICTURE, "a picture of the tile saver cannot be read"},
    {IDS_APP_TITLE, "LUMIDREA"},
};
}  // namespace

// The span covers the static array itself, so it stays valid for the whole run.
std::span<const StringResource> StringTable() { return kStrings; }

const char* UsageText() {
    return "usage: lumidrea [/s | /c | /p WINDOW]\n"
           "       lumidrea --root | -window-id ID [--mode N]   (as an xscreensaver hack)\n"
           "       lumidrea --help | -h | --version\n"
           "A screen saver with five modes: 0 tile, 1 wandering, 2 revue, 3 rose, 4 finger.\n"
           "\n"
           "  /s                 the chosen saver, full-screen; a key, a button or a move of more\n"
           "                     than 3 pixels ends it\n"
           "  /c                 the selection dialog (also with no argument)\n"
           "  /p WINDOW          an empty preview inside the X11 window with that (decimal) id\n"
           "  The switch is lower case and may start with / or - (/c:1234 is /c).\n"
           "  --root             as a hack: draw into the root window or the daemon's virtual root\n"
           "  -window-id ID      as a hack: draw into that window (hex or decimal); also taken from\n"
           "                     XSCREENSAVER_WINDOW\n"
           "  --mode N           as a hack: play mode N instead of the chosen one\n"
           "  --help, -h         this text\n"
           "  --version          the version\n"
           "\n"
           "Settings: [Settings] in $LUMIDREA_SETTINGS, else $XDG_CONFIG_HOME/lumidrea/settings.ini,\n"
           "else ~/.config/lumidrea/settings.ini; here: %1\n"
           "  SaverNum=N         the chosen mode\n"
           "  DemoSaverNum=N     overrides SaverNum when 0 or more\n"
           "  AppDir=DIR         the installation folder; the data files lie in DIR/dat/\n"
           "  Scale=N            the savers' 640x480 stage shown N times bigger, each pixel an NxN\n"
           "                     block (1 to 8); absent or 0: automatic, the largest N that fits the\n"
           "                     screen (the finger saver by its band), and on a screen or window\n"
           "                     smaller than the stage the stage reduced to fit. The wandering\n"
           "                     saver always plays at 1.\n"
           "Data: %2\n"
           "\n"
           "It needs an X display; without one, lumidrea-render shows a saver on a simulated screen.\n";
}

// Linear search over the table. An id that is not in it yields an empty text instead of a null
// pointer.
const char* LoadText(TextId id) {
    for (const StringResource& s : kStrings)
        if (s.id == id) return s.text;
    return "";
}

std::string FormatText(TextId id, std::initializer_list<std::string_view> args) { return FormatText(LoadText(id), args); }

// Copies the text one character at a time and expands only a single digit after each '%'. For
// example, "%1=%2 in %3" with {"SaverNum", "7", "a.ini"} gives "SaverNum=7 in a.ini".
std::string FormatText(std::string_view text, std::initializer_list<std::string_view> args) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A '%' as the last character has nothing after it, so it is copied as is.
        if (c != '%' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const char next = text[i + 1];
        if (next == '%') {
            out += '%';
            ++i;
        } else if (next >= '1' && next <= '9') {
            // Only one digit is read, so "%10" is argument 1 followed by a '0'.
            const std::size_t n = static_cast<std::size_t>(next - '1');
            // A placeholder with no matching argument is dropped from the output, while its two
            // characters are still skipped.
            if (n < args.size()) out += *(args.begin() + n);
            ++i;
        } else {
            // A '%' before any other character stays, and the character is copied on the next
            // pass.
            out += c;
        }
    }
    return out;
}

// For example, IDS_FILE_MISSING with path p gives its text, then a newline, then p.
std::string TextWithFile(TextId id, const std::string& path) { return std::string(LoadText(id)) + "\n" + path; }

}  // namespace lumi
