/*
 * Reads INI text into one normalised copy plus entries that point into it by offset: section
 * headers and key=value lines, each with the span of its whole line. Parse builds both, and Get
 * and ParsedLines only read them. Set edits a copy of the text and parses it again, so the spans
 * always match the text they index. Load and GetPrivateProfileString wrap this for files and give
 * an empty result when reading fails.
 */
#include "platform/core/ini_file.h"

#include <cctype>

#include "platform/core/file.h"
#include "platform/core/text.h"

namespace lumi {
namespace {
// The part of [at, at + size) of `text` without blanks around it (and a carriage return at the end).
void Trim(std::string_view text, std::uint32_t& at, std::uint32_t& size) {
    while (size > 0 && (text[at] == ' ' || text[at] == '\t')) {
        ++at;
        --size;
    }
    while (size > 0) {
        const char c = text[at + size - 1];
        if (c != ' ' && c != '\t' && c != '\r') break;
        --size;
    }
}
}  // namespace

IniFile IniFile::Parse(std::string_view text) {
    IniFile ini;
    // Lines keep their bytes; each ends in a line feed, a carriage return before it is dropped.
    ini.m_text.reserve(text.size() + 1);
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos) end = text.size();
        std::size_t stop = end;
        // Only one carriage return is dropped here: "a=b\r\r\n" keeps one, which Trim removes
        // later.
        if (stop > from && text[stop - 1] == '\r') --stop;
        ini.m_text.append(text.substr(from, stop - from));
        ini.m_text.push_back('\n');
        from = next;
    }

    const std::string_view all(ini.m_text);
    Span section;
    for (std::uint32_t at = 0; at < all.size();) {
        // This is always found, since every line of the copy, the last one included, ends in a
        // line feed.
        const std::uint32_t lineEnd = static_cast<std::uint32_t>(all.find('\n', at));
        const Span line{at, lineEnd + 1 - at};
        std::uint32_t t = at, size = lineEnd - at;
        Trim(all, t, size);
        at = lineEnd + 1;
        // Blank lines and lines starting with ';' after leading blanks get no entry, so Set leaves
        // them untouched.
        if (size == 0 || all[t] == ';') continue;
        if (all[t] == '[') {
            const std::string_view inside = all.substr(t + 1, size - 1);
            const std::size_t close = inside.find(']');
            // A header without ']' takes the rest of the line as its name, so "[ main" gives
            // "main" after trimming.
            section = Span{t + 1, static_cast<std::uint32_t>(close == std::string_view::npos ? inside.size() : close)};
            Trim(all, section.at, section.size);
            ini.m_entries.push_back(Entry{line, section, {}, {}, true});
            continue;
        }
        // Only the first '=' splits, so "path=a=b" gives key "path" and value "a=b". Lines without
        // '=' are dropped, and key lines before any header get an empty section.
        const std::size_t eq = all.substr(t, size).find('=');
        if (eq == std::string_view::npos) continue;
        Span key{t, static_cast<std::uint32_t>(eq)};
        Span value{static_cast<std::uint32_t>(t + eq + 1), static_cast<std::uint32_t>(size - eq - 1)};
        Trim(all, key.at, key.size);
        Trim(all, value.at, value.size);
        ini.m_entries.push_back(Entry{line, section, key, value, false});
    }
    return ini;
}

IniFile IniFile::Load(const std::string& path) {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary)) return IniFile{};
    const std::uint64_t length = file.GetLength();
    if (TextFileTooLong(path, length)) return IniFile{};
    std::string text(static_cast<std::size_t>(length), '\0');
    try {
        // Read can return fewer bytes than the length, so the string is cut to what arrived.
        text.resize(file.Read(text.data(), static_cast<UINT>(text.size())));
    } catch (const CFileException&) {
        return IniFile{};
    }
    return Parse(text);
}

std::optional<std::string> IniFile::Get(const std::string& section, const std::string& key) const {
    // When a key repeats, the first match wins; section and key are compared without case.
    for (const Entry& e : m_entries)
        if (!e.isHeader && EqualNoCase(View(e.section), section) && EqualNoCase(View(e.key), key))
            return std::string(View(e.value));
    return std::nullopt;
}

std::vector<IniFile::ParsedLine> IniFile::ParsedLines() const {
    std::vector<ParsedLine> out;
    int number = 1;
    std::uint32_t counted = 0;
    for (const Entry& e : m_entries) {
        // Entries are in text order, so counting line feeds once from the start gives each 1-based
        // line number in a single pass.
        for (; counted < e.line.at; ++counted)
            if (m_text[counted] == '\n') ++number;
        out.push_back({number, e.isHeader, std::string(View(e.section)), std::string(View(e.key)), std::string(View(e.value))});
    }
    return out;
}

void IniFile::Set(const std::string& section, const std::string& key, const std::string& value) {
    std::string text = m_text;
    const Entry* after = nullptr;  // the last header or key line of the section
    bool replaced = false;
    for (const Entry& e : m_entries) {
        if (!EqualNoCase(View(e.section), section)) continue;
        if (!e.isHeader && EqualNoCase(View(e.key), key)) {
            // The key keeps its stored spelling, but the spacing around '=' is lost: " Name = x"
            // becomes "Name=new".
            text.replace(e.line.at, e.line.size, std::string(View(e.key)) + "=" + value + "\n");
            replaced = true;
            break;
        }
        // Every occurrence of the section counts, so a repeated section gets the new key after its
        // last occurrence.
        after = &e;
    }
    if (!replaced) {
        // After the section's last line, or a new section at the end.
        if (after)
            text.insert(after->line.at + after->line.size, key + "=" + value + "\n");
        else
            text += "[" + section + "]\n" + key + "=" + value + "\n";
    }
    *this = Parse(text);
}

std::string ProfileString(const IniFile& ini, const std::string& section, const std::string& key,
                          const std::string& fallback, std::size_t size) {
    std::string value = ini.Get(section, key).value_or(fallback);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    if (size == 0) return {};
    // Leaves room for a terminator, as in a buffer of `size` bytes: size 5 turns "hello!" into
    // "hell".
    if (value.size() > size - 1) value.resize(size - 1);
    return value;
}

std::string GetPrivateProfileString(const std::string& section, const std::string& key, const std::string& fallback,
                                    const std::string& path, std::size_t size) {
    // The file is read again on each call, and an unreadable file leaves only the fallback.
    return ProfileString(IniFile::Load(path), section, key, fallback, size);
}

}  // namespace lumi
