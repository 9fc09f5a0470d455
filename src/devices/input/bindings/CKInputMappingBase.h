/*
 * Lets callers write a mapping's alternatives without knowing the concrete class. Both mapping
 * calls do nothing by default and answer 1, so a derived class that overrides neither accepts each
 * request and maps no control.
 */
#pragma once
#include <cstdint>

class CKInput;

// What a binding's mapping offers: writing one alternative from a device control.
class CKInputMappingBase {
public:
    virtual ~CKInputMappingBase() = default;
    virtual int MapControlByRef(const uint8_t& a_rDevice, const uint8_t& a_rControl, CKInput* a_pInput,
                                int32_t a_i32Kind, int a_iAlternative) {
        (void)a_rDevice, (void)a_rControl, (void)a_pInput, (void)a_i32Kind, (void)a_iAlternative;
        return 1;
    }
    virtual int MapControl(uint8_t a_ui8Device, uint8_t a_ui8Control, CKInput* a_pInput, int32_t a_i32Kind,
                           int a_iAlternative) {
        (void)a_ui8Device, (void)a_ui8Control, (void)a_pInput, (void)a_i32Kind, (void)a_iAlternative;
        return 1;
    }
};
