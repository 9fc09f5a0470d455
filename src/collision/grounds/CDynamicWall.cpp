/*
 * Carries a wall along with its owner node. SyncTransform rebuilds the wall's matrix, inverse and
 * world box from the local matrix and the node's pose, and the ray cast and contact queries then
 * leave the work to CWall, answering false when there is no owner.
 */
#include "collision/grounds/CDynamicWall.h"

#include "collision/trees/CKQuadtreeAgent.h"
#include "collision/grounds/MovingObjectRecord.h"
#include "core/io/CKStream.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "graphics/scene/CNode.h"

K_REGISTER_CLASS(CDynamicWall);

namespace {
constexpr const char* kDynamicWallRecord = "dynamic wall";
}  // namespace

CDynamicWall::CDynamicWall() : m_pOwner(nullptr), m_pLocal(nullptr), m_LocalBox{}, m_ui8SyncStamp(kFreshStamp) {}

CDynamicWall::~CDynamicWall() { CDynamicWall::ReleaseData(); }

void CDynamicWall::ReleaseData() {
    CWall::ReleaseData();
    CMatrix::Destroy(m_pLocal);
    m_pLocal = nullptr;
    m_pOwner = nullptr;
}

int CDynamicWall::Load(CKStream* a_pStream, int a_iKind) {
    CWall::Load(a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return 1;
    if (!ReadMovingObjectPart(a_pStream, kDynamicWallRecord, &m_LocalBox, &m_pOwner, &m_pLocal)) DropAll();
    m_ui8SyncStamp = kFreshStamp;
    return 1;
}

int CDynamicWall::Save(CKStream*, int) { return 1; }

void CDynamicWall::SyncTransform(uint8_t a_ui8Stamp) {
    // A wall missing one of these parts leaves the stamp untaken, so a later call with the same
    // stamp can still move it.
    if (a_ui8Stamp == m_ui8SyncStamp || !m_pOwner || !m_pOwner->GetFrame() || !m_pLocal || !m_pMatrix || !m_pInverse)
        return;
    m_ui8SyncStamp = a_ui8Stamp;
    // The order matters: the inverse and the world box are taken from the new matrix, and the
    // agent then gets the new box.
    m_pMatrix->SetProduct(m_pLocal, m_pOwner->GetWorldMatrix());
    m_pInverse->SetInverse(m_pMatrix);
    m_Box.SetTransformed(&m_LocalBox, m_pMatrix);
    if (m_pAgent) m_pAgent->SetBox(&m_Box);
}

bool CDynamicWall::RayCast(const CKRaySegment* a_pRay, CCollisionHit* a_pHit, uint8_t a_ui8Cull) {
    return m_pOwner && CWall::RayCast(a_pRay, a_pHit, a_ui8Cull);
}

bool CDynamicWall::QueryCached(CKWallContact* a_pContact, const CVector3* a_pPoint, float a_fLimit) {
    return m_pOwner && CWall::QueryCached(a_pContact, a_pPoint, a_fLimit);
}

bool CDynamicWall::Query(CKWallContact* a_pContact, const CVector3* a_pPoint, float a_fLimit) {
    return m_pOwner && CWall::Query(a_pContact, a_pPoint, a_fLimit);
}
