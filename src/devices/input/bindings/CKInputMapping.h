#pragma once
// Up to five controls a binding reads. Alternatives 0, 2 and 3 feed the state; 1 is the
// default keyboard control, 3 the player's own, 4 the one shown to the player.
#include "devices/input/bindings/CKInputMappingBase.h"

class CKInputMapping : public CKInputMappingBase {
public:
    static constexpr int kAlternativeCount = 5;
    // Control kinds.
    static constexpr int32_t kPad = 0, kKeyboard = 1, kMouse = 2, kUnmapped = 4;

    CKInputMapping();

    int MapControlByRef(const uint8_t& a_rDevice, const uint8_t& a_rControl, CKInput* a_pInput, int32_t a_i32Kind,
                        int a_iAlternative) override;
    // Answers 1; a kind, device or control that names no control leaves the alternative
    // unmapped.
    int MapControl(uint8_t a_ui8Device, uint8_t a_ui8Control, CKInput* a_pInput, int32_t a_i32Kind,
                   int a_iAlternative) override;
    void Unmap(int a_iAlternative);
    void CopyAlternative(int a_iTo, int a_iFrom);

    uint8_t* m_apCurrentValues[kAlternativeCount];
    uint8_t* m_apPreviousValues[kAlternativeCount];
    int32_t m_ai32Kinds[kAlternativeCount];
    uint8_t m_aui8Devices[kAlternativeCount];
    uint8_t m_aui8Controls[kAlternativeCount];
};
