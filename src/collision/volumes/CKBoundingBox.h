#pragma once
// The base of the box volumes: the half extents that the axis-aligned and the oriented
// box both read after the volume's record.
#include "collision/volumes/CKBoundingVolume.h"

class CKBoundingBox : public CKBoundingVolume {
    K_DECLARE_ABSTRACT_CLASS(CKBoundingBox, CKBoundingVolume)
public:
    CKBoundingBox();
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;

    CVector3 m_HalfExtents;
};
