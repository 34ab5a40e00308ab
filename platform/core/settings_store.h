// Where the program keeps its settings: a registry key on Windows, an INI file elsewhere.
// Every call reads or writes the store afresh; nothing is cached.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace lumi {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // Absent, unreadable or malformed values give nothing.
    virtual std::optional<std::int32_t> ReadInt(const std::string& name) = 0;
    virtual std::optional<std::string> ReadString(const std::string& name) = 0;
    virtual bool WriteInt(const std::string& name, std::int32_t value) = 0;
};

// `[Settings]` in an INI file. Writes go to a temporary file that then replaces the old one,
// so a failed write never loses what was stored.
class IniSettingsStore : public SettingsStore {
public:
    explicit IniSettingsStore(std::string path);
    std::optional<std::int32_t> ReadInt(const std::string& name) override;
    std::optional<std::string> ReadString(const std::string& name) override;
    bool WriteInt(const std::string& name, std::int32_t value) override;
    const std::string& Path() const { return m_path; }

    // The file this user's settings live in: $LUMIDREA_SETTINGS, else
    // $XDG_CONFIG_HOME/lumidrea/settings.ini, else ~/.config/lumidrea/settings.ini.
    static std::string DefaultPath();

private:
    std::string m_path;
};

// Settings held in memory (tests, and runs that must not touch the user's file).
class MemorySettingsStore : public SettingsStore {
public:
    std::optional<std::int32_t> ReadInt(const std::string& name) override;
    std::optional<std::string> ReadString(const std::string& name) override;
    bool WriteInt(const std::string& name, std::int32_t value) override;
    void SetString(const std::string& name, const std::string& value) { m_values[name] = value; }
    void Remove(const std::string& name) { m_values.erase(name); }
    bool writable = true;

private:
    std::map<std::string, std::string> m_values;
};

// A whole decimal number with an optional sign and blanks around it; anything else is malformed.
std::optional<std::int32_t> ParseSettingInt(const std::string& text);

}  // namespace lumi
