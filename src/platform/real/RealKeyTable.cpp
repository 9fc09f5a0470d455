#include "platform/real/RealKeyTable.h"

#include <SDL2/SDL.h>

#include "platform/Window.h"

namespace platform {

namespace {

struct Entry {
    SDL_Scancode scancode;
    uint32_t virtualKey;
    uint8_t scanCode;
    bool extended;
};

// The keys of a 105-key keyboard that are not in a regular run (below), by their place,
// as a US layout names them.
constexpr Entry kKeys[] = {
    {SDL_SCANCODE_ESCAPE, VKEY_ESCAPE, 0x01, false},
    {SDL_SCANCODE_MINUS, VKEY_OEM_MINUS, 0x0C, false},
    {SDL_SCANCODE_EQUALS, VKEY_OEM_PLUS, 0x0D, false},
    {SDL_SCANCODE_BACKSPACE, VKEY_BACK, 0x0E, false},
    {SDL_SCANCODE_TAB, VKEY_TAB, 0x0F, false},
    {SDL_SCANCODE_LEFTBRACKET, VKEY_OEM_4, 0x1A, false},
    {SDL_SCANCODE_RIGHTBRACKET, VKEY_OEM_6, 0x1B, false},
    {SDL_SCANCODE_RETURN, VKEY_RETURN, 0x1C, false},
    {SDL_SCANCODE_LCTRL, VKEY_LCONTROL, 0x1D, false},
    {SDL_SCANCODE_SEMICOLON, VKEY_OEM_1, 0x27, false},
    {SDL_SCANCODE_APOSTROPHE, VKEY_OEM_7, 0x28, false},
    {SDL_SCANCODE_GRAVE, VKEY_OEM_3, 0x29, false},
    {SDL_SCANCODE_LSHIFT, VKEY_LSHIFT, 0x2A, false},
    {SDL_SCANCODE_BACKSLASH, VKEY_OEM_5, 0x2B, false},
    {SDL_SCANCODE_NONUSHASH, VKEY_OEM_5, 0x2B, false},
    {SDL_SCANCODE_COMMA, VKEY_OEM_COMMA, 0x33, false},
    {SDL_SCANCODE_PERIOD, VKEY_OEM_PERIOD, 0x34, false},
    {SDL_SCANCODE_SLASH, VKEY_OEM_2, 0x35, false},
    {SDL_SCANCODE_RSHIFT, VKEY_RSHIFT, 0x36, false},
    {SDL_SCANCODE_KP_MULTIPLY, VKEY_MULTIPLY, 0x37, false},
    {SDL_SCANCODE_LALT, VKEY_LMENU, 0x38, false},
    {SDL_SCANCODE_SPACE, VKEY_SPACE, 0x39, false},
    {SDL_SCANCODE_CAPSLOCK, VKEY_CAPITAL, 0x3A, false},
    {SDL_SCANCODE_NUMLOCKCLEAR, VKEY_NUMLOCK, 0x45, true},
    {SDL_SCANCODE_SCROLLLOCK, VKEY_SCROLL, 0x46, false},
    {SDL_SCANCODE_KP_MINUS, VKEY_SUBTRACT, 0x4A, false},
    {SDL_SCANCODE_KP_PLUS, VKEY_ADD, 0x4E, false},
    {SDL_SCANCODE_KP_PERIOD, VKEY_DECIMAL, 0x53, false},
    {SDL_SCANCODE_KP_COMMA, VKEY_SEPARATOR, 0x7E, false},
    {SDL_SCANCODE_NONUSBACKSLASH, VKEY_OEM_102, 0x56, false},
    {SDL_SCANCODE_F11, VKEY_F1 + 10, 0x57, false},
    {SDL_SCANCODE_F12, VKEY_F1 + 11, 0x58, false},
    {SDL_SCANCODE_INTERNATIONAL2, VKEY_KANA, 0x70, false},
    {SDL_SCANCODE_LANG2, VKEY_KANJI, 0x71, false},
    {SDL_SCANCODE_PAUSE, VKEY_PAUSE, 0x45, false},
    // The extended block: the same scan codes as keys of the main block or the keypad,
    // told apart by the extended bit.
    {SDL_SCANCODE_KP_ENTER, VKEY_RETURN, 0x1C, true},
    {SDL_SCANCODE_RCTRL, VKEY_RCONTROL, 0x1D, true},
    {SDL_SCANCODE_KP_DIVIDE, VKEY_DIVIDE, 0x35, true},
    {SDL_SCANCODE_PRINTSCREEN, VKEY_SNAPSHOT, 0x37, true},
    {SDL_SCANCODE_RALT, VKEY_RMENU, 0x38, true},
    {SDL_SCANCODE_HOME, VKEY_HOME, 0x47, true},
    {SDL_SCANCODE_UP, VKEY_UP, 0x48, true},
    {SDL_SCANCODE_PAGEUP, VKEY_PRIOR, 0x49, true},
    {SDL_SCANCODE_LEFT, VKEY_LEFT, 0x4B, true},
    {SDL_SCANCODE_RIGHT, VKEY_RIGHT, 0x4D, true},
    {SDL_SCANCODE_END, VKEY_END, 0x4F, true},
    {SDL_SCANCODE_DOWN, VKEY_DOWN, 0x50, true},
    {SDL_SCANCODE_PAGEDOWN, VKEY_NEXT, 0x51, true},
    {SDL_SCANCODE_INSERT, VKEY_INSERT, 0x52, true},
    {SDL_SCANCODE_DELETE, VKEY_DELETE, 0x53, true},
    {SDL_SCANCODE_LGUI, VKEY_LWIN, 0x5B, true},
    {SDL_SCANCODE_RGUI, VKEY_RWIN, 0x5C, true},
    {SDL_SCANCODE_APPLICATION, VKEY_APPS, 0x5D, true},
};

// The letter rows: the scan code of a row's first key, then one more per key.
struct LetterRow {
    const char* letters;
    uint8_t firstScanCode;
};
constexpr LetterRow kLetterRows[] = {{"QWERTYUIOP", 0x10}, {"ASDFGHJKL", 0x1E}, {"ZXCVBNM", 0x2C}};

// The keypad's digits 0 to 9 by scan code (they lie in rows of three, 7 8 9 on top).
constexpr uint8_t kKeypadScanCodes[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
constexpr SDL_Scancode kKeypadScancodes[10] = {SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_2,
                                               SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_4, SDL_SCANCODE_KP_5,
                                               SDL_SCANCODE_KP_6, SDL_SCANCODE_KP_7, SDL_SCANCODE_KP_8,
                                               SDL_SCANCODE_KP_9};

struct Table {
    KeyCode byScancode[SDL_NUM_SCANCODES];

    void Put(int scancode, uint32_t virtualKey, uint8_t scanCode, bool extended = false) {
        byScancode[scancode] = {virtualKey, scanCode, extended};
    }
};

const Table& TheTable() {
    static const Table s_Table = [] {
        Table table{};
        for (const LetterRow& row : kLetterRows)
            for (int i = 0; row.letters[i]; ++i)
                table.Put(SDL_SCANCODE_A + (row.letters[i] - 'A'), static_cast<uint32_t>(row.letters[i]),
                          static_cast<uint8_t>(row.firstScanCode + i));
        // The top row runs 1 to 9 then 0, like SDL's scancodes.
        for (int i = 0; i < 10; ++i)
            table.Put(SDL_SCANCODE_1 + i, VKEY_0 + static_cast<uint32_t>((i + 1) % 10), static_cast<uint8_t>(0x02 + i));
        for (int i = 0; i < 10; ++i)
            table.Put(SDL_SCANCODE_F1 + i, VKEY_F1 + static_cast<uint32_t>(i), static_cast<uint8_t>(0x3B + i));
        for (int i = 0; i < 3; ++i)
            table.Put(SDL_SCANCODE_F13 + i, VKEY_F1 + 12 + static_cast<uint32_t>(i), static_cast<uint8_t>(0x64 + i));
        for (int i = 0; i < 10; ++i)
            table.Put(kKeypadScancodes[i], VKEY_NUMPAD0 + static_cast<uint32_t>(i), kKeypadScanCodes[i]);
        for (const Entry& entry : kKeys) table.Put(entry.scancode, entry.virtualKey, entry.scanCode, entry.extended);
        return table;
    }();
    return s_Table;
}

}  // namespace

KeyCode KeyCodeFromSdl(int32_t scancode, int32_t keycode) {
    if (scancode <= SDL_SCANCODE_UNKNOWN || scancode >= SDL_NUM_SCANCODES) return {};
    KeyCode code = TheTable().byScancode[scancode];
    // A layout moves letters and digits about (the key left of S is Q on some): their
    // virtual key is the character the layout gives, the scan code stays the key's place.
    if (keycode >= SDLK_a && keycode <= SDLK_z)
        code.virtualKey = VKEY_A + static_cast<uint32_t>(keycode - SDLK_a);
    else if (keycode >= SDLK_0 && keycode <= SDLK_9 && scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0)
        code.virtualKey = VKEY_0 + static_cast<uint32_t>(keycode - SDLK_0);
    return code;
}

}  // namespace platform
