/*
 * Turns a hack's command line and the XSCREENSAVER_WINDOW value into HackOptions, and answers the
 * demo saver setting from a fixed mode. ParseWindowId checks the id text before strtoul sees it.
 * ParseHackOptions walks the arguments once. A window id from the command line wins over the
 * environment, and a --mode given outside a hack run is dropped at the end. Bad values become
 * warnings, never failures.
 */
#include "platform/desktop/hack_options.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace lumi {

std::optional<unsigned long> ParseWindowId(const std::string& text) {
    if (text.empty()) return std::nullopt;
    // A bare "0x" (size 2) is not taken as hex: it goes to decimal, where '0' passes the digit
    // check, strtoul stops at 'x', *end is not NUL and nothing is returned.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* begin = text.c_str() + (hex ? 2 : 0);
    const unsigned char first = static_cast<unsigned char>(*begin);
    // strtoul itself would skip leading blanks and accept a sign, so the first character is
    // checked here.
    if (!(hex ? std::isxdigit(first) : std::isdigit(first))) return std::nullopt;  // no sign, no blanks
    char* end = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(begin, &end, hex ? 16 : 10);
    // Refuses overflow (errno), trailing text, zero and anything needing more than 32 bits, e.g.
    // "0x100000000" (4294967296).
    if (errno || *end != '\0' || end == begin || v == 0 || v > 0xFFFFFFFFul) return std::nullopt;
    return v;
}

namespace {
std::optional<int> ParseMode(const std::string& text) {
    if (text.size() != 1 || text[0] < '0' || text[0] > '4') return std::nullopt;
    return text[0] - '0';
}
}  // namespace

HackOptions ParseHackOptions(const std::vector<std::string>& args, const char* xscreensaverWindow) {
    HackOptions o;
    std::optional<unsigned long> named;
    // Index 0 is the program name; unknown arguments are ignored.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--root" || a == "-root") {
            o.active = true;
        } else if (a == "--window-id" || a == "-window-id") {
            o.active = true;
            if (!hasValue) {
                o.warnings.push_back(a + " needs a window id");
                continue;
            }
            // The value is consumed even when invalid, so it is never read as an option. Each
            // --window-id replaces what an earlier one gave, even with nothing.
            named = ParseWindowId(args[++i]);
            if (!named) o.warnings.push_back("not a window id: " + args[i]);
        } else if (a == "--mode" || a == "-mode") {
            if (!hasValue) {
                o.warnings.push_back(a + " needs a saver number 0 to 4");
                continue;
            }
            o.mode = ParseMode(args[++i]);
            if (!o.mode) o.warnings.push_back("not a saver number 0 to 4: " + args[i] + "; using the stored choice");
        }
    }
    // The environment counts only when no valid id came from the command line. An invalid value
    // there still makes the run active, drawing into window 0.
    if (named) {
        o.window = *named;
    } else if (xscreensaverWindow) {
        o.active = true;
        if (auto env = ParseWindowId(xscreensaverWindow)) {
            o.window = *env;
        } else {
            o.warnings.push_back(std::string("XSCREENSAVER_WINDOW is not a window id: ") + xscreensaverWindow);
        }
    }
    if (!o.active) o.mode.reset();  // --mode belongs to the hack's command line only
    return o;
}

std::optional<std::int32_t> ModeOverrideSettings::ReadInt(const std::string& name) {
    if (name == "DemoSaverNum") return m_mode;
    return m_inner.ReadInt(name);
}

}  // namespace lumi
