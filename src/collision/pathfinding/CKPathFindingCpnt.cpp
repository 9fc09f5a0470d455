/*
 * Steers one traveller towards its target, a Step at a time. StartAt places the traveller,
 * MoveToNode grades how far the target has moved, and Step locates the traveller, lets React
 * answer that grade and then lets Follow advance the walk. A walk is either direct (WalkDirect) or
 * follows a route held in a slot borrowed from the service (Replan), with door crossings between
 * its legs. Request state, path state and marks such as kAtLegEnd share m_ui32Flags and carry
 * decisions from one Step to the next. The slot must be given back before m_ui8Slot is
 * overwritten.
 */
#include "collision/pathfinding/CKPathFindingCpnt.h"

#include <cmath>

#include "collision/grounds/CKRaySegment.h"
#include "collision/service/CKSrvCollision.h"
#include "collision/grounds/CollisionQueryRecords.h"
#include "collision/pathfinding/areas/CKPFGraphNode.h"
#include "collision/pathfinding/areas/CKPFGraphTransition.h"
#include "collision/pathfinding/CKSrvPathFinding.h"
#include "collision/pathfinding/PFCellSize.h"
#include "core/io/CKStream.h"
#include "core/objects/CKClassRegistry.h"
#include "gameplay/GroundHelpers.h"

K_REGISTER_CLASS(CKPathFindingCpnt);

namespace {

// The bits a level record may not bring: the leg end, the direct and arrival marks and
// both states but their lowest bits.
constexpr uint32_t kLoadClearedFlags = 0x36E;
constexpr uint32_t kLoadSetFlags = 0x90;  // request state 1, path state 1

// Must run right before a grid query: the mover kind is selected through the class, not on this
// node's map, so it is not tied to the node.
void PrepareGrid(CKPFGraphNode* a_pNode, const CKPFMover* a_pMover) {
    CKPFCellMap::SelectMoverKind(a_pMover->GetKinds());
    a_pNode->m_Grid.m_CellMap.SetIgnoreBlocked(!a_pMover->HonoursBlocked());
}

}  // namespace

CKPathFindingCpnt::CKPathFindingCpnt()
    : m_fArrivalTolerance(0.0f),
      m_SteeringPoint{0.0f, 0.0f, 0.0f},
      m_ui32CrossingKey(kCrossingKeyUnset),
      m_ui32WayClass(kWayUnknown),
      m_ui32Status(0),
      m_ui32Flags(kLoadSetFlags),
      m_i16NextRouteNode(-1),
      m_ui8Slot(kNoSlot) {
    InitPathFollowParams(&m_Mover);
    InitPathFollowParams(&m_SavedMover);
}

// A slot becomes idle again only through its Reset, so a component that died holding one would
// keep it from other travellers.
CKPathFindingCpnt::~CKPathFindingCpnt() { ReleaseSlot(); }

// Writes settings only, in the order Load reads them; the slot, positions and steering point are
// left out, so a loaded component has to be given its travel again. Kinds other than 0 write
// nothing and still return 1.
int CKPathFindingCpnt::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    a_pStream->WriteF32(m_fArrivalTolerance);
    a_pStream->WriteU32(m_Mover.m_ui32Flags);
    a_pStream->WriteF32(m_Mover.m_fSize);
    a_pStream->WriteF32(m_Mover.m_fHeightTolerance);
    a_pStream->WriteF32(m_Mover.m_fMaxClimb);
    a_pStream->WriteU32(m_ui32Flags);
    return 1;
}

// Reads everything into locals first, so a read error leaves the component as it was. The return
// value is 1 even then; the error shows only on the stream.
int CKPathFindingCpnt::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const float fTolerance = a_pStream->ReadF32();
    CKPFMover mover;
    mover.m_ui32Flags = a_pStream->ReadU32();
    mover.m_fSize = a_pStream->ReadF32();
    mover.m_fHeightTolerance = a_pStream->ReadF32();
    mover.m_fMaxClimb = a_pStream->ReadF32();
    const uint32_t ui32Flags = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return 1;  // the reader stops at the marked stream

    // Has to come before ResetTravel, which sets m_ui8Slot to kNoSlot without resetting the slot
    // it named.
    ReleaseSlot();
    m_fArrivalTolerance = fTolerance;
    m_Mover = mover;
    // Flags and size are the two values FollowRoute compares at a door to see whether the mover
    // has changed since the travel began.
    m_SavedMover.m_ui32Flags = mover.m_ui32Flags;
    m_SavedMover.m_fSize = mover.m_fSize;
    ResetTravel(ui32Flags);
    return 1;
}

