/*
 * Connects a binding's alternatives to the value bytes of pads, keyboards and mice. MapControl
 * checks the device and control, then stores pointers into the device's own current and previous
 * arrays, so the binding sees new values without mapping again. Those pointers are borrowed, and
 * the devices must outlive the mapping or be mapped anew. Kind, device and control numbers are
 * kept beside them and change together with them.
 */
#include "devices/input/bindings/CKInputMapping.h"

#include "devices/input/CKInput.h"
#include "devices/input/hardware/CKInputKeyboardBase.h"
#include "devices/input/hardware/CKInputMouseBase.h"
#include "devices/input/hardware/CKInputPadBase.h"

CKInputMapping::CKInputMapping() {
    // The arrays have no initialisers of their own, so this gives them their first defined values.
    for (int i = 0; i < kAlternativeCount; ++i) Unmap(i);
}

// Null pointers are what readers test for; 255 fills the device and control numbers. The index is
// not checked here.
void CKInputMapping::Unmap(int a_iAlternative) {
    m_apCurrentValues[a_iAlternative] = nullptr;
    m_apPreviousValues[a_iAlternative] = nullptr;
    m_ai32Kinds[a_iAlternative] = kUnmapped;
    m_aui8Devices[a_iAlternative] = 255;
    m_aui8Controls[a_iAlternative] = 255;
}

int CKInputMapping::MapControlByRef(const uint8_t& a_rDevice, const uint8_t& a_rControl, CKInput* a_pInput,
                                    int32_t a_i32Kind, int a_iAlternative) {
    // The numbers are passed on by value, so the references may even point into this mapping's own
    // arrays.
    return MapControl(a_rDevice, a_rControl, a_pInput, a_i32Kind, a_iAlternative);
}

int CKInputMapping::MapControl(uint8_t a_ui8Device, uint8_t a_ui8Control, CKInput* a_pInput, int32_t a_i32Kind,
                               int a_iAlternative) {
    // An index out of range also answers 1 and changes nothing, so the result does not tell
    // whether a control was mapped.
    if (a_iAlternative < 0 || a_iAlternative >= kAlternativeCount) return 1;
    uint8_t* pCurrent = nullptr;
    uint8_t* pPrevious = nullptr;
    if (a_pInput) {
        switch (a_i32Kind) {
            case kPad:
                // The pad is checked for null and asked for its own control count, while keyboards
                // and mice are checked against their device counts and a fixed number of controls.
                if (CKInputPadBase* pPad = a_pInput->GetPad(a_ui8Device);
                    pPad && a_ui8Control < pPad->GetControlCount()) {
                    pCurrent = pPad->GetCurrentValues() + a_ui8Control;
                    pPrevious = pPad->GetPreviousValues() + a_ui8Control;
                }
                break;
            case kKeyboard:
                if (a_ui8Device < a_pInput->GetKeyboardCount() && a_ui8Control < CKInputKeyboardBase::kKeyCount) {
                    CKInputKeyboardBase* pKeyboard = a_pInput->GetKeyboard(a_ui8Device);
                    pCurrent = pKeyboard->m_aui8CurrentValues + a_ui8Control;
                    pPrevious = pKeyboard->m_aui8PreviousValues + a_ui8Control;
                }
                break;
            case kMouse:
                if (a_ui8Device < a_pInput->GetMouseCount() && a_ui8Control < CKInputMouseBase::kControlCount) {
                    CKInputMouseBase* pMouse = a_pInput->GetMouse(a_ui8Device);
                    pCurrent = pMouse->m_aui8CurrentValues + a_ui8Control;
                    pPrevious = pMouse->m_aui8PreviousValues + a_ui8Control;
                }
                break;
            default: break;
        }
    }
    // A failed lookup clears the alternative instead of keeping its earlier control.
    if (!pCurrent) {
        Unmap(a_iAlternative);
        return 1;
    }
    m_apCurrentValues[a_iAlternative] = pCurrent;
    m_apPreviousValues[a_iAlternative] = pPrevious;
    m_ai32Kinds[a_iAlternative] = a_i32Kind;
    m_aui8Devices[a_iAlternative] = a_ui8Device;
    m_aui8Controls[a_iAlternative] = a_ui8Control;
    return 1;
}

// Copies the links, not the values, so both alternatives then read the same device bytes. An
// unmapped source unmaps the target. Both indices must lie within kAlternativeCount.
void CKInputMapping::CopyAlternative(int a_iTo, int a_iFrom) {
    m_apCurrentValues[a_iTo] = m_apCurrentValues[a_iFrom];
    m_apPreviousValues[a_iTo] = m_apPreviousValues[a_iFrom];
    m_ai32Kinds[a_iTo] = m_ai32Kinds[a_iFrom];
    m_aui8Devices[a_iTo] = m_aui8Devices[a_iFrom];
    m_aui8Controls[a_iTo] = m_aui8Controls[a_iFrom];
}
