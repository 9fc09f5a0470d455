#pragma once
#include "core/loc/CKText.h"

class CKLocText : public CKText {
    K_DECLARE_CLASS(CKLocText, CKText)
public:
    // The string while a language is loaded, else an empty string.
    const uint16_t* GetText() const;
    void CopyText(uint16_t* a_pOut) const;
};