void CKPathFindingCpnt::ResetTravel(uint32_t a_ui32Flags) {
    // Together the two masks fix bits 1 to 9 whatever comes in, while bit 0 and the bits from 10
    // up pass through: 0xFFF becomes 0xC91, and 0 becomes 0x90.
    m_ui32Flags = (a_ui32Flags & ~kLoadClearedFlags) | kLoadSetFlags;
    m_i16NextRouteNode = -1;
    m_ui8Slot = kNoSlot;
    m_ui32CrossingKey = kCrossingKeyUnset;
    m_ui32WayClass = kWayUnknown;
    m_ui32Status = 0;
    m_Current.Reset();
    m_Reference.Reset();
    m_Target.Reset();
}

void CKPathFindingCpnt::Configure(const CKPathFollowRecord* a_pRecord, uint32_t a_ui32MoverFlags, float a_fSize,
                                  float a_fArrivalTolerance) {
    ReleaseSlot();
    m_Mover.m_ui32Flags = a_pRecord->m_ui32MoverFlags;
    m_Mover.m_fSize = a_pRecord->m_fSize;
    m_Mover.m_fHeightTolerance = a_pRecord->m_fHeightTolerance;
    m_Mover.m_fMaxClimb = a_pRecord->m_fMaxClimb;
    ResetTravel(a_pRecord->m_ui32Flags);
    // The character's own mover replaces the record's.
    InitPathFollowParams(&m_Mover);
    m_Mover.m_ui32Flags = a_ui32MoverFlags;
    m_Mover.m_fSize = a_fSize;
    m_SavedMover.m_ui32Flags = m_Mover.m_ui32Flags;
    m_SavedMover.m_fSize = m_Mover.m_fSize;
    // Capped at half a cell and stored squared, because HasReached and MoveToNode compare squared
    // distances. With a half cell of 0.5, a requested 2.0 is cut to 0.5 and kept as 0.25. Save and
    // Load carry the squared value.
    const float fTolerance = std::fmin(a_fArrivalTolerance, g_fPFHalfCellSize);
    m_fArrivalTolerance = fTolerance * fTolerance;
}

// ---- the owner's calls --------------------------------------------------------------------

bool CKPathFindingCpnt::StartAt(const CVector3* a_pPosition) {
    // Old travel is dropped first: with the request state at none, Step reports no target until
    // MoveToNode is called. The mover is saved here as the one this travel starts with.
    ReleaseSlot();
    SetRequestState(REQUEST_NONE);
    m_SavedMover.m_ui32Flags = m_Mover.m_ui32Flags;
    m_SavedMover.m_fSize = m_Mover.m_fSize;
    m_Current.m_Point = *a_pPosition;
    CKSrvPathFinding* pService = CKSrvPathFinding::Get();
    if (pService && pService->Locate(&m_Current) && pService->IsWalkable(&m_Current, &m_Mover)) {
        SetPathState(PATH_STARTED);
        m_ui32Status = 0;
        return true;
    }
    // Not final: a later Step that finds walkable ground enters React with PATH_OFF_DATA, whose
    // default branch plans afresh.
    m_ui32Status = kStatusStartLost;
    SetPathState(PATH_OFF_DATA);
    return false;
}

