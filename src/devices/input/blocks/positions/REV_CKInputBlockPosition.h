#pragma once
// A position that stays where Start put it.
#include "devices/input/blocks/positions/CKInputBlockPosition.h"

class REV_CKInputBlockPosition : public CKInputBlockPosition {
    K_DECLARE_CLASS(REV_CKInputBlockPosition, CKInputBlockPosition)
public:
    // The block record only.
    int Load(CKStream* a_pStream, int a_iKind) override;
    void Stop() override;
    void Update(float) override {}
};
