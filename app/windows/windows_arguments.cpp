/*
 * Rewrites the host's command line into the form DecideStartup reads and takes the dialog owner
 * from it. NormaliseWindowsArguments must run first, since DialogOwnerOf expects the number as its
 * own argument.
 */
#include "app/windows/windows_arguments.h"

#include <charconv>

namespace lumi {

std::vector<std::string> NormaliseWindowsArguments(std::vector<std::string> args) {
    if (args.size() < 2) return args;
    std::string& first = args[1];
    // The switch letter's index: 1 after a '/' or '-', 0 for a bare "S".
    const std::size_t letter = (!first.empty() && (first[0] == '/' || first[0] == '-')) ? 1 : 0;
    // A lone "/" or an empty argument has no letter and passes through unchanged.
    if (letter >= first.size()) return args;
    const char c = first[letter];
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != 'c' && lower != 'p' && lower != 's') return args;
    first[letter] = lower;
    if (first.size() > letter + 1 && first[letter + 1] == ':') {
        std::string number = first.substr(letter + 2);
        first.resize(letter + 1);
        // "/P:1234" becomes "/p" followed by "1234", inserted before any later arguments.
        args.insert(args.begin() + 2, number);
    }
    return args;
}

std::uint32_t DialogOwnerOf(const std::vector<std::string>& normalised) {
    if (normalised.size() < 3) return 0;
    const std::string& sw = normalised[1];
    if (sw != "/c" && sw != "-c" && sw != "c") return 0;
    const std::string& number = normalised[2];
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // Window numbers are 32 bits wide, also in a 64-bit process.
    if (error != std::errc() || end != number.data() + number.size() || value > UINT32_MAX) return 0;
    return static_cast<std::uint32_t>(value);
}

}  // namespace lumi
