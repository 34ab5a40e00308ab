// INI text: [sections] and key=value lines. Section and key names match without regard to case,
// blanks around names and values are dropped, the first match wins, ';' starts a comment line.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace lumi {

class IniFile {
public:
    static IniFile Parse(const std::string& text);
    // Reads a file; a missing or unreadable file gives an empty IniFile.
    static IniFile Load(const std::string& path);

    std::optional<std::string> Get(const std::string& section, const std::string& key) const;
    // Replaces the first match or adds the key (and the section) at the end.
    void Set(const std::string& section, const std::string& key, const std::string& value);
    std::string Text() const;

private:
    struct Line {
        std::string raw;      // as read, for lines kept unchanged
        std::string section;  // section the line belongs to
        std::string key;      // empty for non key lines
        std::string value;
        bool isKey = false;
        bool isHeader = false;
    };
    std::vector<Line> m_lines;
};

// The INI read that conf.lst is read with: the value (at most size - 1 bytes), or `fallback`
// when the file, section or key is missing. A value in matching quotes loses them.
std::string GetPrivateProfileString(const std::string& section, const std::string& key, const std::string& fallback,
                                    const std::string& path, std::size_t size = 260);

}  // namespace lumi