// Places the target, then grades its move against m_Reference for React to act on at the next
// Step. A node of -1 asks the service to find the area; another value snaps the point into that
// node. Returns false only when no usable point is found, and the request is then
// REQUEST_UNPLACED.
bool CKPathFindingCpnt::MoveToNode(const CVector3* a_pTarget, int16_t a_i16Node) {
    CKSrvPathFinding* pService = CKSrvPathFinding::Get();
    m_Target.m_Point = *a_pTarget;
    if (pService) {
        if (a_i16Node == -1) {
            m_Target.m_i16Node = m_Current.m_i16Node;
            if (!pService->Locate(&m_Target)) {
                const CVector3 point = m_Target.m_Point;
                pService->FindNearestPosition(&m_Target, &point);
            }
        } else {
            m_Target.m_i16Node = a_i16Node;
            pService->SnapIntoNode(&m_Target);
        }
    }
    // A target the mover cannot stand on is replaced by a point its area's grid offers for the
    // mover's size. Without a service there is no node and so no fitted point, which means the
    // code below can rely on pService.
    if (!pService || !pService->IsWalkable(&m_Target, &m_Mover)) {
        CKPFGraphNode* pNode = pService ? pService->GetNode(m_Target.m_i16Node) : nullptr;
        CVector3 fitted;
        bool bFitted = false;
        if (pNode) {
            PrepareGrid(pNode, &m_Mover);
            bFitted = pNode->m_Grid.AdjustTarget(&m_Target.m_Point, &fitted, m_Mover.m_fSize);
        }
        if (!bFitted) {
            m_ui32Status = kStatusNoTarget;
            SetRequestState(REQUEST_UNPLACED);
            return false;
        }
        m_Target.m_Point = fitted;
    }

    // A new target that Step has not yet consumed stays new; grading it again as a small move
    // would lose the full plan it needs.
    const uint32_t ui32Request = GetRequestState();
    if (ui32Request == REQUEST_UNPLACED || ui32Request == REQUEST_NONE || ui32Request == REQUEST_NEW) {
        SetRequestState(REQUEST_NEW);
        m_Reference = m_Target;
        return true;
    }
    if (m_Reference.m_i16Node != m_Target.m_i16Node) {
        SetRequestState(REQUEST_NEW);
        m_Reference = m_Target;
        return true;
    }
    // Both cells start equal, so if the node cannot be fetched the targets count as sharing a cell
    // and the distance alone decides.
    CKPFCell referenceCell{}, targetCell{};
    if (const CKPFGraphNode* pNode = pService->GetNode(m_Target.m_i16Node)) {
        pNode->m_Grid.WorldToCell(&m_Reference.m_Point, &referenceCell);
        pNode->m_Grid.WorldToCell(&m_Target.m_Point, &targetCell);
    }
    if (referenceCell == targetCell) {
        // The stronger grade is kept: a further small move must not hide a change of cell that is
        // still waiting for React.
        if (ui32Request == REQUEST_MOVED_CELL) return true;
        if (DistanceSquaredXZ(m_Target.m_Point, m_Reference.m_Point) > m_fArrivalTolerance) {
            SetRequestState(REQUEST_MOVED_IN_CELL);
            m_Reference = m_Target;
        } else {
            // m_Reference is deliberately not moved here, so small shifts add up. With a squared
            // tolerance of 0.25, steps of 0.2 in one direction give 0.04, then 0.16, then 0.36,
            // and the third is reported as a move.
            SetRequestState(REQUEST_UNCHANGED);
        }
    } else {
        SetRequestState(REQUEST_MOVED_CELL);
        m_Reference = m_Target;
    }
    return true;
}

// Order matters: locate, check the ground, check for a target, React, then Follow. The path state
// on entry is kept apart because the area check below may change it, and React must still answer
// for the state the traveller was in.
uint32_t CKPathFindingCpnt::Step(const CVector3* a_pPosition) {
    CKSrvPathFinding* pService = CKSrvPathFinding::Get();
    const uint32_t ui32EntryPath = GetPathState();
    const int16_t i16PreviousNode = m_Current.m_i16Node;
    m_Current.m_Point = *a_pPosition;
    const bool bLocated = pService && pService->Locate(&m_Current);
    // Leaving the area of the route's leg asks for a new plan (after this frame's reaction).
    if (ui32EntryPath == PATH_ROUTE && m_Current.m_i16Node != i16PreviousNode) SetPathState(PATH_REPLAN);

    // A traveller in a crossing is between two areas and may stand on no walkable cell, so only
    // the other states fall back to StepOffData.
    if (GetPathState() != PATH_CROSSING && !(bLocated && pService->IsWalkable(&m_Current, &m_Mover)))
        return StepOffData(pService);

    const uint32_t ui32Request = GetRequestState();
    if (ui32Request == REQUEST_UNPLACED || ui32Request == REQUEST_NONE) {
        ReleaseSlot();
        SetPathState(PATH_ARRIVED);
        m_ui32Status = kStatusNoTarget;
        return m_ui32Status;
    }

    React(ui32EntryPath);
    // An overflow ends the Step before Follow can ask the slot for another point.
    if (m_ui32Status & PF_OVERFLOW) return m_ui32Status;
    const uint32_t ui32Path = GetPathState();
    if (ui32Path < PATH_ARRIVED || ui32Path > PATH_CROSSING) return m_ui32Status;
    if (!Follow(pService, a_pPosition)) return m_ui32Status;

    // No route: once more with closed doors allowed.
    if (m_ui32Status == PF_FAILED) {
        // The flag is raised just for this one search and lowered again, so later plans avoid
        // closed doors first. Replan carries PF_FAILED over into the new status, which marks the
        // search as a second attempt.
        m_Mover.m_ui32Flags |= CKPFMover::kUseClosedTransitions;
        Replan();
        m_Mover.m_ui32Flags &= ~CKPFMover::kUseClosedTransitions;
    }
    return m_ui32Status;
}

