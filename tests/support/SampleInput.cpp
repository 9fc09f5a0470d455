/*
 * Builds the sample game's control mapping as plain data. One helper makes the four steering
 * bindings, each with a stick, a direction pad and a key alternative, and the rumble binding
 * closes the list. The bindings stand in the order of ESampleCommand, so a command's value is also
 * its index in the list.
 */
#include "support/SampleInput.h"

#include "core/runtime/CoreUtilities.h"
#include "devices/input/CKInputKeyboard.h"
#include "devices/input/CKInputPad.h"
#include "platform/Window.h"

namespace testdata {

InputMappingSpec SampleGameInputMapping() {
    InputMappingSpec spec;
    spec.pads = spec.mice = spec.keyboards = 1;
    spec.vibration = 1;
    spec.mapHashes = {HashString(kSampleActionMap)};
    // Keys are bound by the keyboard device's own key numbers, so each platform virtual key is
    // translated before it goes into a binding.
    auto key = [](uint32_t a_ui32VirtualKey) { return CKInputKeyboard::GetVirtualKeyKey(a_ui32VirtualKey); };
    // A steering direction: the stick past a small dead zone, stretched over the rest of
    // its travel, held for as long as it is pushed.
    auto steer = [&](uint8_t a_ui8Stick, uint8_t a_ui8Pad, uint32_t a_ui32Key) {
        return InputBindingSpec()
            .Alt(0, kInputPad, a_ui8Stick)
            .Alt(1, kInputPad, a_ui8Pad)
            .Alt(2, kInputKeyboard, key(a_ui32Key))
            .Range(40, 255)
            .Continuous();
    };
    spec.bindings = {
        steer(CKInputPad::LEFT_UP, CKInputPad::DPAD_UP, platform::VKEY_UP),
        steer(CKInputPad::LEFT_DOWN, CKInputPad::DPAD_DOWN, platform::VKEY_DOWN),
        steer(CKInputPad::LEFT_LEFT, CKInputPad::DPAD_LEFT, platform::VKEY_LEFT),
        steer(CKInputPad::LEFT_RIGHT, CKInputPad::DPAD_RIGHT, platform::VKEY_RIGHT),
        InputBindingSpec()
            .Alt(0, kInputPad, CKInputPad::BUTTON_A)
            .Alt(1, kInputKeyboard, key(platform::VKEY_SPACE))
            .Threshold(100, 0, 255, 0),
    };
    return spec;
}

}  // namespace testdata
