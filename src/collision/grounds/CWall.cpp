/*
 * Answers point queries and ray casts against a wall by carrying the input through the inverse
 * matrix and testing triangles in the wall's own frame. Load has to leave an inverse in place:
 * without one the queries and ray casts answer false. Query finds a triangle and records it with
 * its normal in the contact, which QueryCached can then test again without a search.
 */
#include "collision/grounds/CWall.h"

#include <cmath>
#include <cstdint>

#include "collision/grounds/CCollisionHit.h"
#include "collision/grounds/CGround.h"
#include "collision/grounds/CKRaySegment.h"
#include "collision/CollisionLoadErrors.h"
#include "core/io/CKStream.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CWall);

namespace {
constexpr const char* kWallRecord = "wall";

// Both matrices of a wall are written even when it kept none (a refused record).
void WriteMatrixOrIdentity(CKStream* a_pStream, CMatrix* a_pMatrix) {
    CMatrix identity;
    identity.SetIdentity();
    (a_pMatrix ? a_pMatrix : &identity)->Write(a_pStream);
}
}  // namespace

CWall::CWall() : m_pMatrix(nullptr), m_pInverse(nullptr) {}

CWall::~CWall() { CWall::ReleaseData(); }

void CWall::ReleaseData() {
    CCollisionObject::ReleaseData();
    CMatrix::Destroy(m_pMatrix);
    CMatrix::Destroy(m_pInverse);
    // Null pointers make later queries and ray casts answer false, and make Save write identities.
    m_pMatrix = m_pInverse = nullptr;
}

bool CWall::ReadMatrices(CKStream* a_pStream) {
    m_pMatrix = CMatrix::Create();
    m_pInverse = CMatrix::Create();
    // A matrix that was created stays in its member here; Load answers the failure with DropAll.
    if (!m_pMatrix || !m_pInverse) {
        RefuseCollisionRecord(a_pStream, kWallRecord, "no memory for the wall's matrices");
        return false;
    }
    return m_pMatrix->Read(a_pStream) && m_pInverse->Read(a_pStream);
}

int CWall::Load(CKStream* a_pStream, int a_iKind) {
    CCollisionObject::Load(a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return 1;
    if (!ReadMatrices(a_pStream)) DropAll();
    return 1;
}

int CWall::Save(CKStream* a_pStream, int) {
    a_pStream->WriteU32(m_ui32GeometrySize);
    WriteMatrixOrIdentity(a_pStream, m_pMatrix);
    WriteMatrixOrIdentity(a_pStream, m_pInverse);
    return 1;
}

bool CWall::RayCast(const CKRaySegment* a_pRay, CCollisionHit* a_pHit, uint8_t a_ui8Cull) {
    // The box is tested against the segment as given, so a miss costs no transform.
    if (!m_pInverse || !m_Box.IntersectsSegment(&a_pRay->m_Origin, &a_pRay->m_Delta)) return false;
    // A point and a direction carried by the same affine map: t is the same in both frames.
    CKRaySegment local;
    m_pInverse->TransformPoints(&local.m_Origin, &a_pRay->m_Origin, 1);
    m_pInverse->TransformVectors(&local.m_Delta, &a_pRay->m_Delta, 1);
    return RayCastTrianglesInFrame(&local, a_pHit, a_ui8Cull, -kRayMargin, 1.0f + kRayMargin);
}

bool CWall::MeasureTriangle(const CCollisionTriangle* a_pTriangle, const CVector3* a_pNormal,
                            const CVector3* a_pLocal, float a_fLimit, CKWallContact* a_pContact) const {
    const float fHeight = CGround::SurfaceHeight(&GetVertices()[a_pTriangle->m_aui16Vertex[2]], a_pNormal, a_pLocal);
    // Measured along the frame's y, not square to the surface: a surface at 5 over a point at 3
    // gives 2, state 1, distance 2; with the point at 7 it gives -2, state 0, distance 2. A limit
    // of exactly 2 accepts both.
    const float fAbove = fHeight - a_pLocal->y;
    if (std::fabs(fAbove) > a_fLimit) return false;
    a_pContact->m_i32State = fAbove <= 0.0f ? 0 : 1;
    a_pContact->m_Point = {a_pLocal->x, fHeight, a_pLocal->z};
    a_pContact->m_fDistance = std::fabs(fAbove);
    return true;
}

bool CWall::Query(CKWallContact* a_pContact, const CVector3* a_pPoint, float a_fLimit) {
    if (!m_pInverse) return false;
    CVector3 local, normal;
    m_pInverse->TransformPoints(&local, a_pPoint, 1);
    const int32_t i32Triangle = CGround::FirstTriangleOver(this, &local, &normal);
    if (i32Triangle < 0) return false;
    const CCollisionTriangle* pTriangle = &m_pTriangles[i32Triangle];
    if (!MeasureTriangle(pTriangle, &normal, &local, a_fLimit, a_pContact)) return false;
    // Written only after the measure succeeds, so a failed query leaves the contact as it was.
    // Point and normal stay in the wall's frame.
    a_pContact->m_pWall = this;
    a_pContact->m_pTriangle = pTriangle;
    a_pContact->m_Normal = normal;
    return true;
}

bool CWall::QueryCached(CKWallContact* a_pContact, const CVector3* a_pPoint, float a_fLimit) {
    const CCollisionTriangle* pTriangle = a_pContact->m_pTriangle;
    // The contact is the caller's: a triangle of another mesh is not followed.
    const uintptr_t uiAt = reinterpret_cast<uintptr_t>(pTriangle), uiFirst = reinterpret_cast<uintptr_t>(m_pTriangles);
    // Addresses are compared as integers because the pointer may belong to another array. With 10
    // triangles an offset of 10 records is refused, and the remainder refuses an address inside a
    // record.
    if (!m_pInverse || !pTriangle || uiAt < uiFirst ||
        uiAt >= uiFirst + sizeof(CCollisionTriangle) * m_ui16TriangleCount || (uiAt - uiFirst) % sizeof(CCollisionTriangle))
        return false;
    CVector3 local;
    m_pInverse->TransformPoints(&local, a_pPoint, 1);
    const CVector3* pVertices = GetVertices();
    if (!CGround::ContainsXZ(&pVertices[pTriangle->m_aui16Vertex[0]], &pVertices[pTriangle->m_aui16Vertex[1]],
                             &pVertices[pTriangle->m_aui16Vertex[2]], &local))
        return false;
    // The normal is not computed again: the height is right only if the stored one belongs to this
    // triangle.
    return MeasureTriangle(pTriangle, &a_pContact->m_Normal, &local, a_fLimit, a_pContact);
}
