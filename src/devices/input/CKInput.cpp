#include "devices/input/CKInput.h"

#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKInput);

CKInput::CKInput() : m_bXInputEnabled(1) {}

int CKInput::Init(CApplicationRecord*) { return 1; }

void CKInput::OnKeyMessage(uintptr_t, intptr_t, int) {}

// Enabling would first clear every device's state; there are no devices to clear yet.
void CKInput::EnableXInput(bool a_bEnable) { m_bXInputEnabled = a_bEnable ? 1 : 0; }
