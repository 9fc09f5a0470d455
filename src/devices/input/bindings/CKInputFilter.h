#pragma once
// Turns the raw value of a binding (the strongest of its controls) into the value the
// binding acts on.
#include <cstdint>

class CKInputFilter {
public:
    virtual ~CKInputFilter() = default;
    // a_pFirst and a_pSecond are the parameter lists of the mapping data, by filter kind.
    virtual int Init(uint8_t a_ui8Count, const uint8_t* a_pFirst, const uint8_t* a_pSecond, uint8_t a_ui8Toggle) = 0;
    // May change the filter's own state (a toggle's arming).
    virtual uint8_t Filter(uint8_t a_ui8Raw) = 0;
    // The same judgement without touching that state.
    virtual uint8_t Test(uint8_t a_ui8Raw) const = 0;
    virtual uint8_t GetThreshold() const = 0;
    virtual int GetKind() const = 0;
};
