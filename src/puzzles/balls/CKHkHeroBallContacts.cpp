// The hero ball against the other volumes (heroes, mechanisms and other balls, which it
// hands its push through their impulse) and against the walls it sweeps past.
#include <cmath>

#include "collision/grounds/CKRaySegment.h"
#include "collision/grounds/CollisionQueryRecords.h"
#include "collision/service/CCollisionQuery.h"
#include "collision/service/CKSrvCollision.h"
#include "collision/service/CollisionPassRecords.h"
#include "collision/volumes/CKBoundingVolume.h"
#include "collision/volumes/CKDynamicBoundingSphere.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "puzzles/balls/CKHkHeroBall.h"

namespace {

// A contact on a box face pushes out along the face only.
bool ContactOnPlane(const CKBoundingVolume* a_pOther) {
    const int32_t i32Shape = a_pOther->GetShapeType();
    return i32Shape == CKBoundingVolume::SHAPE_OBB || i32Shape == CKBoundingVolume::SHAPE_AABB ||
           i32Shape == CKBoundingVolume::SHAPE_SWEPT_AABB;
}

}  // namespace

bool CKHkHeroBall::ResolveVolumeContacts() {
    // One usable contact is settled per call: the loop stops at the first report that passes its
    // filters, then the position is corrected, the velocity changed and the waiting impulse spent.
    // Without a volume nothing is touched, not even the impulse.
    if (!m_pVolume) return false;
    CCollisionQuery* pTaken = nullptr;
    CKBoundingVolume* pOther = nullptr;
    CVector3 n{0.0f, 0.0f, 0.0f};
    float vn = 0.0f;
    const bool bHeroMoves = m_pContactHero && m_pContactHero->GetSpeed() != 0.0f;
    for (auto* pReport = static_cast<CCollisionQuery*>(m_pVolume->m_pReportList); pReport; pReport = pReport->GetNext()) {
        CKBoundingVolume* pFirst = pReport->GetVolume();
        // A report may name the ball on either side of the pair, so the other volume is whichever
        // one is not the ball's own.
        CKBoundingVolume* pCandidate = pFirst == m_pVolume ? pReport->GetOtherVolume() : pFirst;
        if (!pCandidate || !(pCandidate->m_ui16HitFlags & kVolumeSolid)) continue;
        CKObject* pOwner = pCandidate->m_pOwner;
        // A kicked ball passes through the hero it last touched and the receiver of a pass. The
        // owner is tested for null because an ownerless volume would otherwise match an empty hero
        // pointer.
        if ((pOwner == m_pContactHero || pOwner == m_pReceiver) && pOwner && IsKicked()) continue;
        // The normal of the pair runs from its first volume to its second: toward the ball
        // when the ball is the second.
        n = *pReport->GetNormal();
        if (pFirst == m_pVolume) Vector3ScaleInPlace(&n, -1.0f);
        const CVector3 v = Velocity();
        vn = Vector3Dot(&v, &n);
        // A moving contact hero is left to Dribble, which places the ball in front of him; a
        // standing one still blocks it.
        if (pOwner && pOwner == m_pContactHero && bHeroMoves) continue;
        pTaken = pReport;
        pOther = pCandidate;
        break;
    }
    if (!pTaken) {
        m_vImpulse = CVector3{0.0f, 0.0f, 0.0f};
        return false;
    }
    CKObject* pOwner = pOther->m_pOwner;
    CVector3 w{0.0f, 0.0f, 0.0f};
    if (pTaken->HasAllContactFlags(CKCollisionContact::kDepth)) {
        if (ContactOnPlane(pOther)) {
            const float fDepth = pTaken->GetDepth();
            // A quarter of the depth is taken out per pass, and only sideways: depth 0.4 along x
            // moves the ball 0.1, leaving height to the ground probe.
            w = CVector3{0.25f * fDepth * n.x, 0.0f, 0.25f * fDepth * n.z};
        }
    } else if (pTaken->HasAllContactFlags(CKCollisionContact::kTime)) {
        // Back along this frame's motion to the moment of impact.
        const auto* pSphere = dynamic_cast<const CKDynamicBoundingSphere*>(m_pVolume);
        // With an impact at time 0.75 the factor is -0.25, so a displacement of 2 is taken back by
        // 0.5.
        if (pSphere) Vector3Scale(&w, &pSphere->m_Displacement, pTaken->GetTime() - 1.0f);
        if (ContactOnPlane(pOther)) Vector3Scale(&w, &n, Vector3Dot(&w, &n));
    }
    if (pOwner && pOwner == m_pContactHero) Vector3ScaleInPlace(&w, 0.2f);
    if (HasFlag(FLAG_BREAKABLE) && (pOther->m_ui16HitFlags & kVolumeBreaksBalls)) {
        Break(n, false);
        return false;
    }
    CVector3 v = Velocity();
    Vector3AddInPlace(&m_vPosition, &w);
    if (pOwner && pOwner->IsKindOf(CKHkHeroBall::kClassId)) {
        auto* pBall = static_cast<CKHkHeroBall*>(pOwner);
        if (vn < 0.0f) {
            // This ball gives up its approach; the other takes it at its next contact pass.
            Vector3AddScaledInPlace(&v, &n, -vn);
            // The normal points toward this ball and vn is negative, so the product points into
            // the other ball. At vn = -3 this ball gains 3 along the normal and the other is left
            // an impulse of 3 the opposite way. The assignment replaces an impulse still waiting
            // there.
            Vector3Scale(&pBall->m_vImpulse, &n, vn);
            PlayImpact(vn);
        }
        if (m_pContactHero) {
            if (pBall->m_pKickReadyHero && pBall->m_pKickReadyHero != m_pKickReadyHero) pBall->ClearKickReady();
            pBall->m_fPickupLock = 0.3f;
        } else {
            m_fPickupLock = 0.3f;
            ClearKickReady();
        }
    } else if (vn < 0.0f) {
        // With restitution 0.5 and vn = -4, 6 is added along the normal, so the ball leaves at 2.
        Vector3AddScaledInPlace(&v, &n, -(1.0f + m_fRestitution) * vn);
        if (!pOwner || pOwner != m_pContactHero) PlayImpact(vn);
    }
    // The impulse left by another ball is added after the bounce, so it is not reflected, and it
    // is cleared below so that it counts once.
    Vector3AddInPlace(&v, &m_vImpulse);
    SetVelocity(v);
    m_vImpulse = CVector3{0.0f, 0.0f, 0.0f};
    return true;
}

