// Placement, ground and navigation: where a hero may stand and how it is put there.
#include <algorithm>
#include <cmath>

#include "collision/grounds/CGround.h"
#include "collision/pathfinding/CKSrvPathFinding.h"
#include "collision/pathfinding/areas/CKPFGraphNode.h"
#include "collision/pathfinding/areas/CKPFGraphTransition.h"
#include "collision/service/CKSrvCollision.h"
#include "core/math/CMatrix.h"
#include "gameplay/GroundHelpers.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/CSGBranch.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/interfaces/CKHeroServiceInterfaces.h"

namespace hero_placement {

// cos 135°: a direction at least this far from another points back against it.
constexpr float kCosBackward = -0.70710678f;
// Ground points are taken just below the surface, inside the ground.
constexpr float kGroundSink = 0.01f;
// Ground flag bit: the ground has a surface height above its triangles (water).
constexpr uint8_t kGroundHasSurface = 1u << 1;
// Transition flag bits: taken from a list of crossings, and open.
constexpr uint32_t kTransitionUsesList = 1u << 0;
constexpr uint32_t kTransitionOpen = 1u << 2;

}  // namespace hero_placement

// ---------------------------------------------------------------- speed classes

uint8_t CKHkY6Hero::SpeedClassForSpeed(float a_fSpeed) const {
    // Without a group or a class table the count is 0, and the answer is class 0.
    const uint8_t ui8Count = m_pGroup && m_pSpeedClasses ? m_pGroup->GetSpeedClassCount(m_ui8HeroIndex) : 0;
    // The class's speed for the slope it walks on, which is also its lowest speed there.
    const int32_t i32Slope = std::clamp(m_i32SlopeClass, 0, 2);
    // With class speeds 0, 2 and 5, speed 3 gives class 1. Speed 1 also gives class 1, because it
    // is moving, while speed 0 stays in class 0.
    uint8_t ui8Class = 0;
    for (uint8_t i = 0; i < ui8Count; ++i) {
        const CKHeroSpeedClass& c = m_pSpeedClasses[i];
        if (!c.m_ui8EnabledCopy || c.m_ui8Disabled) continue;
        // A moving hero never stays in class 0 while a faster class is enabled.
        if (a_fSpeed >= c.m_afSlopeSpeeds[i32Slope] || (a_fSpeed != 0.0f && ui8Class == 0)) ui8Class = i;
    }
    return ui8Class;
}

void CKHkY6Hero::RestrictSpeedClasses(int8_t a_i8A, int8_t a_i8B) {
    // Only adds marks: a class disabled earlier stays so even if it is named here. Restricting to
    // 1 and 2 and then to 2 and 3 leaves just 2 until ReleaseSpeedClasses. A negative argument
    // matches no class.
    const uint8_t ui8Count = m_pGroup && m_pSpeedClasses ? m_pGroup->GetSpeedClassCount(m_ui8HeroIndex) : 0;
    for (uint8_t i = 0; i < ui8Count; ++i)
        if (i != a_i8A && i != a_i8B) m_pSpeedClasses[i].m_ui8Disabled = 1;
}

void CKHkY6Hero::ReleaseSpeedClasses() {
    const uint8_t ui8Count = m_pGroup && m_pSpeedClasses ? m_pGroup->GetSpeedClassCount(m_ui8HeroIndex) : 0;
    // Lifts the marks of all earlier restrictions at once; the separate enabled byte is not
    // touched.
    for (uint8_t i = 0; i < ui8Count; ++i) m_pSpeedClasses[i].m_ui8Disabled = 0;
}

// ---------------------------------------------------------------- placement