// Leaves the target and steering point untouched; it is the request state of none that makes the
// next Step answer with no target.
void CKPathFindingCpnt::Stop() {
    ReleaseSlot();
    SetRequestState(REQUEST_NONE);
    SetPathState(PATH_STARTED);
    m_ui32Status = 0;
}

// Classifies the way to the steering point and caches the answer until a new crossing or a travel
// reset sets kWayUnknown again. a_pWallTest is read only when the rise is within the height
// tolerance, and must be valid then.
uint32_t CKPathFindingCpnt::GetPathStatus(const CKPFWallTest* a_pWallTest) {
    if (m_ui32WayClass != kWayUnknown) return m_ui32WayClass;
    if (m_ui32Flags & kSingleCrossing) {
        m_ui32WayClass = kWayDoor;
        return m_ui32WayClass;
    }
    CKSrvPathFinding* pService = CKSrvPathFinding::Get();
    CKPFPosition a = m_Current;
    CKPFPosition b;
    b.Set(&m_SteeringPoint, m_Current.m_i16Node);
    if (pService) pService->Locate(&b);
    // Nothing is cached for such a crossing, so the answer stays kWayUnknown and the next call
    // comes back here.
    if (m_ui32CrossingKey != CKPFCrossing::kAnyKey) return m_ui32WayClass;

    // The probes get points and nodes by address, so they work on the copies a and b and leave
    // m_Current alone.
    CKGroundContact contact;
    bool bSameNode = false;
    ProbeGroundInPathCell(&contact, &a.m_Point, &a.m_i16Node, &bSameNode);
    ProbeGroundInPathCell(&contact, &b.m_Point, &b.m_i16Node, &bSameNode);

    const float fRise = b.m_Point.y - a.m_Point.y;
    uint32_t ui32Way;
    // With a height tolerance of 0.5 and a maximum climb of 1.0, a rise of -0.8 is a step down,
    // 0.8 a step up and 1.2 too high; 0.3 counts as level and goes on to the wall casts.
    if (std::fabs(fRise) > m_Mover.m_fHeightTolerance) {
        if (fRise < 0.0f)
            ui32Way = kWayStepDown;
        else if (fRise > m_Mover.m_fMaxClimb)
            ui32Way = kWayTooHigh;
        else
            ui32Way = kWayStepUp;
    } else {
        bool bContact = false;
        if (CKSrvCollision* pCollision = CKSrvCollision::Get()) {
            // Two casts share an origin but end slightly below and slightly above the steering
            // point. One hit is enough to call the way too high; with no collision service it
            // counts as clear.
            for (const float fLift : {-kWallCastLift, kWallCastLift}) {
                CKRaySegment segment;
                segment.m_Origin = a.m_Point;
                segment.m_Delta = CVector3{b.m_Point.x - a.m_Point.x, b.m_Point.y + fLift - a.m_Point.y,
                                           b.m_Point.z - a.m_Point.z};
                CKMoveResult result{};
                if (pCollision->SphereCastWalls(&segment, a_pWallTest->m_fVerticalExtent, &result, nullptr, nullptr,
                                                1) != 0) {
                    bContact = true;
                    break;
                }
            }
        }
        ui32Way = bContact ? kWayTooHigh : kWayClear;
    }
    m_ui32WayClass = ui32Way;
    return m_ui32WayClass;
}

