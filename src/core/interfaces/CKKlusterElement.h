#pragma once
#include <cstdint>

// What a mesh cluster asks of the objects in its arrays.
class CKKlusterElement {
public:
    virtual ~CKKlusterElement() = default;
    virtual int QueryValue(uint8_t a_ui8Parity) = 0;
    virtual bool IsActiveElement() const = 0;
    virtual float GetSortValue() const = 0;
};