bool CKHkY6HeroBase::PlaceHero(const CVector3* a_pPosition, const CVector3* a_pHeading, bool a_bTellHolder,
                               bool a_bCheckGround, int16_t a_i16Hint, bool a_bKeepMotionState) {
    // Both refusals, a null position and a failed ground check, come before the hero's position,
    // facing or speed is changed, so after false it still stands where it was.
    if (!a_pPosition) return false;
    auto* pHero = static_cast<CKHkY6Hero*>(this);
    CKPFPosition place;
    place.Set(a_pPosition, a_i16Hint);
    // The probe works on a copy, so a refused place does not spoil the hero's own contact.
    CKGroundContact query = m_GroundContact1;
    if (a_bCheckGround) {
        bool bRaised = false;
        if (!pHero->CheckGroundAt(&query, &place, &m_PathClient, false, &bRaised)) return false;
    }
    // Told while m_Position still holds the old place.
    if (a_bTellHolder) NotifyHolderOfRelease();

    // Taken from the checked place and not from the argument, since CheckGroundAt may have moved
    // the point onto the ground or up to a water surface.
    m_Position = place.m_Point;
    if (a_bCheckGround) {
        m_GroundContact1 = m_GroundContact2 = query;
    } else {
        // The next ground probe finds the ground again.
        m_GroundContact1.Reset();
        m_GroundContact2.Reset();
    }
    if (a_pHeading) TryNormalizeXZ(*a_pHeading, &m_Facing);
    // Derived again from the facing so that the angle and the vector agree.
    m_fHeading = m_Facing.GetAngleAroundY();
    m_fSpeed = 0.0f;
    m_fVerticalSpeed = 0.0f;
    // The new place also becomes the one ReturnToLastGround goes back to; otherwise a later return
    // would undo this placement.
    m_FallReference = m_Position;
    SetFlag(CONTROL, 1, WasDrawnLastFrame());

    pHero->MoveBodies();
    // The detectors must not see the jump as a crossing of what lies between.
    if (CKSrvDetectInterface* pDetect = GetSrvDetectInterface(); pDetect && m_pGroup) {
        const uint8_t ui8Slot = m_ui8HeroIndex;
        // The two leader object arrays are indexed by hero slot, so they are read only for a slot
        // below the group's hero count.
        const bool bInSlots = ui8Slot < m_pGroup->m_ui8HeroCount;
        CKObject* apWatched[] = {
            m_pGroup->GetHeroCamera(ui8Slot),
            bInSlots && m_pGroup->m_ppOtherLeaderObjects ? m_pGroup->m_ppOtherLeaderObjects[ui8Slot] : nullptr,
            bInSlots && m_pGroup->m_ppLeaderObjects ? m_pGroup->m_ppLeaderObjects[ui8Slot] : nullptr,
        };
        for (CKObject* pWatched : apWatched)
            if (pWatched) pDetect->ResetPosition(pWatched, m_Position);
    }
    // The path follower has to start again from the new point, or it would go on from the place
    // the hero has left.
    if (!IsSelfLed()) m_PathFollower.StartAt(&m_Position);

    // Push-outs belong to the old place. SnapToWaypoint reads the first one to judge whether the
    // hero was pushed back, so an old value could trigger a false snap.
    for (CVector3& v : m_aPushOuts) v = {0.0f, 0.0f, 0.0f};
    SetFlag(MOTION, 18, false);
    SetFlag(MOTION, 21, false);
    SetFlag(HOLD, 7, false);
    SetFlag(HOLD, 18, false);
    pHero->m_Trajectory.m_ui8PlaceAtEnd = 0;
    // Skipped while a motion rule is already being left, so that a placement made during that step
    // does not start it again.
    if (!a_bKeepMotionState && !pHero->m_bLeavingMotionRule) LeaveRuleSet(m_MotionRules, ClockFrame());
    SetFlag(HOLD, 15, true);
    return true;
}

bool CKHkY6Hero::ReturnToLastGround() {
    if (!IsSelfLed() || GetSlotCount() < 2 || TestFlag(CONTROL, 2)) return false;
    // Copies, because PlaceHero reads its arguments through pointers while it rewrites these same
    // two members.
    const CVector3 lastGround = m_FallReference;
    const CVector3 facing = m_Facing;
    // Without the ground check only a null position can be refused, so the result needs no test.
    // The contacts are reset, and the next probe finds the ground.
    PlaceHero(&lastGround, &facing, true, false, -1, false);
    return true;
}

void CKHkY6Hero::TakeLeadNow() {
    if (!IsSelfLed() || !m_pGroup || GetSlotCount() < 2) return;
    const uint8_t ui8Leader = m_pGroup->m_ui8LeaderIndex;
    // Nothing to switch when this hero leads already or when the group has no leader.
    if (ui8Leader == m_ui8HeroIndex || ui8Leader == kNone) return;
    m_pGroup->RequestLeaderSwitchEx(ui8Leader, m_ui8HeroIndex, false, false, true, false, false);
}

