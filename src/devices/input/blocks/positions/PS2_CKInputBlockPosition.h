#pragma once
// A position moved by the direction commands of the first stick.
#include "devices/input/blocks/positions/CKInputBlockPosition.h"

class PS2_CKInputBlockPosition : public CKInputBlockPosition {
    K_DECLARE_CLASS(PS2_CKInputBlockPosition, CKInputBlockPosition)
public:
    // The block record, then the speed.
    int Load(CKStream* a_pStream, int a_iKind) override;
    void Update(float a_fTimeStep) override { MoveByCommands(a_fTimeStep); }
};
