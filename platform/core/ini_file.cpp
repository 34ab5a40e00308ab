#include "platform/core/ini_file.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "platform/core/file.h"

namespace lumi {
namespace {
std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}
}  // namespace

IniFile IniFile::Parse(const std::string& text) {
    IniFile ini;
    std::istringstream in(text);
    std::string raw;
    std::string section;
    while (std::getline(in, raw)) {
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        Line line;
        line.raw = raw;
        const std::string t = Trim(raw);
        if (!t.empty() && t.front() == '[') {
            const std::size_t close = t.find(']');
            section = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            line.isHeader = true;
        } else if (!t.empty() && t.front() != ';') {
            const std::size_t eq = t.find('=');
            if (eq != std::string::npos) {
                line.isKey = true;
                line.key = Trim(t.substr(0, eq));
                line.value = Trim(t.substr(eq + 1));
            }
        }
        line.section = section;
        ini.m_lines.push_back(std::move(line));
    }
    return ini;
}

IniFile IniFile::Load(const std::string& path) {
    std::ifstream in(ResolveDataPath(path), std::ios::binary);
    if (!in) return IniFile{};
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str());
}

std::optional<std::string> IniFile::Get(const std::string& section, const std::string& key) const {
    for (const Line& l : m_lines)
        if (l.isKey && SameName(l.section, section) && SameName(l.key, key)) return l.value;
    return std::nullopt;
}

void IniFile::Set(const std::string& section, const std::string& key, const std::string& value) {
    for (Line& l : m_lines) {
        if (l.isKey && SameName(l.section, section) && SameName(l.key, key)) {
            l.value = value;
            l.raw = l.key + "=" + value;
            return;
        }
    }
    // After the last line of the section, or a new section at the end.
    std::size_t insertAt = m_lines.size();
    bool found = false;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (SameName(m_lines[i].section, section) && (m_lines[i].isHeader || m_lines[i].isKey)) {
            insertAt = i + 1;
            found = true;
        }
    }
    if (!found) {
        Line header;
        header.raw = "[" + section + "]";
        header.section = section;
        header.isHeader = true;
        m_lines.push_back(header);
        insertAt = m_lines.size();
    }
    Line l;
    l.raw = key + "=" + value;
    l.section = section;
    l.key = key;
    l.value = value;
    l.isKey = true;
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(insertAt), l);
}

std::string IniFile::Text() const {
    std::string out;
    for (const Line& l : m_lines) out += l.raw + "\n";
    return out;
}

std::string GetPrivateProfileString(const std::string& section, const std::string& key, const std::string& fallback,
                                    const std::string& path, std::size_t size) {
    std::string value = IniFile::Load(path).Get(section, key).value_or(fallback);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    if (size == 0) return {};
    if (value.size() > size - 1) value.resize(size - 1);
    return value;
}

}  // namespace lumi
