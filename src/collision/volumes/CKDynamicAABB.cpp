/*
 * Loads and saves a box's displacement straight after the base record, in the same order both
 * ways.
 */
#include "collision/volumes/CKDynamicAABB.h"

#include "core/io/CKStream.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKDynamicAABB);

CKDynamicAABB::CKDynamicAABB() : m_Displacement{0.0f, 0.0f, 0.0f} {}

int CKDynamicAABB::Load(CKStream* a_pStream, int a_iKind) {
    CKAABB::Load(a_pStream, a_iKind);
    // Three 32-bit floats: x, y, z.
    a_pStream->ReadArray32(&m_Displacement, 3);
    return 1;
}

int CKDynamicAABB::Save(CKStream* a_pStream, int a_iKind) {
    CKAABB::Save(a_pStream, a_iKind);
    WriteVector(a_pStream, &m_Displacement);
    return 1;
}
