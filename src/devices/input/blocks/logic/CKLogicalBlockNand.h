#pragma once
// Output = not (a and b).
#include "devices/input/blocks/logic/CKLogicalBlock.h"

class CKLogicalBlockNand : public CKLogicalBlock {
    K_DECLARE_CLASS(CKLogicalBlockNand, CKLogicalBlock)
public:
    uint8_t Evaluate(uint8_t a_ui8A, uint8_t a_ui8B) const override;
};
