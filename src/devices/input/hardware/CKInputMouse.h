#pragma once
// The mouse: relative motion, the wheel and eight buttons from the platform's input layer
// as 14 controls, and the cursor inside the game window.
#include "devices/input/hardware/CKInputMouseBase.h"

namespace platform {
class Input;
}

class CKInputMouse : public CKInputMouseBase {
public:
    // The control numbers.
    enum EControl : uint8_t {
        MOVE_UP = 0, MOVE_DOWN, MOVE_RIGHT, MOVE_LEFT,
        WHEEL_TOWARD, WHEEL_AWAY,
        BUTTON_RIGHT, BUTTON_LEFT, BUTTON_MIDDLE,  // then buttons 3 to 7
    };
    // What a button's control holds on the frame its press arrives.
    static constexpr uint8_t kPressValue = 128;
    // Input error codes: no mouse to create, a poll without device.
    static constexpr int kErrNoDevice = 0x30020, kErrPollWithoutDevice = 0x30021;

    CKInputMouse();

    int Init(CApplicationRecord* a_pApplication) override;
    int Shutdown() override;
    int Create() override;
    // 1, or the input error code without device.
    int Poll() override;

    // The control of mouse button n (0 left, 1 right, 2 middle, 3 to 7 the others).
    static uint8_t ButtonControl(int a_iButton);

private:
    platform::Input* m_pInput;
    void* m_pWindow;
};
