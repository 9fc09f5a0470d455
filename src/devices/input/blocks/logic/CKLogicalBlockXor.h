/*
 * Adds only Evaluate to CKLogicalBlock, which supplies the two input values.
 */
#pragma once
// Output = a xor b.
#include "devices/input/blocks/logic/CKLogicalBlock.h"

class CKLogicalBlockXor : public CKLogicalBlock {
    K_DECLARE_CLASS(CKLogicalBlockXor, CKLogicalBlock)
public:
    uint8_t Evaluate(uint8_t a_ui8A, uint8_t a_ui8B) const override;
};