void CKHkY6Hero::MoveNodeToCommonScene() {
    auto* pScene = CSGBranch::GetCommonSectorScene();
    if (!m_pNode || !pScene || m_pNode->m_pParent == pScene) return;
    // Detached first, since a node records a single parent.
    if (m_pNode->m_pParent) m_pNode->m_pParent->RemoveChild(m_pNode);
    pScene->AddChild(m_pNode);
}

// ---------------------------------------------------------------- knock-back

void CKHkY6Hero::KnockBack(const CVector3& a_From, const CVector3& a_Push, int32_t a_i32FacingMode,
                           bool a_bRememberGround) {
    // The push is not a direction: x is the speed along the ground, y the vertical speed, and z
    // scales the braking. A push with only z set therefore does nothing.
    if (a_Push.x == 0.0f && a_Push.y == 0.0f) return;
    SetFlag(MOTION, 24, true);
    CVector3 away;
    // Height is left out, so a source above or below the hero does not tilt the push.
    const CVector3 fromSource{m_Position.x - a_From.x, 0.0f, m_Position.z - a_From.z};
    // Pushed from where it stands: straight back.
    if (!TryNormalizeXZ(fromSource, &away)) away = {-m_Facing.x, 0.0f, -m_Facing.z};
    m_fSpeed = a_Push.x;
    m_fVerticalSpeed = a_Push.y;

    m_StoredMove.m_fAcceleration = m_Tuning.Float(CKHeroTuning::KNOCK_BACK_BRAKING) * a_Push.z;
    m_StoredMove.m_fTurnRate = m_Tuning.Word(85);
    m_StoredMove.m_FacingDirection = away;
    const bool bFacesSource = Vector3Dot(&m_Facing, &away) < 0.0f;
    // Mode 0 keeps the side the hero already shows. Facing (0,0,1) with away (0,0,-1) gives a dot
    // product of -1, so it goes on looking at the source while it flies back. Mode 1 turns it to
    // the source in any case, and other values turn it away.
    const bool bTurnBack = a_i32FacingMode == 1 || (a_i32FacingMode == 0 && bFacesSource);
    m_StoredMove.m_WantedDirection = bTurnBack ? CVector3{-away.x, 0.0f, -away.z} : away;
    m_StoredMove.m_ui8GroundProjection = 0;
    SetFlag(HOLD, 28, false);

    // Only a push upward leaves the ground, and only then is the take-off remembered.
    if (m_fVerticalSpeed == 0.0f) return;
    NotifyCameraJump(true);
    SetFlag(MOTION, 0, true);
    SetLanded(false);
    SetFlag(MOTION, 9, true);
    if (a_bRememberGround) {
        // If the caller does not ask for this, the older reference stays, and ReturnToLastGround
        // goes back to that earlier place.
        m_FallReference = m_Position;
        SetFlag(CONTROL, 1, WasDrawnLastFrame());
    }
}

// ---------------------------------------------------------------- ground and navigation

uint16_t CKHkY6Hero::GetForbiddenGroundMask() const {
    // The group's one 16-bit value of its own record that the group does not read.
    return m_pGroup ? m_pGroup->m_ui16ForbiddenGroundMask : 0;
}

void CKHkY6Hero::FindPathGroundPoint(const CKPFPosition& a_Point, CVector3* a_pOut) {
    // The point's own height serves as the start when there is no path service to give the node's
    // greatest height.
    float fTop = a_Point.m_Point.y;
    if (CKSrvPathFinding* pService = CKSrvPathFinding::Get()) pService->GetNodeMaxHeight(a_Point.m_i16Node, &fTop);
    const CVector3 probe{a_Point.m_Point.x, fTop, a_Point.m_Point.z};
    // A probe of no size: only ground under the point answers.
    const CKCollisionFilter filter{0.0f, 0.0f, m_ui32ProbeInclude, m_ui32ProbeExclude};
    // Starts from the hero's contact but on a copy, so looking under another point does not change
    // the ground the hero stands on.
    CKGroundContact contact = m_GroundContact1;
    srv_collision::FindGround(&filter, &contact, &probe, 1);
    GetContactPoint(&contact, &probe, a_pOut);
    a_pOut->y -= hero_placement::kGroundSink;
}

