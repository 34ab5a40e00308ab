// The run's events as JSON Lines: message boxes, screen updates, files read (when asked for) and
// the program's end, in the order they happened.
#pragma once
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/core/types.h"

namespace lumi::render {

struct LogEvent {
    enum Kind { Message, Present, Read, Exit };
    Kind kind = Present;
    std::int64_t t = 0;
    std::string text, caption;   // Message; Read: the file's name, without its folder
    UINT type = 0;               // Message: the box's flags
    std::optional<RECT> rect;    // Present: none for the whole surface
    int code = 0;                // Exit
};

// "none", "information" or "exclamation" for a message box's flags.
const char* IconName(UINT type);
// A JSON string literal (quotes included); UTF-8 passes through, control characters are escaped.
std::string JsonString(const std::string& text);
// One line, without its line end.
std::string FormatEvent(const LogEvent& event);
void WriteEvents(std::ostream& out, const std::vector<LogEvent>& events);

}  // namespace lumi::render
