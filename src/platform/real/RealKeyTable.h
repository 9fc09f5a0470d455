#pragma once
// SDL's keys in the window procedure's terms: the virtual key, the keyboard's own scan
// code and whether the key sits in the extended block.
#include <cstdint>

namespace platform {

struct KeyCode {
    uint32_t virtualKey = 0;  // EVirtualKey; 0 for a key the table does not know
    uint8_t scanCode = 0;
    bool extended = false;
};

// scancode is the physical key (SDL_Scancode), keycode what the layout makes of it
// (SDL_Keycode): letters and digits follow the layout, every other key its place.
KeyCode KeyCodeFromSdl(int32_t scancode, int32_t keycode);

}  // namespace platform
