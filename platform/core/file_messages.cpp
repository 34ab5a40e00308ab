/*
 * Shows messages about a file at most once per run: each caption and text go through the backend's
 * ToldMessages before a box opens. Also tells a missing file from an unreadable one by looking the
 * file up in any letter case.
 */
#include "platform/core/file_messages.h"

#include <filesystem>
#include <system_error>

#include "platform/core/app.h"
#include "platform/core/backend.h"
#include "platform/core/file.h"

namespace lumi {

void ShowFileMessage(TextId id, const std::string& path, UINT type) {
    const std::string text = TextWithFile(id, path);
    CWinApp* app = AfxGetApp();
    // The caption is part of the once-per-run key, so the same text under another caption is shown
    // again.
    const std::string caption = app ? app->m_strAppName : std::string(LoadText(IDS_APP_TITLE));
    if (ThePlatform().Told().First(caption, text)) AfxMessageBox(text, type);
}

void ShowFileMessageBox(const std::string& text, const std::string& path, const std::string& caption, UINT type,
                        HWND owner) {
    const std::string whole = text + "\n" + path;
    if (ThePlatform().Told().First(caption, whole)) MessageBox(owner, whole, caption, type);
}

bool FileIsMissing(const std::string& path) {
    std::error_code ec;
    return !std::filesystem::exists(NativePath(ResolveDataPath(path)), ec);
}

}  // namespace lumi
