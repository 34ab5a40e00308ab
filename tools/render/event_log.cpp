/*
 * Turns the run's recorded events into JSON Lines text. FormatEvent builds one object per event:
 * first the time, then the event name, then the fields of that kind. It quotes strings through
 * JsonString and names a message box's icon through IconName. WriteEvents writes the events in
 * vector order, one line each.
 */
#include "tools/render/event_log.h"

#include <cstdio>

namespace lumi::render {

const char* IconName(UINT type) {
    // Only the bits in 0xF0 are compared, so flags outside them do not change the result; any
    // value there other than the two named gives "none".
    switch (type & 0xF0) {
        case MB_ICONEXCLAMATION: return "exclamation";
        case MB_ICONINFORMATION: return "information";
        default: return "none";
    }
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += ch;
                }
        }
    }
    return out + "\"";
}

std::string FormatEvent(const LogEvent& e) {
    std::string line = "{\"t\":" + std::to_string(e.t) + ",\"event\":";
    switch (e.kind) {
        case LogEvent::Message:
            line += "\"message\",\"text\":" + JsonString(e.text) + ",\"caption\":" + JsonString(e.caption) +
                    ",\"icon\":\"" + IconName(e.type) + "\"";
            break;
        case LogEvent::Present:
            line += "\"present\",\"rect\":";
            // A Present with no rect (the whole surface) writes "rect":null; with one it writes
            // [left,top,right,bottom].
            if (e.rect)
                line += "[" + std::to_string(e.rect->left) + "," + std::to_string(e.rect->top) + "," +
                        std::to_string(e.rect->right) + "," + std::to_string(e.rect->bottom) + "]";
            else
                line += "null";
            break;
        case LogEvent::Read: line += "\"read\",\"file\":" + JsonString(e.text); break;
        case LogEvent::Exit: line += "\"exit\",\"code\":" + std::to_string(e.code); break;
    }
    return line + "}";
}

void WriteEvents(std::ostream& out, const std::vector<LogEvent>& events) {
    for (const LogEvent& e : events) out << FormatEvent(e) << '\n';
}

}  // namespace lumi::render
