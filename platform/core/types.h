// Basic types shared by the whole program: integers, rectangles, points, window messages.
#pragma once
#include <cstdint>

namespace lumi {

using BOOL = int;
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
using UINT = unsigned int;
using DWORD = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;

// A window handle: a number the backend hands out (on Windows, the real HWND's value).
using HWND = std::uintptr_t;
constexpr HWND kNoWindow = 0;

struct POINT {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const POINT&, const POINT&) = default;
};

struct SIZE {
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    friend bool operator==(const SIZE&, const SIZE&) = default;
};

// Right and bottom lie outside the rectangle.
struct RECT {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    std::int32_t Width() const { return right - left; }
    std::int32_t Height() const { return bottom - top; }
    friend bool operator==(const RECT&, const RECT&) = default;
};

// Window messages, named for what they mean; the Windows backend maps its own one to one.
namespace msg {
constexpr UINT Create = 0x0001;
constexpr UINT Destroy = 0x0002;
constexpr UINT Size = 0x0005;
constexpr UINT Activate = 0x0006;        // wParam 0: deactivated
constexpr UINT Paint = 0x000F;
constexpr UINT Close = 0x0010;
constexpr UINT Quit = 0x0012;
constexpr UINT EraseBackground = 0x0014;
constexpr UINT ActivateApp = 0x001C;     // wParam 0: the application lost activation
constexpr UINT SetCursor = 0x0020;
constexpr UINT NcDestroy = 0x0082;
constexpr UINT NcActivate = 0x0086;      // wParam 0: the frame is being deactivated
constexpr UINT KeyDown = 0x0100;
constexpr UINT SysKeyDown = 0x0104;
constexpr UINT SysCommand = 0x0112;
constexpr UINT Timer = 0x0113;           // wParam: timer id
constexpr UINT MouseMove = 0x0200;
constexpr UINT LButtonDown = 0x0201;
constexpr UINT RButtonDown = 0x0204;
constexpr UINT MButtonDown = 0x0207;
}  // namespace msg

// System command codes carried by msg::SysCommand.
constexpr WPARAM kScClose = 0xF060;
constexpr WPARAM kScScreenSave = 0xF140;

// Message box buttons, icons and answers.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

}  // namespace lumi
