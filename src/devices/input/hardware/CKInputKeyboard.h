#pragma once
// The keyboard: key presses become 144 keys (255 while down), moved into the current values
// once per frame while the window has the focus. The presses come from the platform's input
// layer; a keyboard without one takes the window's key messages instead.
#include "devices/input/hardware/CKInputKeyboardBase.h"

namespace platform {
class Input;
}

class CKInputKeyboard : public CKInputKeyboardBase {
public:
    static constexpr uint8_t kNoKey = 255;
    static constexpr int kDefaultGlyph = 11;
    // Keys the frame logic names.
    static constexpr uint8_t kLeftControl = 28, kLeftShift = 41, kRightShift = 53, kLeftAlt = 55;
    static constexpr uint8_t kEnter = 27, kPadEnter = 105, kRightControl = 106, kRightAlt = 117;

    CKInputKeyboard();

    int Init(CApplicationRecord* a_pApplication) override;
    int Create() override;
    // Takes the input layer's key events first.
    int Poll() override;
    void OnKeyMessage(uintptr_t a_wVirtualKey, intptr_t a_lFlags, int a_iDown) override;
    int GetKeyGlyphIndex(uint8_t a_ui8Key) override;
    int GetVirtualKeyGlyphIndex(uint32_t a_ui32VirtualKey) override;

    // The virtual key of a key (0 for a key without one), and the key of a virtual key
    // (kNoKey when it has none).
    static uint32_t GetKeyVirtualKey(uint8_t a_ui8Key);
    static uint8_t GetVirtualKeyKey(uint32_t a_ui32VirtualKey);

private:
    // The left and right modifiers as their own messages left them, for the messages that
    // name a modifier without its side.
    enum ESide : uint8_t { SIDE_LEFT = 1, SIDE_RIGHT = 2 };
    // One press or release: the window's key message parameters.
    void ApplyKeyMessage(uintptr_t a_wVirtualKey, uint32_t a_ui32Flags, int a_iDown);
    void RefreshSides(uint8_t& a_rDown, uint8_t a_ui8Side, bool a_bDown, uint8_t a_ui8LeftKey, uint8_t a_ui8RightKey);

    platform::Input* m_pInput;
    void* m_pWindow;
    uint8_t m_ui8ShiftDown;
    uint8_t m_ui8ControlDown;
    uint8_t m_ui8AltDown;
    // Keys pressed since the last poll: a tap shorter than a frame still reads down for one
    // poll instead of being lost between two.
    uint8_t m_aui8PressedSincePoll[kKeyCount];
};
