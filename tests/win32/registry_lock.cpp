// A helper of the wine tests: makes the user's key of the program's settings refuse writes, as
// an administrator's policy or a damaged profile does, and undoes it.
//   registry_lock.exe deny      the key HKCU\SOFTWARE\KOBALTINE\QIRVA exists and its access list
//                               lets everyone read it, delete it and change the list, not write
//   registry_lock.exe volatile  HKCU\SOFTWARE\KOBALTINE is a key that lives only until the
//                               session ends, which may hold no lasting key (QIRVA must be gone)
//   registry_lock.exe allow     the key's access list lets everyone do everything again
// Exit 0 when done; what failed goes to stdout.
#include <windows.h>
#include <sddl.h>

#include <cstdio>
#include <string>

namespace {

constexpr const wchar_t* kKey = L"SOFTWARE\\KOBALTINE\\QIRVA";

int Fail(const char* what, LONG rc) {
    std::printf("%s failed: error %ld\n", what, rc);
    return 1;
}

int SetAccessList(const wchar_t* sddl) {
    HKEY key = nullptr;
    LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE, WRITE_DAC | READ_CONTROL,
                              nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS) return Fail("opening the key", rc);
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr)) {
        RegCloseKey(key);
        return Fail("reading the access list", static_cast<LONG>(GetLastError()));
    }
    rc = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, sd);
    LocalFree(sd);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? 0 : Fail("setting the access list", rc);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring what = argc > 1 ? argv[1] : L"";
    // Read (0x20019), delete (0x10000) and change the list (0x40000): no setting of values.
    if (what == L"deny") return SetAccessList(L"D:P(A;;0x70019;;;WD)");
    if (what == L"allow") return SetAccessList(L"D:P(A;;KA;;;WD)");
    if (what == L"volatile") {
        HKEY key = nullptr;
        const LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\KOBALTINE", 0, nullptr, REG_OPTION_VOLATILE,
                                        KEY_READ, nullptr, &key, nullptr);
        if (rc != ERROR_SUCCESS) return Fail("making the volatile key", rc);
        RegCloseKey(key);
        return 0;
    }
    std::printf("usage: registry_lock.exe deny|allow|volatile\n");
    return 2;
}
