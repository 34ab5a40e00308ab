// Text crosses to Windows as UTF-16 whatever the system's code page, so the Japanese interface
// and a Japanese user name in a path come out right.
#pragma once
#include <string>

namespace lumi::win32 {

std::wstring Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::wstring& text);

}  // namespace lumi::win32
