// How xscreensaver starts a hack: --root/-root, -window-id/--window-id ID, or XSCREENSAVER_WINDOW
// in the environment. Such a run draws the chosen saver into that window and never ends by itself.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/core/settings_store.h"

namespace lumi {

struct HackOptions {
    bool active = false;
    unsigned long window = 0;  // 0: the root window (or xscreensaver's virtual root)
    std::optional<int> mode;   // --mode N: this saver instead of the stored one
    std::vector<std::string> warnings;
};

// `xscreensaverWindow` is the value of XSCREENSAVER_WINDOW, or null when unset.
HackOptions ParseHackOptions(const std::vector<std::string>& args, const char* xscreensaverWindow);

// A window id as hosts write it: hexadecimal with 0x, else decimal. Nothing for 0 or garbage.
std::optional<unsigned long> ParseWindowId(const std::string& text);

// The settings with "DemoSaverNum" answered by a fixed mode (it wins over "SaverNum" at start-up);
// everything else goes to the real store.
class ModeOverrideSettings : public SettingsStore {
public:
    ModeOverrideSettings(SettingsStore& inner, int mode) : m_inner(inner), m_mode(mode) {}
    std::optional<std::int32_t> ReadInt(const std::string& name) override;
    std::optional<std::string> ReadString(const std::string& name) override { return m_inner.ReadString(name); }
    bool WriteInt(const std::string& name, std::int32_t value) override { return m_inner.WriteInt(name, value); }

private:
    SettingsStore& m_inner;
    int m_mode;
};

}  // namespace lumi
