#pragma once
// Makes the devices the mapping data asks for. The platform's input layer installs one;
// tests install fakes. Without a factory the manager opens no device.
class CKInputPadBase;
class CKInputMouseBase;
class CKInputKeyboardBase;

class CKInputDeviceFactory {
public:
    virtual ~CKInputDeviceFactory() = default;
    // Null when the device cannot be made. The input manager deletes what it gets.
    virtual CKInputPadBase* CreatePad() = 0;
    virtual CKInputMouseBase* CreateMouse() = 0;
    virtual CKInputKeyboardBase* CreateKeyboard() = 0;
};
