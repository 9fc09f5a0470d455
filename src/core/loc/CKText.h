#pragma once
#include "core/objects/CKIdentifiedObject.h"

// Base of the localised texts: an identified object with a UTF-16 string.
class CKText : public CKIdentifiedObject {
    K_DECLARE_ABSTRACT_CLASS(CKText, CKIdentifiedObject)
public:
    int Save(CKStream*, int) override { return 1; }
    void ResetGlobalPart() override {
        CKIdentifiedObject::ResetGlobalPart();
        m_pText = nullptr;
    }

    // Points into the localisation manager's text blocks; null when there is no string.
    const uint16_t* m_pText = nullptr;
};
