/*
 * Loads and saves the upright cylinder: the base volume's record, then the radius and the half
 * height. Both directions must keep this order, or saved data reads back shifted.
 */
#include "collision/volumes/CKAACylinder.h"

#include "core/io/CKStream.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKAACylinder);

CKAACylinder::CKAACylinder() : m_fRadius(0.0f), m_fHalfHeight(0.0f) {}

int CKAACylinder::Load(CKStream* a_pStream, int a_iKind) {
    CKBoundingVolume::Load(a_pStream, a_iKind);
    m_fRadius = a_pStream->ReadF32();
    m_fHalfHeight = a_pStream->ReadF32();
    return 1;
}

int CKAACylinder::Save(CKStream* a_pStream, int a_iKind) {
    CKBoundingVolume::Save(a_pStream, a_iKind);
    a_pStream->WriteF32(m_fRadius);
    a_pStream->WriteF32(m_fHalfHeight);
    return 1;
}
