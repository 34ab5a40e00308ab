#include "resources/strings.h"

namespace lumi {
namespace {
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
    {IDS_FILE_TOO_LARGE, "ファイルが大きすぎます（1 MiB まで）: "},
    {IDS_STORE_FAILED, "設定を保存できませんでした。"},
    {IDS_BUTTON_OK, "OK"},
    {IDS_BUTTON_CANCEL, "キャンセル"},
    {IDS_BUTTON_YES, "はい(Y)"},
    {IDS_BUTTON_NO, "いいえ(N)"},
    {IDS_APP_TITLE, "LUMIDREA"},
};
}  // namespace

std::span<const StringResource> StringTable() { return kStrings; }

const char* LoadText(TextId id) {
    for (const StringResource& s : kStrings)
        if (s.id == id) return s.text;
    return "";
}

}  // namespace lumi
