/*
 * Loads a position block from the block record alone, and clears the speed on Stop; as Update does
 * nothing, the position set at Start holds while the block runs.
 */
#include "devices/input/blocks/positions/REV_CKInputBlockPosition.h"

#include "core/io/CKStream.h"
#include "core/objects/CKClassRegistry.h"
#include "devices/input/blocks/InputBlockLoad.h"

K_REGISTER_CLASS(REV_CKInputBlockPosition);

int REV_CKInputBlockPosition::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    BlockRecord record;
    if (!ReadBlockRecord(a_pStream, "REV_CKInputBlockPosition", record)) return kInputBlockLoadFailed;
    ApplyBlockRecord(record);
    m_afPosition[0] = m_afPosition[1] = -1.0f;
    return 1;
}

void REV_CKInputBlockPosition::Stop() {
    CKInputBlockPosition::Stop();
    m_fSpeed = 0.0f;
}
