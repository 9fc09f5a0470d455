/*
 * Registers the Nor gate; its output is 1 only when both inputs are 0.
 */
#include "devices/input/blocks/logic/CKLogicalBlockNor.h"

#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKLogicalBlockNor);

uint8_t CKLogicalBlockNor::Evaluate(uint8_t a_ui8A, uint8_t a_ui8B) const {
    return static_cast<uint8_t>((a_ui8A | a_ui8B) ? 0 : 1);
}
