#pragma once
#include <cstdint>

class CKSystemMessageBoxInterface;

// What the engine core asks of the 2D manager and its system-message box.
class CKManager2dInterface {
public:
    virtual ~CKManager2dInterface() = default;
    // Shows the localised text of a system message without buttons.
    virtual void ShowSystemMessage(int32_t a_i32TextId) = 0;
    virtual void HideSystemMessage() = 0;
    // Records a change (code 5: displayed texts changed) for the next frame.
    virtual void NotifyChange(uint32_t a_ui32Code, uint32_t a_ui32Parameter) = 0;
    // The box that asks the player questions; null while the layer has none.
    virtual CKSystemMessageBoxInterface* GetSystemMessageBox() { return nullptr; }
};
