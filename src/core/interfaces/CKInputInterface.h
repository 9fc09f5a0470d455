#pragma once
#include "core/objects/CKSystemManager.h"

// What the engine core asks of the input manager. Its per-frame pass is the system
// manager's BeginFrame.
class CKInputInterface : public CKSystemManager {
public:
    // One window key message for the keyboard devices.
    virtual void OnKeyMessage(uintptr_t a_wParam, intptr_t a_lParam, int a_iDown) = 0;
    // The window's activation: becoming active first clears the state of every device
    // and binding.
    virtual void SetApplicationActive(bool a_bActive) = 0;
    // The pads' idle pass while the game does not step (the "Loading" thread, every 10 ms).
    virtual void UpdatePadsIdle() {}
    // The pads' per-frame pass (end of the overlay pass, and the "Loading" thread).
    virtual void ForwardToPads(CKTimer* a_pFrame) { (void)a_pFrame; }
    // The enable byte the player's vibration setting drives.
    virtual void SetVibrationEnabled(bool a_bEnabled) { (void)a_bEnabled; }
    virtual bool IsVibrationEnabled() const { return false; }
};
