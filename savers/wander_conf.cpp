#include "savers/wander_conf.h"

#include <cctype>
#include <climits>
#include <cstdio>

namespace lumi {
namespace {
constexpr const char* kMissing = "ERR";
constexpr std::size_t kReadBuffer = 260;

// The number at the start of a text as atoi reads it: blanks, one sign, digits up to the first
// other character; no digits give 0. Values beyond int saturate instead of overflowing.
int LeadingNumber(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        v = v * 10 + (text[i++] - '0');
        if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    return static_cast<int>(v);
}
}  // namespace

int WanderSceneNumber(const IniFile& conf, const std::string& section, int key) {
    const std::string value = ProfileString(conf, section, std::to_string(key), kMissing, kReadBuffer);
    return value == kMissing ? 0 : LeadingNumber(value);
}

std::string WanderSceneFileName(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "%.2d.cfg", number);
    return name;
}

}  // namespace lumi