bool CKHkHeroBall::SweepWalls(const CVector3& a_Previous) {
    CKSrvCollision* pCollision = CKSrvCollision::Get();
    if (!pCollision) return false;
    CKRaySegment segment;
    // The swept cylinder starts at the bottom of the ball and is one diameter high, so its origin
    // lies one radius below the centre.
    segment.m_Origin = CVector3{a_Previous.x, a_Previous.y - m_fRadius, a_Previous.z};
    segment.m_Delta = CVector3{m_vPosition.x - a_Previous.x, m_vPosition.y - a_Previous.y, m_vPosition.z - a_Previous.z};
    CKMoveResult result{};
    const int iResult = pCollision->MoveCylinder(&segment, m_fRadius, 2.0f * m_fRadius, &result, nullptr, nullptr, 1);
    if (iResult == 0) return false;
    // This result puts the ball back where the frame began and keeps its velocity; no bounce or
    // wall contact is recorded.
    if (iResult == 1) {
        m_vPosition = a_Previous;
        return false;
    }
    // A wall lower than half the ball is rolled over.
    if ((result.m_ui8Flags & CKMoveResult::kFlagHasHeight) && 0.5f * m_fRadius > result.m_fRoomAbove) return false;
    const CVector3 n = result.m_Normal;
    CVector3 v = Velocity();
    const float vn = Vector3Dot(&v, &n);
    if (vn < 0.0f) {
        Vector3AddScaledInPlace(&v, &n, -(1.0f + m_fRestitution) * vn);
        SetVelocity(v);
        // The approach speed along the normal decides, not the full speed, so a fast ball that
        // grazes the wall can survive.
        if (m_pBreakFx && !HasFlag(FLAG_UNBREAKABLE_WALLS) && -vn > m_fWallBreakSpeed) {
            Break(n, false);
            return true;
        }
        PlayImpact(vn);
    }
    // The correction also applies to a ball already moving away from the wall, and it comes before
    // the wall point is stored.
    Vector3AddInPlace(&m_vPosition, &result.m_Correction);
    SetFlag(FLAG_WALL_TOUCHED, true);
    m_vWallPoint = m_vPosition;
    m_vWallNormal = n;
    return true;
}
