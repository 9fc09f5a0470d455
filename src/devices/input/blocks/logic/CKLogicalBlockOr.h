/*
 * Adds only the truth function; CKLogicalBlock calls it whenever an input changes.
 */
#pragma once
// Output = a or b.
#include "devices/input/blocks/logic/CKLogicalBlock.h"

class CKLogicalBlockOr : public CKLogicalBlock {
    K_DECLARE_CLASS(CKLogicalBlockOr, CKLogicalBlock)
public:
    uint8_t Evaluate(uint8_t a_ui8A, uint8_t a_ui8B) const override;
};
