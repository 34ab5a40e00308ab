// Where the program keeps its settings: a registry key on Windows, an INI file elsewhere.
// Every call reads or writes the store afresh; nothing is cached.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace lumi {

// Why a write did not reach the store, in words a user can act on.
struct StoreFailure {
    enum Reason { Unknown, NotPermitted, ReadOnly, NoSpace, TooLarge, Other };
    Reason reason = Unknown;
    std::string where;   // the file (or registry key) that could not be written
    std::string detail;  // Other: the system's own words
};

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // Absent, unreadable or malformed values give nothing.
    virtual std::optional<std::int32_t> ReadInt(const std::string& name) = 0;
    virtual std::optional<std::string> ReadString(const std::string& name) = 0;
    virtual bool WriteInt(const std::string& name, std::int32_t value) = 0;
    // Why the last write that failed did (Unknown when the store cannot tell).
    virtual StoreFailure LastWriteFailure() const { return {}; }
};

// The reason of a failed write from a system error number (errno).
StoreFailure::Reason StoreFailureReason(int error);

// `[Settings]` in an INI file. Writes go to a temporary file beside the file that then takes
// its place, so a failed write never loses what was stored. A file that is a symbolic link is
// written through the link (the link stays); the file keeps its permissions and, where the
// process may set it, its owner.
class IniSettingsStore : public SettingsStore {
public:
    explicit IniSettingsStore(std::string path);
    std::optional<std::int32_t> ReadInt(const std::string& name) override;
    std::optional<std::string> ReadString(const std::string& name) override;
    bool WriteInt(const std::string& name, std::int32_t value) override;
    StoreFailure LastWriteFailure() const override { return m_failure; }
    const std::string& Path() const { return m_path; }

    // The file this user's settings live in: $LUMIDREA_SETTINGS, else
    // $XDG_CONFIG_HOME/lumidrea/settings.ini, else ~/.config/lumidrea/settings.ini.
    static std::string DefaultPath();

private:
    bool Fail(StoreFailure::Reason reason, const std::string& where, const std::string& detail = {});

    std::string m_path;
    StoreFailure m_failure;
};

// Settings held in memory (tests, and runs that must not touch the user's file).
class MemorySettingsStore : public SettingsStore {
public:
    std::optional<std::int32_t> ReadInt(const std::string& name) override;
    std::optional<std::string> ReadString(const std::string& name) override;
    bool WriteInt(const std::string& name, std::int32_t value) override;
    void SetString(const std::string& name, const std::string& value) { m_values[name] = value; }
    void Remove(const std::string& name) { m_values.erase(name); }
    StoreFailure LastWriteFailure() const override { return failure; }
    bool writable = true;
    StoreFailure failure;  // what a write reports while `writable` is false

private:
    std::map<std::string, std::string> m_values;
};

// A whole decimal number with an optional sign and blanks around it; anything else is malformed.
std::optional<std::int32_t> ParseSettingInt(const std::string& text);

}  // namespace lumi