// ---- the per-frame work -------------------------------------------------------------------

bool CKPathFindingCpnt::HasReached(const CVector3* a_pPoint) const {
    // Height is ignored and the tolerance is already squared: an offset of 0.3 in X and 0.4 in Z
    // gives 0.25, which just reaches a stored tolerance of 0.25.
    return DistanceSquaredXZ(*a_pPoint, m_SteeringPoint) <= m_fArrivalTolerance;
}

// Makes the target the new reference, so later moves are graded from here. The path state is left
// to the caller, as some callers still have to walk to this point.
void CKPathFindingCpnt::ArriveAtTarget() {
    m_SteeringPoint = m_Target.m_Point;
    m_Reference = m_Target;
    m_ui32Status = kStatusReached;
}

uint32_t CKPathFindingCpnt::StepOffData(CKSrvPathFinding* a_pService) {
    SetPathState(PATH_OFF_DATA);
    ReleaseSlot();
    const uint32_t ui32Request = GetRequestState();
    // A target that still stands becomes new again, so it is planned from wherever the traveller
    // gets back onto the data.
    if (ui32Request != REQUEST_UNPLACED && ui32Request != REQUEST_NONE) SetRequestState(REQUEST_NEW);
    // Works on a copy, so m_Current keeps the real position. The nearest area is looked up only
    // when Locate found none; if the area is known but the spot is not walkable, that area's own
    // grid is searched.
    CKPFPosition start = m_Current;
    if (start.m_i16Node == -1 && a_pService) a_pService->FindNearestPosition(&start, &m_Current.m_Point);
    CKPFGraphNode* pNode = a_pService ? a_pService->GetNode(start.m_i16Node) : nullptr;
    bool bWayBack = false;
    if (pNode) {
        PrepareGrid(pNode, &m_Mover);
        CVector3 way;
        bWayBack = pNode->m_Grid.AdjustTarget(&start.m_Point, &way, m_Mover.m_fSize);
        if (bWayBack) m_SteeringPoint = way;
    }
    m_ui32Status = bWayBack ? kStatusWayBack : kStatusStartLost;
    return m_ui32Status;
}

// Answers the target's move according to the state on entry to Step. The comparisons with >= rely
// on the request states being ordered from the smallest change to the largest.
void CKPathFindingCpnt::React(uint32_t a_ui32EntryPath) {
    const uint32_t ui32Request = GetRequestState();
    switch (a_ui32EntryPath) {
        case PATH_ARRIVED:
            // For so small a move the new point is taken over without a walk test, unless kRecheck
            // asks for one.
            if (ui32Request == REQUEST_MOVED_IN_CELL && !(m_ui32Flags & kRecheck)) {
                ArriveAtTarget();
                SetRequestState(REQUEST_UNCHANGED);
                SetPathState(PATH_STRAIGHT);
                m_ui32Flags &= ~kDirectFailed;
            } else if (ui32Request >= REQUEST_MOVED_IN_CELL) {
                ReplanOrDirect();
            }
            break;
        case PATH_STRAIGHT:
            if (ui32Request == REQUEST_MOVED_IN_CELL) {
                if (!TryDirect()) {
                    // The old steering point is kept and walked to first; Follow then sees
                    // kArrivalPending and steers on to the moved target. The mark must be set
                    // after TryDirect, which clears it on failure.
                    m_ui32Status = PF_OK;
                    m_ui32Flags |= kArrivalPending;
                }
            } else if (ui32Request >= REQUEST_MOVED_CELL) {
                ReplanOrDirect();
            }
            break;
        case PATH_ROUTE: {
            const bool bInTargetArea = m_Current.m_i16Node == m_Target.m_i16Node;
            if (ui32Request == REQUEST_MOVED_IN_CELL && bInTargetArea) {
                if (!TryDirect()) {
                    m_ui32Flags |= kDirectFailed;
                    // The route's last point has already been handed out and is now out of date.
                    // Swapping PF_ARRIVED for kArrivalPending makes FollowRoute add the short walk
                    // to the new target instead of stopping.
                    if (m_ui32Status & PF_ARRIVED) {
                        m_ui32Flags = (m_ui32Flags & ~kDirectFailed) | kArrivalPending;
                        m_ui32Status &= ~PF_ARRIVED;
                    }
                }
            } else if ((ui32Request == REQUEST_MOVED_CELL && bInTargetArea) || ui32Request == REQUEST_NEW) {
                ReplanOrDirect();
            }
            break;
        }
        case PATH_CROSSING:
            break;
        default:
            // Covers the states with no walk to keep, such as a start, a return from off the data
            // or a replan that found no slot.
            ReplanOrDirect();
            break;
    }
}

