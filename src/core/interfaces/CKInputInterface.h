#pragma once
#include "core/objects/CKSystemManager.h"

// What the engine core asks of the input manager.
class CKInputInterface : public CKSystemManager {
public:
    // One window key message for the keyboard devices.
    virtual void OnKeyMessage(uintptr_t a_wParam, intptr_t a_lParam, int a_iDown) = 0;
    // Enabling first clears the state of every device and binding.
    virtual void EnableXInput(bool a_bEnable) = 0;
};
