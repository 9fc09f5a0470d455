/*
 * Loads and saves the half extents as three floats behind the base volume's record; Load and Save
 * must agree on that order.
 */
#include "collision/volumes/CKBoundingBox.h"

#include "core/io/CKStream.h"

CKBoundingBox::CKBoundingBox() : m_HalfExtents{0.0f, 0.0f, 0.0f} {}

int CKBoundingBox::Load(CKStream* a_pStream, int a_iKind) {
    CKBoundingVolume::Load(a_pStream, a_iKind);
    a_pStream->ReadArray32(&m_HalfExtents, 3);
    return 1;
}

int CKBoundingBox::Save(CKStream* a_pStream, int a_iKind) {
    CKBoundingVolume::Save(a_pStream, a_iKind);
    WriteVector(a_pStream, &m_HalfExtents);
    return 1;
}