// If an earlier direct walk to the moved target failed, the route's end is not yet the arrival:
// the status goes back to PF_OK and kArrivalPending records the last stretch.
void CKPathFindingCpnt::TakeNextPoint(CKSrvPathFinding* a_pService) {
    m_ui32Status = a_pService->GetNextPoint(m_ui8Slot, &m_i16NextRouteNode, &m_SteeringPoint);
    if ((m_ui32Status & PF_ARRIVED) && (m_ui32Flags & kDirectFailed)) {
        m_ui32Status = PF_OK;
        m_ui32Flags = (m_ui32Flags & ~kDirectFailed) | kArrivalPending;
    }
}

bool CKPathFindingCpnt::CanEnterNextArea(CKSrvPathFinding* a_pService) const {
    if (m_i16NextRouteNode == m_Current.m_i16Node) return false;
    const CKPFGraphTransition* pDoor = a_pService->GetTransition(m_Current.m_i16Node, m_i16NextRouteNode);
    return pDoor && pDoor->IsOpen();
}

// Returns true only after TakeNextPoint has refreshed the status, so that Step then checks it for
// a failed search.
bool CKPathFindingCpnt::Follow(CKSrvPathFinding* a_pService, const CVector3* a_pPosition) {
    switch (GetPathState()) {
        case PATH_STRAIGHT:
            if (HasReached(a_pPosition)) {
                if (m_ui32Flags & kArrivalPending)
                    m_ui32Flags &= ~(kDirectFailed | kArrivalPending);
                else
                    SetPathState(PATH_ARRIVED);
                ArriveAtTarget();
                return false;
            }
            if ((m_ui32Flags & kRecheck) && !CanStillWalkStraight()) Replan();
            return false;
        case PATH_ROUTE:
            return FollowRoute(a_pService, a_pPosition);
        case PATH_CROSSING: {
            // The crossing is over only when the traveller is in the next area and also at the
            // steering point. React ignores target moves meanwhile, so they are dealt with here.
            if (m_Current.m_i16Node != m_i16NextRouteNode || !HasReached(a_pPosition)) return false;
            const uint32_t ui32Request = GetRequestState();
            if (ui32Request == REQUEST_MOVED_IN_CELL && m_i16NextRouteNode == m_Target.m_i16Node) {
                if (TryDirect()) return false;
                m_ui32Flags |= kDirectFailed;
                if (m_ui32Status & PF_ARRIVED) {
                    m_ui32Flags = (m_ui32Flags & ~kDirectFailed) | kArrivalPending;
                    m_ui32Status = PF_OK;
                }
            } else if ((ui32Request == REQUEST_MOVED_CELL && m_Current.m_i16Node == m_Target.m_i16Node) ||
                       ui32Request == REQUEST_NEW) {
                ReplanOrDirect();
                return false;
            }
            SetPathState(PATH_ROUTE);
            TakeNextPoint(a_pService);
            if (m_ui32Status & PF_LEG_END) {
                m_ui32Flags |= kAtLegEnd;
                m_ui32Status = PF_OK;
            }
            return true;
        }
        case PATH_ARRIVED:
            if ((m_ui32Flags & kRecheck) && !HasReached(a_pPosition)) Replan();
            return false;
        default:
            return false;
    }
}

