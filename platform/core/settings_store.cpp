#include "platform/core/settings_store.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/core/file.h"
#include "platform/core/ini_file.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace lumi {
namespace {
constexpr const char* kSection = "Settings";
}

std::optional<std::int32_t> ParseSettingInt(const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    if (b == e) return std::nullopt;
    std::size_t i = b;
    if (text[i] == '+' || text[i] == '-') ++i;
    if (i == e) return std::nullopt;
    for (std::size_t k = i; k < e; ++k)
        if (text[k] < '0' || text[k] > '9') return std::nullopt;
    errno = 0;
    const long long v = std::strtoll(text.substr(b, e - b).c_str(), nullptr, 10);
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(v);
}

IniSettingsStore::IniSettingsStore(std::string path) : m_path(std::move(path)) {}

std::string IniSettingsStore::DefaultPath() {
    if (const char* p = std::getenv("LUMIDREA_SETTINGS"); p && *p) return p;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::string(x) + "/lumidrea/settings.ini";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.config/lumidrea/settings.ini";
    return "lumidrea-settings.ini";
}

std::optional<std::int32_t> IniSettingsStore::ReadInt(const std::string& name) {
    const auto text = IniFile::Load(m_path).Get(kSection, name);
    return text ? ParseSettingInt(*text) : std::nullopt;
}

std::optional<std::string> IniSettingsStore::ReadString(const std::string& name) {
    return IniFile::Load(m_path).Get(kSection, name);
}

bool IniSettingsStore::WriteInt(const std::string& name, std::int32_t value) {
    namespace fs = std::filesystem;
    // A file too long to read is left as it is rather than replaced by the one value.
    std::error_code sizeError;
    const std::uintmax_t size = fs::file_size(m_path, sizeError);
    if (!sizeError && TextFileTooLong(m_path, size)) return false;
    IniFile ini = IniFile::Load(m_path);
    ini.Set(kSection, name, std::to_string(value));
    const std::string text = ini.Text();
    std::error_code ec;
    const fs::path target(m_path);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    const std::string temp = m_path + ".tmp";
#ifndef _WIN32
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    if (std::rename(temp.c_str(), m_path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
#else
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out.write(text.data(), static_cast<std::streamsize>(text.size())) || !out.flush()) {
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, target, ec);
    if (ec) fs::remove(temp, ec);
    return !ec;
#endif
}

std::optional<std::int32_t> MemorySettingsStore::ReadInt(const std::string& name) {
    auto it = m_values.find(name);
    return it == m_values.end() ? std::nullopt : ParseSettingInt(it->second);
}

std::optional<std::string> MemorySettingsStore::ReadString(const std::string& name) {
    auto it = m_values.find(name);
    return it == m_values.end() ? std::nullopt : std::optional<std::string>(it->second);
}

bool MemorySettingsStore::WriteInt(const std::string& name, std::int32_t value) {
    if (!writable) return false;
    m_values[name] = std::to_string(value);
    return true;
}

}  // namespace lumi
