/*
 * Parses the lines of the render tool's log into maps from key to value, using a small reader that
 * walks one string with a single cursor. ParseJsonObject accepts only a flat object whose values
 * are null, a string, a whole number or an array of whole numbers. It skips no whitespace and must
 * consume the whole line. ParseJsonLines applies it to each line and gives nothing at all as soon
 * as one line fails.
 */
#include "json_lines.h"

#include <sstream>

namespace lumi::tooltest {
namespace {

// Reader holds a reference to the line, so it must not outlive it. ParseJsonObject also reads and
// moves the cursor i directly between calls.
struct Reader {
    const std::string& s;
    std::size_t i = 0;
    bool Eat(char c) {
        if (i < s.size() && s[i] == c) return ++i, true;
        return false;
    }
    std::optional<std::string> Str() {
        if (!Eat('"')) return std::nullopt;
        std::string out;
        while (i < s.size() && s[i] != '"') {
            if (s[i] == '\\') {
                // A backslash as the last character fails the whole string.
                if (++i >= s.size()) return std::nullopt;
                const char e = s[i++];
                if (e == 'n') out += '\n';
                else if (e == 't') out += '\t';
                else if (e == 'r') out += '\r';
                else if (e == 'u') {
                    if (i + 4 > s.size()) return std::nullopt;
                    out += static_cast<char>(std::stoi(s.substr(i, 4), nullptr, 16));
                    i += 4;
                } else out += e;
            } else {
                out += s[i++];
            }
        }
        if (!Eat('"')) return std::nullopt;
        return out;
    }
    std::optional<std::int64_t> Num() {
        const std::size_t start = i;
        if (i < s.size() && s[i] == '-') ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        // No digits, or a lone minus, is refused. For "-12,", the cursor stops before the comma
        // and the result is -12.
        if (i == start || (i == start + 1 && s[start] == '-')) return std::nullopt;
        return std::stoll(s.substr(start, i - start));
    }
};

}  // namespace

std::optional<JsonObject> ParseJsonObject(const std::string& line) {
    Reader r{line};
    JsonObject obj;
    if (!r.Eat('{')) return std::nullopt;
    // "{}" gives an empty object only when nothing follows it on the line.
    if (r.Eat('}')) return r.i == line.size() ? std::optional(obj) : std::nullopt;
    do {
        const auto key = r.Str();
        if (!key || !r.Eat(':')) return std::nullopt;
        JsonValue v;
        // compare looks at up to four characters from the cursor. For null, v keeps its default
        // kind Null.
        if (line.compare(r.i, 4, "null") == 0) {
            r.i += 4;
        } else if (line[r.i] == '"') {
            const auto s = r.Str();
            if (!s) return std::nullopt;
            v.kind = JsonValue::String, v.text = *s;
        } else if (r.Eat('[')) {
            v.kind = JsonValue::Array;
            if (!r.Eat(']')) {
                do {
                    const auto n = r.Num();
                    if (!n) return std::nullopt;
                    v.items.push_back(*n);
                } while (r.Eat(','));
                if (!r.Eat(']')) return std::nullopt;
            }
        } else {
            const auto n = r.Num();
            if (!n) return std::nullopt;
            v.kind = JsonValue::Number, v.number = *n;
        }
        // A key that repeats keeps the value seen last.
        obj[*key] = v;
    } while (r.Eat(','));
    if (!r.Eat('}') || r.i != line.size()) return std::nullopt;
    return obj;
}

std::optional<std::vector<JsonObject>> ParseJsonLines(const std::string& text) {
    std::vector<JsonObject> out;
    std::istringstream in(text);
    std::string line;
    // getline splits on newlines, so a final newline adds no line and empty text gives an empty
    // list. An empty line in the middle fails, since it has no opening brace.
    while (std::getline(in, line)) {
        const auto obj = ParseJsonObject(line);
        if (!obj) return std::nullopt;
        out.push_back(*obj);
    }
    return out;
}

}  // namespace lumi::tooltest
