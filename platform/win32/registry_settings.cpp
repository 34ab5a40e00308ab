/*
 * Reads integer and text settings from one registry key, looking under the current user first and
 * then the machine, and writes integers under the current user only. Each read opens the key for
 * query access and closes it before returning, so no handle lives between calls. A failed write
 * leaves a StoreFailure in m_failure, naming the written key and a reason mapped from the system's
 * error code. The next write clears it.
 */
#include "platform/win32/registry_settings.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "platform/win32/text_conversion.h"

namespace lumi::win32 {
namespace {
constexpr const wchar_t* kKey = L"SOFTWARE\\KOBALTINE\\QIRVA";

// Opens the key for reading under one root; null when it is not there or may not be read.
HKEY OpenForReading(HKEY root) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, kKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return nullptr;
    return key;
}

// A value of exactly four bytes, whatever its type; anything else counts as absent.
std::optional<std::int32_t> QueryFourBytes(HKEY root, const std::string& name) {
    // A missing or unreadable key gives no value here, so ReadInt goes on to the other root.
    HKEY key = OpenForReading(root);
    if (!key) return std::nullopt;
    BYTE bytes[4] = {};
    DWORD size = sizeof bytes;
    const LONG rc = RegQueryValueExW(key, Utf8ToUtf16(name).c_str(), nullptr, nullptr, bytes, &size);
    RegCloseKey(key);
    // A value longer than four bytes fails the query with ERROR_MORE_DATA, and a shorter one
    // leaves size below four; both count as absent, whatever the value's type.
    if (rc != ERROR_SUCCESS || size != sizeof bytes) return std::nullopt;
    std::int32_t value;
    // A REG_DWORD holding 0xFFFFFFFF reads back as -1.
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

std::optional<std::string> QueryText(HKEY root, const std::string& name) {
    HKEY key = OpenForReading(root);
    if (!key) return std::nullopt;
    const std::wstring wide = Utf8ToUtf16(name);
    DWORD type = 0, size = 0;
    std::optional<std::string> out;
    // This first query passes no buffer and only learns the type and byte size; types other than
    // the two string types give no value.
    if (RegQueryValueExW(key, wide.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        // One character more than the stored size, so text saved without its terminating null
        // still ends in one: a 12-byte value gets 7 characters.
        std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
        DWORD got = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        if (RegQueryValueExW(key, wide.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(text.data()), &got) ==
            ERROR_SUCCESS) {
            // Cuts at the first null, dropping the stored terminator and the spare character;
            // REG_EXPAND_SZ text comes back unexpanded.
            text.resize(std::wcslen(text.c_str()));
            out = Utf16ToUtf8(text);
        }
    }
    RegCloseKey(key);
    return out;
}
}  // namespace

std::optional<std::int32_t> RegistrySettingsStore::ReadInt(const std::string& name) {
    // A current-user value that is absent or of the wrong size falls through to the machine's
    // value.
    if (auto v = QueryFourBytes(HKEY_CURRENT_USER, name)) return v;
    return QueryFourBytes(HKEY_LOCAL_MACHINE, name);
}

std::optional<std::string> RegistrySettingsStore::ReadString(const std::string& name) {
    if (auto v = QueryText(HKEY_CURRENT_USER, name)) return v;
    return QueryText(HKEY_LOCAL_MACHINE, name);
}

namespace {
// Where the choice is written, as a user finds it in the registry editor.
constexpr const char* kWrittenKey = "HKEY_CURRENT_USER\\SOFTWARE\\KOBALTINE\\QIRVA";

StoreFailure FailureOf(LONG rc) {
    StoreFailure f;
    f.where = kWrittenKey;
    switch (rc) {
        case ERROR_ACCESS_DENIED: f.reason = StoreFailure::NotPermitted; break;
        case ERROR_DISK_FULL:
        case ERROR_NOT_ENOUGH_QUOTA: f.reason = StoreFailure::NoSpace; break;
        default: {
            f.reason = StoreFailure::Other;
            wchar_t* text = nullptr;
            // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its
            // address through the pointer passed, hence the cast of &text and the LocalFree below.
            const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                               FORMAT_MESSAGE_IGNORE_INSERTS,
                                           nullptr, static_cast<DWORD>(rc), 0, reinterpret_cast<wchar_t*>(&text), 0,
                                           nullptr);
            if (n && text) {
                // System messages end with a line break; it is trimmed below so the detail stays
                // on one line.
                std::wstring w(text, n);
                while (!w.empty() && (w.back() == L'\r' || w.back() == L'\n' || w.back() == L' ')) w.pop_back();
                f.detail = Utf16ToUtf8(w);
            } else {
                f.detail = "error " + std::to_string(rc);
            }
            if (text) LocalFree(text);
        }
    }
    return f;
}
}  // namespace

bool RegistrySettingsStore::WriteInt(const std::string& name, std::int32_t value) {
    m_failure = {};
    HKEY key = nullptr;
    // Creates the key if it is not there yet, asking only for set-value access.
    LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                              &key, nullptr);
    if (rc != ERROR_SUCCESS) {
        m_failure = FailureOf(rc);
        return false;
    }
    // The cast keeps all 32 bits, so a negative value survives the round trip through ReadInt.
    const DWORD data = static_cast<DWORD>(value);
    rc = RegSetValueExW(key, Utf8ToUtf16(name).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                        sizeof data);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) m_failure = FailureOf(rc);
    return rc == ERROR_SUCCESS;
}

}  // namespace lumi::win32
