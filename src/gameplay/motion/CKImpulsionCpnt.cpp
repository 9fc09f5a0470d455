/*
 * Loads the component's fixed-size record and keeps the six values as raw bits, with no conversion
 * or range check.
 */
#include "gameplay/motion/CKImpulsionCpnt.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKImpulsionCpnt);

int CKImpulsionCpnt::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    // Read into locals first, so that a short record is refused with the members still unchanged.
    uint32_t aui32Values[kValueCount];
    for (uint32_t& ui32Value : aui32Values) ui32Value = a_pStream->ReadU32();
    const uint8_t ui8Byte = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "impulsion", "short read");
    for (int i = 0; i < kValueCount; ++i) m_aui32Values[i] = aui32Values[i];
    m_ui8Byte = ui8Byte;
    return 1;
}