bool CKHkY6Hero::IsWalkableAt(CKPFPosition* a_pPosition, const CKPFMover* a_pMover, bool a_bSameNodeOnly) {
    CKSrvPathFinding* pService = CKSrvPathFinding::Get();
    if (!pService) return false;
    // Saved first because Locate may write a new node into the position. That change stays even
    // when the answer is false, so pass a copy if the old node still matters.
    const int16_t i16Before = a_pPosition->m_i16Node;
    if (!pService->Locate(a_pPosition)) return false;
    if (a_bSameNodeOnly && a_pPosition->m_i16Node != i16Before) return false;
    return pService->IsInsideNode(a_pPosition) && pService->IsWalkable(a_pPosition, a_pMover);
}

bool CKHkY6Hero::CheckGroundAt(CKGroundContact* a_pQuery, CKPFPosition* a_pPosition, const CKPFMover* a_pMover,
                               bool a_bSameNodeOnly, bool* a_pbRaised) {
    *a_pbRaised = false;
    if (!IsWalkableAt(a_pPosition, a_pMover, a_bSameNodeOnly)) return false;
    bool bSameNode = false;
    // Probed on a copy; the caller's point moves only once the ground has been accepted.
    CKPFPosition probed = *a_pPosition;
    if (!ProbeGroundInPathCell(a_pQuery, &probed.m_Point, &probed.m_i16Node, &bSameNode)) return false;
    const CKGroundObject* pGround = a_pQuery->m_pGround;
    // One shared bit is enough to refuse: ground flags 6 against mask 4 share bit 4. Without a
    // group the mask is 0 and forbids nothing.
    if (pGround && (pGround->GetSurfaceFlags() & GetForbiddenGroundMask())) return false;
    *a_pPosition = probed;
    const auto* pSurface = dynamic_cast<const CGround*>(pGround);
    // The cast gives null for no ground or ground of another type, and the height is then left
    // alone. Ground at 1.0 with a surface at 2.5 puts the point at 2.5 and reports it as raised.
    if (pSurface && (pSurface->GetGroundFlags() & hero_placement::kGroundHasSurface) &&
        pSurface->m_fFurtherValue > a_pPosition->m_Point.y) {
        a_pPosition->m_Point.y = pSurface->m_fFurtherValue;
        *a_pbRaised = true;
    }
    return true;
}

bool CKHkY6Hero::IsTransitionPassable(int16_t a_i16From, int16_t a_i16To) {
    // A node paired with itself also answers false. NavigationClamp then falls back to the start
    // node, which is that same node.
    if (a_i16From == -1 || a_i16To == -1 || a_i16From == a_i16To) return false;
    CKSrvPathFinding* pService = CKSrvPathFinding::Get();
    const CKPFGraphTransition* pTransition = pService ? pService->GetTransition(a_i16From, a_i16To) : nullptr;
    // A transition that uses a list is refused even if it is open and passable for this hero.
    return pTransition && !(pTransition->m_ui32Flags & hero_placement::kTransitionUsesList) &&
           pTransition->IsPassable(&m_PathClient) && (pTransition->m_ui32Flags & hero_placement::kTransitionOpen);
}

