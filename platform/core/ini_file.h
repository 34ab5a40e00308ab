// INI text: [sections] and key=value lines. Section and key names match without regard to case,
// blanks around names and values are dropped, the first match wins, ';' starts a comment line.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumi {

class IniFile {
public:
    static IniFile Parse(std::string_view text);
    // Reads a file; a missing or unreadable file gives an empty IniFile, and so does one longer
    // than kMaxTextFileBytes, after telling the user (TextFileTooLong).
    static IniFile Load(const std::string& path);

    std::optional<std::string> Get(const std::string& section, const std::string& key) const;
    // Replaces the first match or adds the key (and the section) at the end.
    void Set(const std::string& section, const std::string& key, const std::string& value);
    // The lines as read, each ended by a line feed.
    const std::string& Text() const { return m_text; }

    // A section header or key line as parsed, with its line number (counting from 1).
    struct ParsedLine {
        int number = 0;
        bool isHeader = false;
        std::string section, key, value;
    };
    std::vector<ParsedLine> ParsedLines() const;

private:
    // Where things lie in m_text. Only section headers and key lines are noted: empty lines and
    // comments cost nothing beyond their own bytes.
    struct Span {
        std::uint32_t at = 0, size = 0;
    };
    struct Entry {
        Span line;     // the whole line, its line feed included
        Span section;  // the name of the section it belongs to (size 0 before any header)
        Span key;      // empty for a header
        Span value;
        bool isHeader = false;
    };
    std::string_view View(Span s) const { return std::string_view(m_text).substr(s.at, s.size); }

    std::string m_text;
    std::vector<Entry> m_entries;
};

// The value GetPrivateProfileString gives, from text already parsed.
std::string ProfileString(const IniFile& ini, const std::string& section, const std::string& key,
                          const std::string& fallback, std::size_t size = 260);

// The INI read that conf.lst is read with: the value (at most size - 1 bytes), or `fallback`
// when the file, section or key is missing. A value in matching quotes loses them.
std::string GetPrivateProfileString(const std::string& section, const std::string& key, const std::string& fallback,
                                    const std::string& path, std::size_t size = 260);

}  // namespace lumi
