// Reads the flat JSON objects of lumidrea-render's log: strings, whole numbers, null, and
// arrays of whole numbers. Anything else fails the read.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lumi::tooltest {

struct JsonValue {
    enum Kind { String, Number, Null, Array } kind = Null;
    std::string text;
    std::int64_t number = 0;
    std::vector<std::int64_t> items;
};
using JsonObject = std::map<std::string, JsonValue>;

std::optional<JsonObject> ParseJsonObject(const std::string& line);
// Every line of the text; none when a line is not such an object.
std::optional<std::vector<JsonObject>> ParseJsonLines(const std::string& text);

}  // namespace lumi::tooltest