void CKHkY6Hero::SnapToWaypoint(CKTimer* a_pFrame, bool a_bForce) {
    if (!a_bForce) {
        if (TestFlag(HOLD, 16) || TestFlag(HOLD, 19)) return;
        if (!TestFlag(MOTION, 20) && !TestFlag(MOTION, 21)) return;
        if (!(m_ui32FollowState & (1u << 1))) return;
        // Only a hero pushed back against its heading leaves its path this way.
        CVector3 moved;
        // The displacement decides first; the first push-out is asked only if the displacement has
        // no horizontal part.
        if (!TryNormalizeXZ(m_Displacement, &moved) && !TryNormalizeXZ(m_aPushOuts[0], &moved)) return;
        // Goes on only when the movement lies within 45° of straight backward: a sideways push has
        // dot product 0 and is ignored, while one at 150° has -0.87 and snaps.
        if (Vector3Dot(&moved, &m_Facing) > hero_placement::kCosBackward) return;
    }
    CKPFPosition waypoint;
    waypoint.Set(&GetWaypoint(), m_PathFollower.m_Current.m_i16Node);
    if (!IsWalkableAt(&waypoint, &m_PathClient, false)) return;
    CVector3 ground;
    FindPathGroundPoint(waypoint, &ground);
    CVector3 direction;
    // Must be worked out before PlaceHero changes m_Position. A hero already standing on the point
    // has no direction to it and is left alone.
    if (!TryNormalizeXZ(ground - m_Position, &direction)) return;
    PlaceHero(&ground, &direction, false, false, -1, false);
    if (!TestFlag(HOLD, 2) && m_pNode) {
        // The node stays where it is drawn and slides after the hero.
        const CVector3 drawn = m_pNode->GetModellingMatrix()->m_Pos;
        // A hero moved from x = 0 to x = 3 while drawn at 0 gets the offset -3. Hold bit 19 then
        // blocks further unforced snaps until it is cleared.
        m_CatchUpOffset = {drawn.x - m_Position.x, drawn.y - m_Position.y, drawn.z - m_Position.z};
        SetFlag(HOLD, 19, true);
    }
    // A gap longer than tuning value 70 is covered with a jump.
    if (Vector3Length(&m_CatchUpOffset) > m_Tuning.Float(70)) TryJump(a_pFrame, true);
}

