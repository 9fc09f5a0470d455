#pragma once
// Makes the devices that read the platform's input layer: the factory the program gives
// the input manager (CKInput::SetDeviceFactory) before the game file is read.
#include "devices/input/hardware/CKInputDeviceFactory.h"

class CKInputDeviceMaker : public CKInputDeviceFactory {
public:
    CKInputPadBase* CreatePad() override;
    CKInputMouseBase* CreateMouse() override;
    CKInputKeyboardBase* CreateKeyboard() override;
};
