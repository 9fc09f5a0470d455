/*
 * Answers ground queries on a mesh that stays in its owner node's frame. SyncTransform stores the
 * inverse of the node's world matrix and the world box; ray casts and point queries then carry
 * their input into the local frame through that inverse and go on with the CGround code. Edge
 * gathering works the other way and carries the border vertices out to world space. Without an
 * owner that has a frame, these answer nothing.
 */
#include "collision/grounds/CDynamicGround.h"

#include <initializer_list>

#include "collision/grounds/CKRaySegment.h"
#include "collision/grounds/MovingObjectRecord.h"
#include "core/io/CKStream.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "graphics/scene/CNode.h"

K_REGISTER_CLASS(CDynamicGround);

namespace {
constexpr const char* kDynamicGroundRecord = "dynamic ground";
}  // namespace

CDynamicGround::CDynamicGround()
    : m_pOwner(nullptr), m_pInverse(nullptr), m_LocalBox{}, m_ui8SyncStamp(kFreshStamp) {}

CDynamicGround::~CDynamicGround() { CDynamicGround::ReleaseData(); }

// The owner link stays, unlike in CDynamicWall, so Load clears it separately when it refuses the
// moving part.
void CDynamicGround::ReleaseData() {
    CGround::ReleaseData();
    CMatrix::Destroy(m_pInverse);
    m_pInverse = nullptr;
}

int CDynamicGround::Load(CKStream* a_pStream, int a_iKind) {
    m_pOwner = nullptr;
    CGround::Load(a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return 1;
    if (!ReadMovingObjectPart(a_pStream, kDynamicGroundRecord, &m_LocalBox, &m_pOwner, &m_pInverse)) {
        DropAll();
        m_pOwner = nullptr;
    }
    m_ui8SyncStamp = kFreshStamp;
    return 1;
}

int CDynamicGround::Save(CKStream* a_pStream, int a_iKind) {
    CGround::Save(a_pStream, a_iKind);
    for (const CVector3* pCorner : {&m_LocalBox.m_Max, &m_LocalBox.m_Min}) {
        a_pStream->WriteF32(pCorner->x);
        a_pStream->WriteF32(pCorner->y);
        a_pStream->WriteF32(pCorner->z);
    }
    StreamWriteObjectRef(a_pStream, m_pOwner);
    CMatrix identity;
    identity.SetIdentity();
    (m_pInverse ? m_pInverse : &identity)->Write(a_pStream);
    m_ui8SyncStamp = kFreshStamp;
    return 1;
}

const CMatrix* CDynamicGround::GetMatrix() const {
    // A node without a kit frame has no world matrix to give.
    return m_pOwner && m_pOwner->GetFrame() ? m_pOwner->GetWorldMatrix() : nullptr;
}

void CDynamicGround::SyncTransform(uint8_t a_ui8Stamp) {
    const CMatrix* pWorld = GetMatrix();
    // The stamp is taken after these tests, so a ground whose node has no frame yet can still
    // synchronise later with the same stamp.
    if (a_ui8Stamp == m_ui8SyncStamp || !pWorld || !m_pInverse) return;
    m_ui8SyncStamp = a_ui8Stamp;
    m_ui16CollisionFlags = static_cast<uint16_t>(m_ui16CollisionFlags & ~kMovedBit);
    if (!IsEnabled()) return;
    m_pInverse->SetInverse(pWorld);
    // Built from the local box each time, not from the last world box, so the box does not grow as
    // the node turns.
    m_Box.SetTransformed(&m_LocalBox, pWorld);
}

bool CDynamicGround::RayCast(const CKRaySegment* a_pRay, CCollisionHit* a_pHit, uint8_t a_ui8Cull) {
    if (!GetMatrix() || !m_pInverse || !m_Box.IntersectsSegment(&a_pRay->m_Origin, &a_pRay->m_Delta)) return false;
    CKRaySegment local;
    m_pInverse->TransformPoints(&local.m_Origin, &a_pRay->m_Origin, 1);
    m_pInverse->TransformVectors(&local.m_Delta, &a_pRay->m_Delta, 1);
    // The world box of a turned node is looser than the local one, so the local box is tried
    // before the triangles.
    if (!m_LocalBox.IntersectsSegment(&local.m_Origin, &local.m_Delta)) return false;
    return RayCastInFrame(&local, a_pHit, a_ui8Cull);
}

bool CDynamicGround::Query(const CKCollisionFilter* a_pFilter, CKGroundContact* a_pContact, const CVector3* a_pPoint) {
    if (!GetMatrix() || !m_pInverse) return false;
    CVector3 local;
    m_pInverse->TransformPoints(&local, a_pPoint, 1);
    // There is no upper limit, since a point at any height over the surface still counts as on or
    // above it. Below, with a box bottom at 0 and a climb tolerance of 0.5, y = -0.4 goes on and y
    // = -0.6 is refused.
    if (local.x < m_LocalBox.m_Min.x || local.x > m_LocalBox.m_Max.x || local.z < m_LocalBox.m_Min.z ||
        local.z > m_LocalBox.m_Max.z || local.y < m_LocalBox.m_Min.y - a_pFilter->m_fClimbTolerance)
        return false;
    return CGround::Query(a_pFilter, a_pContact, &local);
}

bool CDynamicGround::QueryCached(const CKCollisionFilter* a_pFilter, CKGroundContact* a_pContact,
                                 const CVector3* a_pPoint) {
    if (!GetMatrix() || !m_pInverse) return false;
    CVector3 local;
    m_pInverse->TransformPoints(&local, a_pPoint, 1);
    return QueryCachedTriangle(a_pFilter, a_pContact, &local, true);
}

void CDynamicGround::GatherSweepEdges(CKWallEdge* a_pEdges, uint32_t* a_pCount, const CKRaySegment* a_pSegment,
                                      const CAxisAlignedBox* a_pBox, float a_fRadius, uint8_t a_ui8Cull) {
    // This takes the node's matrix as it is now, while point queries use the inverse stored at the
    // last pass.
    if (const CMatrix* pWorld = GetMatrix())
        GatherBorderEdges(a_pEdges, a_pCount, a_pSegment, a_pBox, a_fRadius, a_ui8Cull, true, pWorld);
}

void CDynamicGround::GatherSegmentEdges(CKWallEdge* a_pEdges, uint32_t* a_pCount, const CKRaySegment* a_pSegment,
                                        const CAxisAlignedBox* a_pBox, uint8_t a_ui8Cull) {
    if (const CMatrix* pWorld = GetMatrix())
        GatherBorderEdges(a_pEdges, a_pCount, a_pSegment, a_pBox, 0.0f, a_ui8Cull, false, pWorld);
}

CKObject* CDynamicGround::GetRideNode() const { return m_pOwner; }
