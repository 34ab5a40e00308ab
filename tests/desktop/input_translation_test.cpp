/*
 * Checks TranslateInput, which turns one SDL event into an ordered list of window messages, and
 * VirtualKey, which maps SDL key codes to key codes. The helpers build zeroed SDL events of a
 * single kind. Messages keeps only each result's message id, so a table can compare whole
 * sequences. The second test checks the w and l parameters that go with them.
 */
#include <gtest/gtest.h>

#include "platform/desktop/sdl_input.h"

namespace lumi {
namespace {

// Zero-initialised so fields the test does not set cannot affect the translation; mod defaults to
// no modifier.
SDL_Event Key(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event Button(Uint8 button, int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event WindowEvent(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    return e;
}

// Keeps the order of the messages, so the table also checks their sequence.
std::vector<UINT> Messages(const SDL_Event& e) {
    std::vector<UINT> out;
    for (const InputMessage& m : TranslateInput(e)) out.push_back(m.message);
    return out;
}

TEST(DesktopInput, KeysButtonsMovesAndFocusBecomeTheWindowMessages) {
    struct Case {
        const char* name;
        SDL_Event event;
        std::vector<UINT> messages;
    };
    // Only the type is set; all other fields stay zero.
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    SDL_Event keyUp{};
    keyUp.type = SDL_KEYUP;
    // Both Alt keys, any key with Alt held, and F10 give SysKeyDown. A side button, an expose, the
    // wheel and a key release give nothing. Focus loss and focus gain give the same three messages
    // in different orders.
    const Case cases[] = {
        {"a letter", Key(SDLK_a), {msg::KeyDown}},
        {"Escape", Key(SDLK_ESCAPE), {msg::KeyDown}},
        {"Alt alone", Key(SDLK_LALT), {msg::SysKeyDown}},
        {"AltGr", Key(SDLK_RALT), {msg::SysKeyDown}},
        {"a key with Alt held", Key(SDLK_x, KMOD_LALT), {msg::SysKeyDown}},
        {"F10", Key(SDLK_F10), {msg::SysKeyDown}},
        {"left button", Button(SDL_BUTTON_LEFT, 1, 2), {msg::LButtonDown}},
        {"right button", Button(SDL_BUTTON_RIGHT, 1, 2), {msg::RButtonDown}},
        {"middle button", Button(SDL_BUTTON_MIDDLE, 1, 2), {msg::MButtonDown}},
        {"a side button", Button(SDL_BUTTON_X1, 1, 2), {}},
        {"pointer motion", motion, {msg::SetCursor, msg::MouseMove}},
        {"focus lost", WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), {msg::NcActivate, msg::Activate, msg::ActivateApp}},
        {"focus gained", WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), {msg::ActivateApp, msg::NcActivate, msg::Activate}},
        {"the close box", WindowEvent(SDL_WINDOWEVENT_CLOSE), {msg::SysCommand}},
        {"an expose", WindowEvent(SDL_WINDOWEVENT_EXPOSED), {}},
        {"the wheel", wheel, {}},
        {"a key release", keyUp, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Messages(c.event), c.messages) << c.name;
}

TEST(DesktopInput, ParametersCarryWhatTheRulesLookAt) {
    // Deactivation is wParam 0, activation not 0; the close box asks for SC_CLOSE.
    for (const InputMessage& m : TranslateInput(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST))) EXPECT_EQ(m.w, 0u);
    for (const InputMessage& m : TranslateInput(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED))) EXPECT_NE(m.w, 0u);
    EXPECT_EQ(TranslateInput(WindowEvent(SDL_WINDOWEVENT_CLOSE)).at(0).w, kScClose);
    // Client coordinates packed as Windows packs them: x low, y high.
    EXPECT_EQ(TranslateInput(Button(SDL_BUTTON_LEFT, 300, 200)).at(0).l, (200 << 16) | 300);
    // Letters map to their upper-case character, and digits map to their own character.
    EXPECT_EQ(VirtualKey(SDLK_q), static_cast<WPARAM>('Q'));
    EXPECT_EQ(VirtualKey(SDLK_7), static_cast<WPARAM>('7'));
    EXPECT_EQ(VirtualKey(SDLK_F1), 0x70u);
    EXPECT_EQ(VirtualKey(SDLK_RETURN), 0x0Du);
}

}  // namespace
}  // namespace lumi