// While the search is busy the slot is asked again on each Step. After that nothing happens until
// the steering point is reached, and then the leg end is handled before a pending arrival, the
// arrival and the next point.
bool CKPathFindingCpnt::FollowRoute(CKSrvPathFinding* a_pService, const CVector3* a_pPosition) {
    if (m_ui32Status & PF_BUSY) {
        const uint32_t ui32Previous = m_ui32Status;
        TakeNextPoint(a_pService);
        if (m_ui32Status & PF_BUSY) {
            // TakeNextPoint overwrote the status, so the mark of the second attempt is put back
            // while the search runs.
            if (ui32Previous & PF_FAILED) m_ui32Status |= PF_FAILED;
            return false;
        }
        if (!(m_ui32Status & PF_LEG_END)) return true;
        // The first point may already be the leg's end; if the traveller stands on it and the door
        // cannot be used, the route is useless.
        if (HasReached(a_pPosition) && !CanEnterNextArea(a_pService)) {
            Replan();
            return false;
        }
        m_ui32Flags |= kAtLegEnd;
        m_ui32Status = PF_OK;
        return true;
    }

    if (!HasReached(a_pPosition)) {
        if ((m_ui32Flags & kRecheck) && !CanStillWalkStraight()) Replan();
        return false;
    }
    if (m_ui32Flags & kAtLegEnd) {
        if (!CanEnterNextArea(a_pService)) {
            Replan();
            return false;
        }
        const CKPFGraphTransition* pDoor = a_pService->GetTransition(m_Current.m_i16Node, m_i16NextRouteNode);
        // A crossing list is searched for the first box holding the traveller, falling back on the
        // last crossing. Key bits the saved mover lacks make it wait: a crossing key of 0x6
        // against 0x2 leaves 0x4, while against 0x7 it leaves 0.
        if ((m_Mover.m_ui32Flags != m_SavedMover.m_ui32Flags || m_Mover.m_fSize != m_SavedMover.m_fSize) &&
            pDoor->m_ui32CrossingCount > 0) {
            const CKPFCrossing* pCrossing = &pDoor->m_pCrossings[0];
            if (pDoor->UsesCrossingList()) {
                pCrossing = &pDoor->m_pCrossings[pDoor->m_ui32CrossingCount - 1];
                for (uint32_t i = 0; i < pDoor->m_ui32CrossingCount; ++i)
                    if (pDoor->m_pCrossings[i].m_FirstBox.ContainsPoint(a_pPosition)) {
                        pCrossing = &pDoor->m_pCrossings[i];
                        break;
                    }
            }
            // The travel started with another mover: wait until it holds the door's key.
            if (pCrossing->GetKey() & ~m_SavedMover.GetKey()) return false;
        }
        const CKPFSearchSlot* pSlot = a_pService->GetSlot(m_ui8Slot);
        if (!pSlot) {
            Replan();
            return false;
        }
        // The slot's crossing values are copied out before GetNextPoint below, which works on the
        // same slot. The point it returns is dropped, because the traveller must first reach the
        // next leg's start.
        m_ui32Flags &= ~kAtLegEnd;
        m_SteeringPoint = pSlot->m_NextLegStart;
        m_ui32CrossingKey = pSlot->m_ui32CrossingKey & 0xFF;
        if (pDoor->UsesCrossingList())
            m_ui32Flags &= ~kSingleCrossing;
        else
            m_ui32Flags |= kSingleCrossing;
        SetPathState(PATH_CROSSING);
        CVector3 legEnd;
        a_pService->GetNextPoint(m_ui8Slot, &m_i16NextRouteNode, &legEnd);
        // Forgets the previous crossing's class so that GetPathStatus judges this one.
        m_ui32WayClass = kWayUnknown;
        m_ui32Status = PF_OK | PF_LEG_END;
        return false;
    }
    if (m_ui32Flags & kArrivalPending) {
        // The route ended at the old target, so its slot is no longer needed and the rest is
        // walked straight to the moved one.
        ReleaseSlot();
        m_ui32Flags &= ~(kDirectFailed | kArrivalPending);
        SetPathState(PATH_STRAIGHT);
        ArriveAtTarget();
        return false;
    }
    if (m_ui32Status & PF_ARRIVED) {
        ReleaseSlot();
        SetPathState(PATH_ARRIVED);
        ArriveAtTarget();
        return false;
    }
    TakeNextPoint(a_pService);
    if (m_ui32Status & PF_LEG_END) {
        m_ui32Flags |= kAtLegEnd;
        m_ui32Status = PF_OK;
    }
    return true;
}

