// The settings in the registry, under SOFTWARE\KOBALTINE\QIRVA. The user's choice is written
// under HKEY_CURRENT_USER, where a standard user may write; reads look there first, then under
// HKEY_LOCAL_MACHINE (where an installation keeps its folder and may keep a choice), and open
// the keys for reading only.
#pragma once
#include "platform/core/settings_store.h"

namespace lumi::win32 {

class RegistrySettingsStore : public SettingsStore {
public:
    std::optional<std::int32_t> ReadInt(const std::string& name) override;
    std::optional<std::string> ReadString(const std::string& name) override;
    bool WriteInt(const std::string& name, std::int32_t value) override;
    StoreFailure LastWriteFailure() const override { return m_failure; }

private:
    StoreFailure m_failure;
};

}  // namespace lumi::win32
