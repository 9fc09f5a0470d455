/*
 * Registers the Nand gate and defines its truth function.
 */
#include "devices/input/blocks/logic/CKLogicalBlockNand.h"

#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKLogicalBlockNand);

uint8_t CKLogicalBlockNand::Evaluate(uint8_t a_ui8A, uint8_t a_ui8B) const {
    // Logical && treats any nonzero value as set: 1 and 2 give 0.
    return static_cast<uint8_t>((a_ui8A && a_ui8B) ? 0 : 1);
}
