// Messages about one file: the text, then the file's path on a line of its own. Each is shown
// once per run however often the file is tried: a saver that tries a scene again every few
// milliseconds would otherwise bring the same box back at once.
#pragma once
#include <set>
#include <string>

#include "platform/core/types.h"
#include "resources/strings.h"

namespace lumi {

// What a run has told the user so far (one per backend, so one per run).
class ToldMessages {
public:
    // True the first time a caption and text come, false after.
    bool First(const std::string& caption, const std::string& text) {
        return m_told.insert(caption + '\n' + text).second;
    }

private:
    std::set<std::string> m_told;
};

// The framework's message box (the application title as caption).
void ShowFileMessage(TextId id, const std::string& path, UINT type = MB_OK | MB_ICONEXCLAMATION);
// A message box with a caption of its own (empty: none), no owner unless one is given.
void ShowFileMessageBox(const std::string& text, const std::string& path, const std::string& caption, UINT type,
                        HWND owner = kNoWindow);

// Whether a file that could not be opened is missing (no such file in any letter case), as
// opposed to there and unreadable.
bool FileIsMissing(const std::string& path);

}  // namespace lumi
