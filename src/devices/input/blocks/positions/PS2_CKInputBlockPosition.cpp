/*
 * Loads a position block from its record and speed; nothing is applied until both have been read,
 * so a failed load leaves the block as it was.
 */
#include "devices/input/blocks/positions/PS2_CKInputBlockPosition.h"

#include "core/io/CKStream.h"
#include "core/objects/CKClassRegistry.h"
#include "devices/input/blocks/InputBlockLoad.h"

K_REGISTER_CLASS(PS2_CKInputBlockPosition);

int PS2_CKInputBlockPosition::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    BlockRecord record;
    float fSpeed = 0.0f;
    if (!ReadPositionRecord(a_pStream, "PS2_CKInputBlockPosition", record, fSpeed)) return kInputBlockLoadFailed;
    ApplyBlockRecord(record);
    m_fSpeed = fSpeed;
    m_afPosition[0] = m_afPosition[1] = -1.0f;
    return 1;
}
