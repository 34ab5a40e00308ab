// SDL input events as the window messages a Windows window would get for them, so the saver
// window's exit rules apply unchanged.
#pragma once
#include <SDL.h>

#include <vector>

#include "platform/core/types.h"

namespace lumi {

struct InputMessage {
    UINT message;
    WPARAM w;
    LPARAM l;
    friend bool operator==(const InputMessage&, const InputMessage&) = default;
};

// Messages for one event, in the order Windows sends them; none for events the windows ignore.
std::vector<InputMessage> TranslateInput(const SDL_Event& event);

// The Windows virtual-key code of a key (letters as capitals, digits, the usual named keys).
WPARAM VirtualKey(SDL_Keycode key);

}  // namespace lumi
