/*
 * Maps SDL keyboard, mouse and window events to the (message, wParam, lParam) triples a Windows
 * window would get. TranslateInput chooses the messages per event type. It packs coordinates and
 * flags in the Windows layout, using VirtualKey for key codes. Events with no counterpart give an
 * empty vector, so callers can pass every event through.
 */
#include "platform/desktop/sdl_input.h"

namespace lumi {
namespace {
constexpr WPARAM kHtClient = 1;

LPARAM PointParam(int x, int y) {
    // Low word x, high word y, each cut to 16 bits; negative values keep their low bits, e.g.
    // x=-1, y=2 gives 0x0002FFFF.
    return static_cast<LPARAM>((static_cast<std::uint32_t>(y & 0xFFFF) << 16) | static_cast<std::uint32_t>(x & 0xFFFF));
}

// Alt (alone or held) and F10 are the keys Windows reports as system keys.
bool IsSystemKey(const SDL_Keysym& k) {
    // Any key pressed while Alt is held counts, so Alt+X is reported as SysKeyDown.
    return k.sym == SDLK_LALT || k.sym == SDLK_RALT || k.sym == SDLK_F10 || (k.mod & KMOD_ALT) != 0;
}
}  // namespace

WPARAM VirtualKey(SDL_Keycode key) {
    // SDL letter keycodes are the lowercase ASCII letters; the result is the capital, e.g. SDLK_q
    // gives 'Q'.
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<WPARAM>('A' + (key - SDLK_a));
    // SDL digit keycodes are the ASCII digits, which equal the Windows codes, so they pass through
    // unchanged.
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<WPARAM>(key);
    // F1 gives 0x70, F12 gives 0x7B.
    if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<WPARAM>(0x70 + (key - SDLK_F1));
    switch (key) {
        case SDLK_BACKSPACE: return 0x08;
        case SDLK_TAB: return 0x09;
        case SDLK_RETURN: case SDLK_KP_ENTER: return 0x0D;
        case SDLK_LSHIFT: case SDLK_RSHIFT: return 0x10;
        case SDLK_LCTRL: case SDLK_RCTRL: return 0x11;
        case SDLK_LALT: case SDLK_RALT: return 0x12;
        case SDLK_PAUSE: return 0x13;
        case SDLK_ESCAPE: return 0x1B;
        case SDLK_SPACE: return 0x20;
        case SDLK_PAGEUP: return 0x21;
        case SDLK_PAGEDOWN: return 0x22;
        case SDLK_END: return 0x23;
        case SDLK_HOME: return 0x24;
        case SDLK_LEFT: return 0x25;
        case SDLK_UP: return 0x26;
        case SDLK_RIGHT: return 0x27;
        case SDLK_DOWN: return 0x28;
        case SDLK_INSERT: return 0x2D;
        case SDLK_DELETE: return 0x2E;
        default: return 0xFF;  // a key with no code of its own still is a key press
    }
}

std::vector<InputMessage> TranslateInput(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
            return {{IsSystemKey(e.key.keysym) ? msg::SysKeyDown : msg::KeyDown, VirtualKey(e.key.keysym.sym),
                     e.key.repeat ? static_cast<LPARAM>(0x40000001) : 1}};
        case SDL_MOUSEBUTTONDOWN: {
            UINT m = 0;
            switch (e.button.button) {
                case SDL_BUTTON_LEFT: m = msg::LButtonDown; break;
                case SDL_BUTTON_RIGHT: m = msg::RButtonDown; break;
                case SDL_BUTTON_MIDDLE: m = msg::MButtonDown; break;
                default: return {};  // the side buttons are no button press to the saver
            }
            return {{m, 0, PointParam(e.button.x, e.button.y)}};
        }
        // SetCursor's lParam carries the triggering message in its high word and the hit-test code
        // for the client area in its low word.
        case SDL_MOUSEMOTION:
            // The cursor is set before the move is reported, as Windows does.
            return {{msg::SetCursor, 0, static_cast<LPARAM>((static_cast<std::uint32_t>(msg::MouseMove) << 16) | kHtClient)},
                    {msg::MouseMove, 0, PointParam(e.motion.x, e.motion.y)}};
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // Losing focus sends the three activation messages with wParam 0. Gaining
                    // focus sends them with wParam 1, ActivateApp first.
                    return {{msg::NcActivate, 0, 0}, {msg::Activate, 0, 0}, {msg::ActivateApp, 0, 0}};
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    return {{msg::ActivateApp, 1, 0}, {msg::NcActivate, 1, 0}, {msg::Activate, 1, 0}};
                // A close request arrives as SysCommand with kScClose, not as a message of its
                // own.
                case SDL_WINDOWEVENT_CLOSE: return {{msg::SysCommand, kScClose, 0}};
                default: return {};
            }
        default: return {};
    }
}

}  // namespace lumi
