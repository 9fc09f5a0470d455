#pragma once
// A mechanism component whose record is one object reference.
#include "gameplay/CKMecaCpntBase.h"

class CKMecaCpnt : public CKMecaCpntBase {
    K_DECLARE_CLASS(CKMecaCpnt, CKMecaCpntBase)
public:
    // The reference, whatever the kind.
    int Load(CKStream* a_pStream, int a_iKind) override;

    CKObject* m_pObject = nullptr;
};