bool CKHkY6Hero::NavigationClamp(CKTimer* a_pFrame, CVector3* a_pDisplacement, CVector3* a_pProposed) {
    using hero_placement::kCosBackward;
    // Keeps a hero's proposed move on the walkable grid. True means that the proposed point and
    // the displacement were both rewritten; on false the caller goes on with its own values,
    // though the hero itself may have jumped on the way.
    SetFlag(HOLD, 7, false);
    CKSrvPathFinding* pService = CKSrvPathFinding::Get();
    const bool bSelfLed = IsSelfLed();
    // The cases in which the grid does not bind the hero. A self-led hero is bound only with extra
    // bit 23 or hold bit 29 set; another hero is bound unless option bit 15 or extra bit 14 frees
    // it.
    const bool bFree = !pService || TestFlag(MOTION, 31) || TestFlag(EXTRA, 10) ||
                       (bSelfLed && !TestFlag(EXTRA, 23) && !TestFlag(HOLD, 29)) ||
                       (!bSelfLed && (TestFlag(OPTION, 15) || TestFlag(EXTRA, 14))) || TestFlag(OPTION, 22);
    if (bFree) {
        // The follower keeps up with a free hero, so the grid has a current start when it binds
        // again. Hold bit 17 makes that next call check whether the start is walkable.
        m_PathFollower.StartAt(a_pProposed);
        SetFlag(HOLD, 17, true);
        return false;
    }
    if (m_ui32FollowState & (1u << 6)) {
        SetFlag(HOLD, 17, false);
        return false;
    }

    // A copy, because a snap below can restart the follower, and the relocation still needs the
    // node from before.
    const CKPFPosition start = m_PathFollower.m_Current;
    const bool bFollowing = (m_ui32FollowState & (1u << 1)) != 0;
    // Onto the waypoint, checked on the ground; the holder learns of it unless it steers.
    auto snap = [&] {
        const CVector3 waypoint = GetWaypoint();
        const CVector3 facing = m_Facing;
        PlaceHero(&waypoint, &facing, !TestFlag(HOLD, 3), true, -1, false);
    };
    if (TestFlag(HOLD, 17) && !(pService->IsInsideNode(&start) && pService->IsWalkable(&start, &m_PathClient))) {
        const bool bFreeToFall = TestFlag(OPTION, 0) || TestFlag(STATUS, 26);
        // Read before any snap, since PlaceHero clears motion bit 18.
        bool bOtherwise = !TestFlag(MOTION, 18) || bFreeToFall;
        if (TestFlag(MOTION, 18) && TestFlag(MOTION, 4)) {
            if (bFollowing) snap();
            bOtherwise = false;
        } else if (TestFlag(MOTION, 18) && !bFreeToFall && m_aui8ConfigFlags[2]) {
            // Blocked with jumping allowed: jump when the way ahead is free above the step.
            const CVector3 from{m_Position.x, m_Position.y + m_Tuning.Float(38), m_Position.z};
            // The planned move is tried again from tuning value 38 higher up, to see whether only
            // something low is in the way.
            const CVector3 to{from.x + m_PlannedDisplacement.x, from.y + m_PlannedDisplacement.y,
                              from.z + m_PlannedDisplacement.z};
            CVector3 correction{0.0f, 0.0f, 0.0f};
            const int iCode = srv_collision::MoveCylinder(&from, &to, m_Tuning.Float(CKHeroTuning::WALL_RADIUS),
                                                          m_fHeight, &correction);
            // Code 0 leaves the move as proposed, and a hero already in the air does not start a
            // second jump.
            if (iCode == 0) {
                if (!IsAirborne()) TryJump(a_pFrame, true);
                return false;
            }
            CVector3 hit;
            const bool bBacks =
                TryNormalizeXZ(correction, &hit) && Vector3Dot(&hit, &m_WantedDirection) <= kCosBackward;
            // Snaps only if the obstacle pushes back against the wanted direction and hold bit 16
            // is clear, or if motion bit 21 is set. Otherwise the move stays as it is.
            if (!((bBacks && !TestFlag(HOLD, 16)) || TestFlag(MOTION, 21))) return false;
            if (bFollowing) snap();
        }
        if (bOtherwise && !TestFlag(MOTION, 4) && !bFreeToFall) {
            // The snap is only for a hero with no node whose waypoint is not above it.
            if (start.m_i16Node != -1 || GetWaypoint().y > m_Position.y) return false;
            if (bFollowing) snap();
        }
    }

    // Relocation onto the grid.
    CKPFPosition place;
    place.Set(a_pProposed, start.m_i16Node);
    bool bMoved = false;
    if (place.m_i16Node == -1) {
        // A point with no node is replaced by the nearest position. Marking it as moved makes sure
        // the result is written back even if that position is walkable.
        pService->FindNearestPosition(&place, a_pProposed);
        bMoved = true;
    }
    pService->Locate(&place);
    // Going from node 3 to node 5 without a passable transition puts the place back in node 3, and
    // SnapIntoNode then fits the point to that node.
    if (start.m_i16Node != -1 && !IsTransitionPassable(place.m_i16Node, start.m_i16Node))
        place.m_i16Node = start.m_i16Node;
    if (!pService->SnapIntoNode(&place)) bMoved = true;
    const bool bWalkable = pService->IsWalkable(&place, &m_PathClient);
    // A walkable point that needed no change is accepted as it is.
    if (bWalkable && !bMoved) {
        SetFlag(HOLD, 17, false);
        return false;
    }
    if (!bWalkable) {
        if (CKPFGraphNode* pNode = pService->GetNode(place.m_i16Node)) {
            // The cell map has to know this hero's kinds and its rule on blocked cells before the
            // search, or it would pick a cell by other settings. If no free cell is found, the
            // point stays.
            CKPFCellMap::SelectMoverKind(m_PathClient.GetKinds());
            pNode->m_Grid.m_CellMap.SetIgnoreBlocked(!m_PathClient.HonoursBlocked());
            CVector3 free;
            if (pNode->m_Grid.FindNearestFreeCell(&place.m_Point, &free)) place.m_Point = free;
        }
    }

    SetFlag(HOLD, 7, true);
    CVector3 ground;
    FindPathGroundPoint(place, &ground);
    if (IsAirborne() || TestFlag(OPTION, 8)) {
        // A hero in the air keeps its own height over a walkable place and takes the ground's
        // height elsewhere.
        const bool bKeepHeight = pService->IsInsideNode(&place) && pService->IsWalkable(&place, &m_PathClient);
        *a_pProposed = {ground.x, bKeepHeight ? a_pProposed->y : ground.y, ground.z};
    } else {
        *a_pProposed = ground;
    }
    *a_pDisplacement = {a_pProposed->x - m_Position.x, a_pProposed->y - m_Position.y, a_pProposed->z - m_Position.z};
    // The hero is back on the grid, so the next call skips the check of the start.
    SetFlag(HOLD, 17, false);
    return true;
}