// ---- planning -----------------------------------------------------------------------------

void CKPathFindingCpnt::ReleaseSlot() {
    // Callable with or without a slot. The leg-end mark goes too, since it describes the route
    // being given up.
    if (m_ui8Slot != kNoSlot)
        if (CKSrvPathFinding* pService = CKSrvPathFinding::Get())
            if (CKPFSearchSlot* pSlot = pService->GetSlot(m_ui8Slot)) pSlot->Reset();
    m_ui8Slot = kNoSlot;
    m_ui32Flags &= ~kAtLegEnd;
}

void CKPathFindingCpnt::Replan() {
    // Giving the old slot back first means a traveller never holds two, and its own slot is free
    // for the new search.
    ReleaseSlot();
    m_Reference = m_Target;
    CKSrvPathFinding* pService = CKSrvPathFinding::Get();
    m_ui8Slot = pService ? pService->StartSearch(&m_Current, &m_Target, &m_Mover) : kNoSlot;
    if (m_ui8Slot == kNoSlot) {
        // With no slot free, the next Step enters React in this state and tries again.
        SetPathState(PATH_REPLAN);
        m_ui32Status = kStatusNoSlot;
        return;
    }
    const uint32_t ui32Previous = m_ui32Status;
    m_ui32Status = pService->GetNextPoint(m_ui8Slot, &m_i16NextRouteNode, &m_SteeringPoint);
    if (ui32Previous & PF_FAILED) m_ui32Status |= PF_FAILED;
    SetRequestState(REQUEST_UNCHANGED);
    SetPathState(PATH_ROUTE);
    m_ui32Flags &= ~(kAtLegEnd | kDirectFailed | kArrivalPending | kSingleCrossing);
}

// Tries a straight walk inside one area, or a single door when the target lies in another. On
// failure it changes nothing, so a caller can keep its current route; on success it gives up the
// slot.
bool CKPathFindingCpnt::WalkDirect() {
    CKSrvPathFinding* pService = CKSrvPathFinding::Get();
    if (pService && m_Current.m_i16Node == m_Target.m_i16Node) {
        if (pService->CanWalkStraight(&m_Current, &m_Target, &m_Mover, false)) {
            m_SteeringPoint = m_Target.m_Point;
            m_ui32Status = kStatusReached;
            SetRequestState(REQUEST_UNCHANGED);
            SetPathState(PATH_STRAIGHT);
            m_ui32Flags &= ~(kDirectFailed | kArrivalPending);
            ReleaseSlot();
            return true;
        }
    } else if (pService && pService->CanCrossTransition(&m_Current, &m_Target, &m_Mover)) {
        m_SteeringPoint = m_Target.m_Point;
        m_ui32Status = kStatusThroughDoor;
        m_ui32WayClass = kWayUnknown;
        m_ui32CrossingKey = kCrossingKeyDirect;
        SetRequestState(REQUEST_UNCHANGED);
        SetPathState(PATH_STRAIGHT);
        m_ui32Flags = (m_ui32Flags | kSingleCrossing) & ~kArrivalPending;
        ReleaseSlot();
        return true;
    }
    return false;
}

// Unlike ReplanOrDirect, a failure here keeps the slot and its route and only leaves a mark for
// TakeNextPoint and Follow.
bool CKPathFindingCpnt::TryDirect() {
    if (WalkDirect()) return true;
    m_ui32Flags = (m_ui32Flags | kDirectFailed) & ~kArrivalPending;
    return false;
}

// The direct walk comes first because it needs no slot and no search.
bool CKPathFindingCpnt::ReplanOrDirect() {
    if (WalkDirect()) return true;
    Replan();
    return false;
}

bool CKPathFindingCpnt::CanStillWalkStraight() {
    // At a leg's end the steering point leads into another area, so a test within the current one
    // is skipped.
    if (m_ui32Status & PF_LEG_END) return true;
    CKSrvPathFinding* pService = CKSrvPathFinding::Get();
    if (!pService) return false;
    CKPFPosition steering;
    steering.Set(&m_SteeringPoint, m_Current.m_i16Node);
    return pService->CanWalkStraight(&m_Current, &steering, &m_Mover, true);
}
