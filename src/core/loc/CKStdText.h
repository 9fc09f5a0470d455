#pragma once
#include "core/loc/CKLocText.h"

// A text that carries one more object reference.
class CKStdText : public CKLocText {
    K_DECLARE_CLASS(CKStdText, CKLocText)
public:
    int Load(CKStream* a_pStream, int a_iKind) override;
    void ResetGlobalPart() override {
        CKLocText::ResetGlobalPart();
        m_pObject = nullptr;
    }

    CKObject* m_pObject = nullptr;
};
