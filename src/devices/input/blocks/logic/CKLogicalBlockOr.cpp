/*
 * Registers the Or gate; any nonzero input bit gives exactly 1.
 */
#include "devices/input/blocks/logic/CKLogicalBlockOr.h"

#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKLogicalBlockOr);

uint8_t CKLogicalBlockOr::Evaluate(uint8_t a_ui8A, uint8_t a_ui8B) const {
    return static_cast<uint8_t>((a_ui8A | a_ui8B) ? 1 : 0);
}
