#include "app/windows/windows_arguments.h"

namespace lumi {

std::vector<std::string> NormaliseWindowsArguments(std::vector<std::string> args) {
    if (args.size() < 2) return args;
    std::string& first = args[1];
    const std::size_t letter = (!first.empty() && (first[0] == '/' || first[0] == '-')) ? 1 : 0;
    if (letter >= first.size()) return args;
    const char c = first[letter];
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != 'c' && lower != 'p' && lower != 's') return args;
    first[letter] = lower;
    if (first.size() > letter + 1 && first[letter + 1] == ':') {
        std::string number = first.substr(letter + 2);
        first.resize(letter + 1);
        args.insert(args.begin() + 2, number);
    }
    return args;
}

}  // namespace lumi
