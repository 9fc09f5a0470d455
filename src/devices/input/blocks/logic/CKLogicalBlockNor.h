#pragma once
// Output = not (a or b).
#include "devices/input/blocks/logic/CKLogicalBlock.h"

class CKLogicalBlockNor : public CKLogicalBlock {
    K_DECLARE_CLASS(CKLogicalBlockNor, CKLogicalBlock)
public:
    uint8_t Evaluate(uint8_t a_ui8A, uint8_t a_ui8B) const override;
};
