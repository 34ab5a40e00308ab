// Small text helpers shared by the file layer and the INI reader.
#pragma once
#include <cctype>
#include <string_view>

namespace lumi {

// Equal apart from the case of ASCII letters (file names, INI sections and keys).
inline bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace lumi
