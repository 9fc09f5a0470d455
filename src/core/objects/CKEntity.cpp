/*
 * Ties an entity's inactive bit to its sector: set after a level load, it changes only when a
 * matching sector number comes in or goes out.
 */
#include "core/objects/CKEntity.h"

#include "core/io/CKStreamRefs.h"

int CKEntity::AfterLoad(int a_iKind) {
    if (a_iKind == 0) m_ui32Flags |= kInactiveBit;
    return 1;
}

void CKEntity::ActivateIf(int a_iSector) {
    if (a_iSector != m_i32ActivationId) return;
    m_ui32Flags &= ~kInactiveBit;
    OnActivate();
}

void CKEntity::DeactivateIf(int a_iSector) {
    if (a_iSector != m_i32ActivationId) return;
    // Runs before the bit is set, so OnDeactivate, like OnActivate, sees the entity as active.
    OnDeactivate();
    m_ui32Flags |= kInactiveBit;
}

int CKEntity::LoadFields(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    m_ui32Flags = a_pStream->ReadU32();
    m_i32ActivationId = a_pStream->ReadI32();
    StreamReadRef(a_pStream, &m_pNextMember);
    return 1;
}
