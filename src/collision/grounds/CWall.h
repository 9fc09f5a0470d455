#pragma once
// A steep or vertical surface kept in a frame of its own: the vertices are in the wall's
// frame, the matrix takes them to world space, and point queries and ray casts are made
// in that frame, so that the upward-facing triangle tests serve any orientation.
#include "collision/grounds/CCollisionObject.h"
#include "collision/grounds/CollisionQueryRecords.h"

class CWall : public CCollisionObject {
    K_DECLARE_CLASS(CWall, CCollisionObject)
public:
    CWall();
    // A wall destroyed without Release still gives its matrices back.
    ~CWall() override;

    // The mesh record, then the wall's matrix and its inverse (64 bytes each).
    int Load(CKStream* a_pStream, int a_iKind) override;
    // The block size, then both matrices.
    int Save(CKStream* a_pStream, int a_iKind) override;
    const CMatrix* GetMatrix() const override { return m_pMatrix; }
    const CMatrix* GetInverseMatrix() const override { return m_pInverse; }
    bool RayCast(const CKRaySegment* a_pRay, CCollisionHit* a_pHit, uint8_t a_ui8Cull) override;
    // Also destroys both matrices.
    void ReleaseData() override;

    // Only the contact's triangle, with its stored normal.
    virtual bool QueryCached(CKWallContact* a_pContact, const CVector3* a_pPoint, float a_fLimit);
    // The first triangle holding the point in the frame's x-z plane, when the surface lies
    // within the limit above or below it.
    virtual bool Query(CKWallContact* a_pContact, const CVector3* a_pPoint, float a_fLimit);

    CMatrix* m_pMatrix;   // the wall's frame to world
    CMatrix* m_pInverse;  // world to the wall's frame

protected:
    // The surface of the triangle with this normal against a point in the wall's frame:
    // state, point and distance written when it lies within the limit.
    bool MeasureTriangle(const CCollisionTriangle* a_pTriangle, const CVector3* a_pNormal, const CVector3* a_pLocal,
                         float a_fLimit, CKWallContact* a_pContact) const;
    // Creates the two matrices and reads them; false (the stream marked) when it cannot.
    bool ReadMatrices(CKStream* a_pStream);
};
