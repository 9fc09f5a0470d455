#pragma once
// The input manager, under the identity the core keeps for it. It has no devices yet: keys reach it
// from the window procedure and the XInput switch follows the window's activation.
#include "core/interfaces/CKInputInterface.h"
#include "devices/DevicesClassIds.h"

class CKInput : public CKInputInterface {
    K_DECLARE_CLASS(CKInput, CKInputInterface)
public:
    CKInput();

    int Init(CApplicationRecord* a_pRecord) override;
    int Shutdown() override { return 1; }

    // Goes to every keyboard device; there is none yet.
    void OnKeyMessage(uintptr_t a_wParam, intptr_t a_lParam, int a_iDown) override;
    void EnableXInput(bool a_bEnable) override;
    bool IsXInputEnabled() const { return m_bXInputEnabled != 0; }

private:
    uint8_t m_bXInputEnabled;
};
