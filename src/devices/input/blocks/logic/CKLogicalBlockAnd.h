/*
 * Declares just the truth function; loading and anchor handling come from CKLogicalBlock.
 */
#pragma once
// Output = a and b.
#include "devices/input/blocks/logic/CKLogicalBlock.h"

class CKLogicalBlockAnd : public CKLogicalBlock {
    K_DECLARE_CLASS(CKLogicalBlockAnd, CKLogicalBlock)
public:
    uint8_t Evaluate(uint8_t a_ui8A, uint8_t a_ui8B) const override;
};
