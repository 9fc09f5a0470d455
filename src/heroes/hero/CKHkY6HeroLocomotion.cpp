// The hero's locomotion: moves, ground, walls, jumps and landings, the node.
#include <cmath>

#include "core/math/CMatrix.h"
#include "graphics/scene/CNode.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/hero/HeroFrame.h"

using hero_frame::FlatUnit;

void CKHkY6HeroBase::UpdateGroundReaction(CKTimer* a_pFrame) { ReactToGroundSpecific(a_pFrame); }

void CKHkY6HeroBase::PlaceAt(const CVector3* a_pPosition, const CVector3* a_pDirection) {
    const CMatrix* pMatrix = m_pNode ? m_pNode->GetModellingMatrix() : nullptr;
    if (a_pPosition)
        m_Position = *a_pPosition;
    else if (pMatrix)
        m_Position = pMatrix->m_Pos;
    m_PreviousPosition = m_Position;
    m_PreviousPosition2 = m_Position;
    const CVector3* pDirection = a_pDirection ? a_pDirection : pMatrix ? &pMatrix->m_At : nullptr;
    if (pDirection) FlatUnit(*pDirection, &m_Facing);
    m_fHeading = m_Facing.GetAngleAroundY();
}

void CKHkY6HeroBase::UpdateNode(CKTimer*) {
    if (!m_pNode) return;
    CMatrix* pMatrix = m_pNode->GetModellingMatrix();
    pMatrix->m_At = m_Facing;
    pMatrix->m_Up = {0.0f, 1.0f, 0.0f};
    // right = up x at, so that right x up = at.
    pMatrix->m_Right = {m_Facing.z, 0.0f, -m_Facing.x};
    pMatrix->m_Pos = m_Position;
    pMatrix->m_ui32Flags =
        (pMatrix->m_ui32Flags & ~(CMatrix::kTypeMask | CMatrix::kFlagIdentity)) | CMatrix::kTypeOrthonormal;
    m_pNode->MarkChanged();
}

// Placeholders until the locomotion lands.
void CKHkY6Hero::BuildMoveRequest(CKHeroMoveRequest* a_pOut) { *a_pOut = {}; }
void CKHkY6Hero::ApplyMoveRequest(CKTimer*, const CKHeroMoveRequest&, CVector3*) {}
void CKHkY6Hero::FollowMovingGround(CKTimer*, bool) {}
void CKHkY6Hero::UpdateGroundProbe(float, float) {}
bool CKHkY6Hero::ProbeGround(CKTimer*, CVector3*, const CVector3&, bool, CKGroundObject**) { return true; }
void CKHkY6Hero::SettleOnGround(CKTimer*, const CVector3& a_Target) {
    m_PreviousPosition = m_Position;
    m_Position = a_Target;
}
void CKHkY6Hero::SweepWalls(CVector3*, CVector3*, const CVector3&, bool) {}
void CKHkY6Hero::RegroundFromHotSpot(const CVector3* a_pPosition, const CVector3* a_pDirection) {
    PlaceAt(a_pPosition, a_pDirection);
}
void CKHkY6Hero::OrientNode() {}
void CKHkY6Hero::TryJump(CKTimer*, bool) {}
void CKHkY6Hero::Land() {}
void CKHkY6Hero::SetAirborne(bool a_bOn) { SetFlag(MOTION, 0, a_bOn); }
void CKHkY6Hero::SetLanded(bool a_bOn) { SetFlag(MOTION, 2, a_bOn); }
void CKHkY6Hero::SetJumpStarted(bool a_bOn) { SetFlag(MOTION, 1, a_bOn); }
void CKHkY6Hero::SetMotionBit9(bool a_bOn) { SetFlag(MOTION, 9, a_bOn && IsAirborne()); }
void CKHkY6Hero::SetTiltHold(bool a_bOn) { SetFlag(STATUS, 9, a_bOn); }
void CKHkY6Hero::NotifyCameraJump(bool) {}
uint8_t CKHkY6Hero::FindNextJump(uint8_t) const { return kNone; }
void CKHkY6Hero::ClassifySlope() { m_i32SlopeClass = 0; }
void CKHkY6Hero::StopMotion() { m_fSpeed = m_fVerticalSpeed = 0.0f; }
void CKHkY6Hero::ProjectOnGround(const CVector3& a_Direction, const CVector3&, float a_fLength, CVector3* a_pOut) {
    *a_pOut = {a_Direction.x * a_fLength, a_Direction.y * a_fLength, a_Direction.z * a_fLength};
}
void CKHkY6Hero::BounceOffHazard(uint32_t, uint32_t) {}
void CKHkY6Hero::ResetGroundContacts() {}
