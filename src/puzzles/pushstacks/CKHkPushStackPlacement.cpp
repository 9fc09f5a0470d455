// Putting a push stack on the grid and keeping the world consistent round it: handle
// points, grid snapping, ground queries, clearance, the path cells it blocks, the links
// of a stack of blocks, settling, and the holder's resources in the group.
#include <cmath>

#include "collision/grounds/CCollisionObject.h"
#include "collision/grounds/CKRaySegment.h"
#include "collision/grounds/CollisionQueryRecords.h"
#include "collision/pathfinding/CKSrvPathFinding.h"
#include "collision/pathfinding/PFCellSize.h"
#include "collision/pathfinding/areas/CKPFGraphNode.h"
#include "collision/service/CKSrvCollision.h"
#include "core/math/CMatrix.h"
#include "gameplay/CKGrpMecaBase.h"
#include "graphics/scene/CAnimatedNode.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "heroes/group/CKGrpY6HeroBase.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "puzzles/pushstacks/CKGrpPushStack.h"
#include "puzzles/pushstacks/CKHkPushStack.h"

namespace {

// Longest chain of blocks a walk up a stack or along the group's members follows: bad
// links cannot make it loop for ever.
constexpr uint32_t kPlacementMaxChain = 4096;
// Lower limit for the sphere of a ground query, and the fixed radius of the sphere swept by
// IsPathClear.
constexpr float kPlacementProbeRadius = 0.2f;
// Measured in the horizontal plane by RefreshNeighbours, so height differences between blocks do
// not count.
constexpr float kPlacementNeighbourReach = 2.1f;
// Measured in all three axes from the stone's node, so a stone well above or below the point is
// out of reach.
constexpr float kPlacementStoneReach = 0.5f;

// Brings the world matrix up to date before reading it, since the node may have moved since the
// last update. The node must not be null; callers test it first.
CVector3 PlacementNodePosition(CSGLeaf* a_pNode) {
    a_pNode->UpdateWorldMatrix();
    return a_pNode->GetWorldMatrix()->m_Pos;
}

// +1 for 0, as the axis snapping wants.
float PlacementSign(float a_f) { return a_f < 0.0f ? -1.0f : 1.0f; }

bool PlacementIsStone(const CKHook* a_pHook) { return a_pHook && a_pHook->IsKindOf(class_ids::CKHkPressionStone.Id()); }

// The active pressure stones within reach of the point, in registry order.
template <class F>
void PlacementForEachStoneNear(const CVector3& a_Point, F a_Visit) {
    // The registry is a list of hook pointers ended by null, which is what stops the loop. With no
    // group or no registry the visitor is not called at all.
    CKGrpMecaBase* pMeca = CKHook::GetMecaGroup();
    CKHook* const* ppRegistry = pMeca ? pMeca->GetRegistry() : nullptr;
    if (!ppRegistry) return;
    for (CKHook* const* pp = ppRegistry; *pp; ++pp) {
        CKHook* pHook = *pp;
        if (!PlacementIsStone(pHook) || !pHook->GetNode()) continue;
        const CVector3 position = PlacementNodePosition(pHook->GetNode());
        if (!position.IsWithinDistanceSq(&a_Point, kPlacementStoneReach, kPlacementStoneReach * kPlacementStoneReach))
            continue;
        // The visitor returns true to go on to the next stone and false to end the walk.
        if (!a_Visit(pHook)) return;
    }
}

}  // namespace

// ---------------------------------------------------------------- handle points

void CKHkPushStack::GetHandleDirection(CVector3* a_pOut) const {
    // The result points from the holder's side towards the block, so side 0 (and any value other
    // than 1 to 3) gives +X while its outward axis is -X.
    switch (m_i32HandleSide) {
        case 1: *a_pOut = CVector3::NegXAxis; break;
        case 2: *a_pOut = CVector3::ZAxis; break;
        case 3: *a_pOut = CVector3::NegZAxis; break;
        default: *a_pOut = CVector3::XAxis; break;
    }
}

// Fills the point table: n points for each of the four sides, then two beside the holder. With n =
// 2, sides 0 to 3 take entries 0-1, 2-3, 4-5 and 6-7, and the holder's pair takes 8 and 9. A size
// whose points would not fit in the table leaves it untouched.
void CKHkPushStack::UpdateHandlePoints() {
    const uint32_t n = GetCellsPerSide();
    if (n == 0 || 4 * n + 2 > kHandleCount) return;
    // Stays zero without a holder, and so equals none of the outward axes: no side is then moved
    // farther out. With a holder it becomes the outward axis of the held side, whose points go one
    // cell farther.
    CVector3 push{0.0f, 0.0f, 0.0f};
    if (m_pHero) {
        GetHandleDirection(&push);
        Vector3ScaleInPlace(&push, -1.0f);
    }
    // Outward and along axes of sides 0 to 3 (outward is minus the side's push direction).
    static const CVector3 kOutward[4] = {CVector3::NegXAxis, CVector3::XAxis, CVector3::NegZAxis, CVector3::ZAxis};
    static const CVector3 kAlong[4] = {CVector3::ZAxis, CVector3::ZAxis, CVector3::XAxis, CVector3::XAxis};
    // Sides write separate ranges of the table, so the downward order does not change the points.
    // It does decide whose query is left in m_oGroundContact: the last one made for side 0.
    for (int32_t k = 3; k >= 0; --k)
        SetHandlePoints(kOutward[k], kAlong[k], static_cast<uint32_t>(k) * n, kCellSize,
                        !VectorsDiffer(&kOutward[k], &push));
    // Without a holder or a rig the last two entries keep whatever they held before.
    if (!m_pHero) return;
    CAnimatedNode* pRig = GetRig();
    if (!pRig) return;
    pRig->UpdateWorldMatrix();
    // The rig's right axis gives the holder's two sides, one cell away each way. These points stay
    // at the holder's height, with no ground query.
    const CVector3 right = pRig->GetWorldMatrix()->m_Right;
    const CVector3 holder = *m_pHero->GetPosition();
    CVector3 point;
    Vector3AddScaled(&point, &holder, &right, kCellSize);
    SetHandlePoint(4 * n, point.x, point.y, point.z);
    Vector3AddScaled(&point, &holder, &right, -kCellSize);
    SetHandlePoint(4 * n + 1, point.x, point.y, point.z);
}

void CKHkPushStack::SetHandlePoints(const CVector3& a_Outward, const CVector3& a_Along, uint32_t a_ui32First,
                                    float a_fSpacing, bool a_bFarther) {
    const uint32_t n = GetCellsPerSide();
    const float fN = static_cast<float>(n);
    const float fOut = ((fN + 1.0f) * 0.5f + (a_bFarther ? 1.0f : 0.0f)) * a_fSpacing;
    CVector3 point = GetWorldPosition();
    Vector3AddScaledInPlace(&point, &a_Outward, fOut);
    Vector3AddScaledInPlace(&point, &a_Along, (0.5f - fN * 0.5f) * a_fSpacing);
    for (uint32_t i = a_ui32First; i < a_ui32First + n; ++i) {
        // The query replaces the point with the ground it found, so the next step along starts
        // from that spot and height. When nothing is found the point keeps its previous value.
        FindGroundBelow(&point, kDefaultStart, 0.0f, false);
        SetHandlePoint(i, point.x, point.y, point.z);
        Vector3AddScaledInPlace(&point, &a_Along, a_fSpacing);
    }
}

// Stores the point together with the path node that holds it. An index outside the table is
// ignored, and without the path service the node is -1, which IsCellWalkable reads as not
// walkable.
void CKHkPushStack::SetHandlePoint(uint32_t a_ui32Index, float a_fX, float a_fY, float a_fZ) {
    if (a_ui32Index >= kHandleCount) return;
    CKPFPosition& entry = m_aHandlePoints[a_ui32Index];
    entry.m_Point = {a_fX, a_fY, a_fZ};
    if (CKSrvPathFinding* pService = CKSrvPathFinding::Get())
        pService->Locate(&entry);
    else
        entry.m_i16Node = -1;
}

// Recomputes the handle points of the other blocks of the group near this one. This block's own
// points are left alone, so a caller that needs them must call UpdateHandlePoints itself.
void CKHkPushStack::RefreshNeighbours() {
    if (!m_pGroup) return;
    const CVector3 position = GetWorldPosition();
    uint32_t ui32Steps = 0;
    for (CKEntity* p = m_pGroup->m_pMembers; p && ui32Steps < kPlacementMaxChain; p = p->m_pNextInGroup, ++ui32Steps) {
        if (p == this || !p->IsKindOf(CKHkPushStack::kClassId)) continue;
        CKHkPushStack* pOther = static_cast<CKHkPushStack*>(p);
        const CVector3 other = pOther->GetWorldPosition();
        if (other.IsWithinDistanceXZSq(&position, kPlacementNeighbourReach,
                                       kPlacementNeighbourReach * kPlacementNeighbourReach))
            pOther->UpdateHandlePoints();
    }
}

// ---------------------------------------------------------------- the grid

void CKHkPushStack::SnapToGrid(CVector3* a_pPoint, CVector3* a_pAxis, bool a_bPositionOnly) const {
    // Half a cell of shift puts odd-sized blocks on cell centres and even-sized ones on cell
    // borders. For x at 2.3 cells, odd gives round(2.8) - 0.5 = 2.5 and even gives 2. Without a
    // group the block counts as odd. The height is not changed.
    const float e = m_pGroup && m_pGroup->HasEvenSize() ? 0.0f : kCellSize * 0.5f;
    a_pPoint->x = std::round((a_pPoint->x + e) / kCellSize) * kCellSize - e;
    a_pPoint->z = std::round((a_pPoint->z + e) / kCellSize) * kCellSize - e;
    if (a_bPositionOnly || !a_pAxis) return;
    // Keeps the stronger of the two horizontal components as a unit axis. A tie goes to x, and an
    // axis with neither becomes +X, so the result is never zero. For example (0.6, 0, -0.8)
    // becomes (0, 0, -1).
    if (std::fabs(a_pAxis->z) <= std::fabs(a_pAxis->x))
        *a_pAxis = {PlacementSign(a_pAxis->x), 0.0f, 0.0f};
    else
        *a_pAxis = {0.0f, 0.0f, PlacementSign(a_pAxis->z)};
}

// Works on the modelling matrix, which is relative to the parent node, so the snapping is done in
// the parent's space.
void CKHkPushStack::SnapNodeToGrid(CSGLeaf* a_pNode, bool a_bPositionOnly) {
    if (!a_pNode) return;
    CMatrix* pMatrix = a_pNode->GetModellingMatrix();
    CVector3 point = pMatrix->m_Pos;
    CVector3 axis = pMatrix->m_At;
    SnapToGrid(&point, &axis, a_bPositionOnly);
    MatrixSetPos(pMatrix, &point);
    a_pNode->MarkChanged();
    // Turning comes after the move and uses the snapped axis; with position only, the node keeps
    // its orientation.
    if (!a_bPositionOnly) a_pNode->AlignUpRight(&CVector3::YAxis, &axis);
}

// ---------------------------------------------------------------- ground and clearance

float CKHkPushStack::GetDefaultStartHeight() const {
    // The query must start above what the block may stand under or among. With a height of 2 the
    // start is 2.5 for a plain block, 4.5 for a group block and 6.5 for a tall one; the tall flag
    // wins when both are set.
    float fStart = m_fHeight + 0.5f;
    if (m_ui32Flags & kTallBlock)
        fStart += 2.0f * m_fHeight;
    else if (m_ui32Flags & kGroupBlock)
        fStart += m_fHeight;
    return fStart;
}

// A height of 2 gives 0.3 unless the fine flag asks for the fixed 0.01.
float CKHkPushStack::GetGroundTolerance() const { return (m_ui32Flags & kFineGround) ? 0.01f : 0.15f * m_fHeight; }

// Applies to this block and everything stacked on it, following m_pAbove upwards; blocks
// underneath are not touched.
void CKHkPushStack::SetStackCollisionEnabled(bool a_bEnabled) {
    uint32_t ui32Steps = 0;
    // A hidden block keeps its ground off whatever the query did.
    for (CKHkPushStack* p = this; p && ui32Steps < kPlacementMaxChain; p = p->m_pAbove, ++ui32Steps)
        p->SetCollisionEnabled(a_bEnabled && !p->IsHidden());
}

// Drops a sphere from above the point and moves the point onto the ground found, leaving it
// unchanged when there is none. The full contact stays in m_oGroundContact, which Settle reads
// afterwards, so another query in between would replace it.
int32_t CKHkPushStack::FindGroundBelow(CVector3* a_pPoint, float a_fStart, float a_fMinRadius, bool a_bSteepLift) {
    // kDefaultStart is a marker rather than a height, so it must be passed exactly. Any other
    // value, zero included, is taken as the start above the point.
    const float fStart = a_fStart == kDefaultStart ? GetDefaultStartHeight() : a_fStart;
    const float fRadius = a_fMinRadius > kPlacementProbeRadius ? a_fMinRadius : kPlacementProbeRadius;
    const CKCollisionFilter filter{fRadius, fRadius, 1, 8};
    const CVector3 query{a_pPoint->x, a_pPoint->y + fStart, a_pPoint->z};
    // The block and the blocks on it are no ground for their own query.
    SetCollisionEnabled(false);
    if (m_pAbove) m_pAbove->SetStackCollisionEnabled(false);
    srv_collision::FindGround(&filter, &m_oGroundContact, &query, 1);
    if (m_oGroundContact.m_i32State != CKGroundContact::STATE_NO_GROUND) {
        m_oGroundContact.GetWorldPoint(a_pPoint);
        if (a_bSteepLift) {
            CVector3 normal;
            m_oGroundContact.GetWorldNormal(&normal);
            // An upward component of 0.94 is a slope of about 20 degrees; at that or steeper the
            // point is raised by 0.15.
            if (normal.y <= 0.94f) a_pPoint->y += 0.15f;
        }
    }
    // Collision is set back from visibility, not from its value before the query, so this must run
    // whether or not ground was found.
    SetCollisionEnabled(!IsHidden());
    if (m_pAbove) m_pAbove->SetStackCollisionEnabled(true);
    return m_oGroundContact.m_i32State;
}

// Sweeps a sphere horizontally from one point towards the other at a fixed height above the start;
// the height of the end is ignored. This block's own collision is off during the sweep, but that
// of blocks on it is not. Without the collision service the way counts as clear.
bool CKHkPushStack::IsPathClear(const CVector3& a_From, const CVector3& a_To, float a_fRaise) {
    CKSrvCollision* pCollision = CKSrvCollision::Get();
    if (!pCollision) return true;
    SetCollisionEnabled(false);
    const CKRaySegment segment{{a_From.x, a_From.y + a_fRaise, a_From.z}, {a_To.x - a_From.x, 0.0f, a_To.z - a_From.z}};
    CKMoveResult result{};
    const int iHit = pCollision->SphereCastWalls(&segment, kPlacementProbeRadius, &result, nullptr, nullptr, 1);
    SetCollisionEnabled(!IsHidden());
    // Results 1 to 3 count as blocked, anything else as clear.
    return iHit <= 0 || iHit > 3;
}

// Tests height first, then the path cell. The mover honours blocked cells, so a cell taken through
// BlockCellAt is refused.
bool CKHkPushStack::CanHeroStandAt(const CVector3& a_Point) {
    CKPFMover mover;
    mover.m_ui32Flags = 2u | CKPFMover::kHonourBlocked;
    mover.m_fSize = 0.2f * kCellSize;
    mover.m_fHeightTolerance = 0.2f;
    mover.m_fMaxClimb = 1.0f;
    CVector3 point = a_Point;
    // This overwrites m_oGroundContact, so a caller cannot rely on an earlier contact after this
    // check.
    FindGroundBelow(&point, kDefaultStart, 0.0f, false);
    CAnimatedNode* pRig = GetRig();
    // The ground is compared with the height of the holder's rig, or with the block's own when
    // nobody holds it.
    const float fReference = pRig ? PlacementNodePosition(pRig).y : GetWorldPosition().y;
    if (std::fabs(point.y - fReference) > kReachHeightRatio * m_fHeight) return false;
    CKSrvPathFinding* pService = CKSrvPathFinding::Get();
    // Unlike IsPathClear, a missing service means no here.
    if (!pService) return false;
    CKPFPosition position;
    // The node starts as unknown (-1) and Locate fills it in; if it stays -1, IsCellWalkable
    // refuses the position.
    position.Set(&point, -1);
    pService->Locate(&position);
    return IsCellWalkable(position, mover);
}

bool CKHkPushStack::IsCellWalkable(const CKPFPosition& a_Position, const CKPFMover& a_Mover) {
    if (a_Position.m_i16Node == -1) return false;
    CKSrvPathFinding* pService = CKSrvPathFinding::Get();
    CKPFGraphNode* pNode = pService ? pService->GetNode(a_Position.m_i16Node) : nullptr;
    if (!pNode) return false;
    CKPFGrid& grid = pNode->m_Grid;
    // Floor rather than a plain cast keeps points just outside the grid out: 0.3 cells before the
    // edge gives -1, where a cast would give column 0.
    const float fColumn = std::floor((a_Position.m_Point.x - grid.m_Box.m_Min.x) * g_fPFInvCellSize);
    const float fRow = std::floor((a_Position.m_Point.z - grid.m_Box.m_Min.z) * g_fPFInvCellSize);
    // Must come before the casts to uint8_t below, which would otherwise wrap or be undefined for
    // values out of range. Written as a negated test, it also rejects NaN.
    if (!(fColumn >= 0.0f && fColumn < grid.m_CellMap.m_ui8Columns && fRow >= 0.0f && fRow < grid.m_CellMap.m_ui8Rows))
        return false;
    // The mover kind is set on the class, not on this map, and the blocked setting on the map.
    // Both must be set before GetStepCost, so that the answer follows this mover and not the one
    // asked about before.
    CKPFCellMap::SelectMoverKind(a_Mover.GetKinds());
    grid.m_CellMap.SetIgnoreBlocked(!a_Mover.HonoursBlocked());
    const CKPFCell cell{static_cast<uint8_t>(fColumn), static_cast<uint8_t>(fRow)};
    return !CKPFCellMap::IsBlockedCost(grid.m_CellMap.GetStepCost(cell));
}

// ---------------------------------------------------------------- supports

void CKHkPushStack::FindTargetSupport(CKObject** a_ppPlatform, CKHook** a_ppStone, const CVector3& a_Point, bool,
                                      int32_t) {
    // No class answers to the platform kinds: the platform stays none.
    *a_ppPlatform = nullptr;
    *a_ppStone = nullptr;
    // A free stone is noted and the walk goes on, so the last free one in reach wins. A stone
    // pressed by another block clears the result and ends the walk: with A free and B taken, the
    // outcome is none.
    PlacementForEachStoneNear(a_Point, [&](CKHook* a_pStone) {
        uint32_t ui32Steps = 0;
        for (CKEntity* p = m_pGroup ? m_pGroup->m_pMembers : nullptr; p && ui32Steps < kPlacementMaxChain;
             p = p->m_pNextInGroup, ++ui32Steps)
            if (p != this && p->IsKindOf(CKHkPushStack::kClassId) && static_cast<CKHkPushStack*>(p)->m_pStone == a_pStone) {
                // Another block of the puzzle presses it already.
                *a_ppStone = nullptr;
                return false;
            }
        *a_ppStone = a_pStone;
        return true;
    });
}

// Takes the first stone in reach, whether or not a block presses it, unlike FindTargetSupport.
CKHook* CKHkPushStack::FindStoneAt(const CVector3& a_Point) {
    CKHook* pFound = nullptr;
    PlacementForEachStoneNear(a_Point, [&](CKHook* a_pStone) {
        pFound = a_pStone;
        return false;
    });
    return pFound;
}

CKHkPushStack* CKHkPushStack::FindStackByTopGround(const CKGroundObject* a_pGround) const {
    // Without the null test, a block with no top ground object would match a null ground.
    if (!a_pGround || !m_pGroup) return nullptr;
    uint32_t ui32Steps = 0;
    for (CKEntity* p = m_pGroup->m_pMembers; p && ui32Steps < kPlacementMaxChain; p = p->m_pNextInGroup, ++ui32Steps)
        if (p != this && p->IsKindOf(CKHkPushStack::kClassId) &&
            static_cast<CKHkPushStack*>(p)->GetTopGroundObject() == a_pGround)
            return static_cast<CKHkPushStack*>(p);
    return nullptr;
}

// ---------------------------------------------------------------- path cells

void CKHkPushStack::BlockCellAt(CKPFPosition* a_pPosition, bool a_bBlocked) {
    CKSrvPathFinding* pService = CKSrvPathFinding::Get();
    // Locate comes first because the record may hold a new point with an old node; if the point is
    // on no node, nothing is blocked or freed.
    if (pService && pService->Locate(a_pPosition)) pService->SetPointBlocked(a_pPosition, a_bBlocked);
}

void CKHkPushStack::UpdatePathBlocking(bool a_bOwnCell, bool a_bHeroCell, const CVector3& a_Offset) {
    // A block standing on another holds no cell of its own; the one at the bottom blocks it for
    // the whole stack.
    const bool bStacked = m_pBelow || (m_ui32StateFlags & FLAG_IN_STACK);
    // Frees the cell at the old point, so it must run before m_oBlockCell is overwritten below.
    // With a block on top the cell is not freed.
    if (!bStacked && !m_pAbove) BlockCellAt(&m_oBlockCell, false);
    if (m_oHeroCell.m_i16Node != -1 && m_pHero) {
        // Pulled back with a block on top, the holder's cell stays taken.
        const bool bKeep = GetState() == STATE_PUSH && m_pAbove && std::fabs(m_vPushLocal.x) <= std::fabs(m_vPushLocal.z) &&
                           m_vPushLocal.z < 0.0f;
        // A local push of (0.2, 0, -1) counts as pulling back and keeps the cell; (1, 0, -0.2) is
        // mostly sideways and frees it.
        if (!bKeep) BlockCellAt(&m_oHeroCell, false);
    }
    const CVector3 position = GetWorldPosition();
    // The offset lets the caller take a cell other than the one under the block, such as the one
    // it is about to move to. The point is recorded even when no cell is blocked.
    Vector3Add(&m_oBlockCell.m_Point, &position, &a_Offset);
    if (a_bOwnCell && !bStacked) BlockCellAt(&m_oBlockCell, true);
    if (!m_pHero || !a_bHeroCell) {
        // -1 marks that no holder's cell is recorded, so the next call has none to free.
        m_oHeroCell.m_i16Node = -1;
        return;
    }
    // The holder's hot spot is preferred over the holder's own position, which serves when there
    // is no hero group or no such spot.
    CVector3 point = *m_pHero->GetPosition();
    if (CKGrpY6HeroBase* pHeroes = GetHeroGroup()) {
        const uint8_t ui8Spot = pHeroes->GetHotSpotIndex(m_pHero->GetHeroIndex(), 0);
        if (CSGHotSpot* pSpot = m_pHero->GetAttachNode(ui8Spot)) pSpot->GetWorldPosition(&point);
    }
    m_oHeroCell.m_Point = point;
    BlockCellAt(&m_oHeroCell, true);
}

// ---------------------------------------------------------------- settling and stacks

void CKHkPushStack::Settle() {
    CVector3 point = m_vPlacePosition;
    // A start of 0 probes from the place position itself, so ground higher up is not picked.
    FindGroundBelow(&point, 0.0f, 0.0f, false);
    FindTargetSupport(&m_pPlatform, &m_pStone, point, true, 0);
    CKObject* pFound =
        m_oGroundContact.HasGround() && m_oGroundContact.m_pGround ? dynamic_cast<CKObject*>(m_oGroundContact.m_pGround)
                                                                   : nullptr;
    // Being near a stone is not enough: the ground found must be the stone's own ground object. A
    // block within 0.5 of a stone but resting on the floor beside it drops the stone and keeps the
    // floor as its ground.
    if (!m_pPlatform) {
        CKObject* pStoneTop = m_pStone ? m_pStone->GetGround(0) : nullptr;
        if (pStoneTop && pStoneTop == pFound) {
            m_pGround = pStoneTop;
        } else {
            m_pStone = nullptr;
            m_pGround = pFound;
        }
    }
    AttachToSectorScene();
    CNode* pNode = GetNode();
    if (pNode) pNode->AlignUpRight(&CVector3::YAxis, &m_vFacing);
    // On another block the position comes from the support's node through CommitLanding. Otherwise
    // it is written here, with the height of the stone's node replacing that of the ground contact
    // when a stone is pressed.
    if (m_pBelow) {
        CommitLanding();
    } else if (pNode) {
        CVector3 position = point;
        if (m_pStone && m_pStone->GetNode()) position.y = PlacementNodePosition(m_pStone->GetNode()).y;
        MatrixSetPos(pNode->GetModellingMatrix(), &position);
        pNode->MarkChanged();
    }
    // Records the ground point without blocking the cell; UpdatePathBlocking does the blocking.
    m_oBlockCell.m_Point = point;
    m_vLastPosition = point;
    // Comes last, so that the idle state starts with the ground, the links and the position
    // already set.
    ChangeState(nullptr, STATE_IDLE);
}

void CKHkPushStack::CommitLanding() {
    // A pending landing target replaces the block below; without one, the existing link is
    // confirmed again. Both directions of the link are then set together, and the support's
    // m_pIncoming is cleared now that the landing is done.
    if (m_pLandingOn) m_pBelow = m_pLandingOn;
    if (!m_pBelow) return;
    m_pBelow->m_pAbove = this;
    m_pBelow->m_pIncoming = nullptr;
    if (m_pLandingOn && m_pLandingOn->m_pIncoming == this) m_pLandingOn->m_pIncoming = nullptr;
    m_pLandingOn = nullptr;
    // While a hero holds the block, only the links change and its node stays under its present
    // parent.
    if (!m_pHero) AttachOnSupport(m_pBelow);
}

void CKHkPushStack::AttachOnSupport(CKHkPushStack* a_pSupport) {
    CNode* pNode = GetNode();
    CNode* pSupportNode = a_pSupport ? a_pSupport->GetNode() : nullptr;
    // Refuses a missing node and also a block attached to itself, which would make the scene tree
    // loop.
    if (!pNode || !pSupportNode || pSupportNode == pNode) return;
    pSupportNode->AddChild(pNode);
    // The position is relative to the support, so it must be set after AddChild. The offset is
    // this block's own height, not the support's.
    const CVector3 onTop{0.0f, m_fHeight, 0.0f};
    MatrixSetPos(pNode->GetModellingMatrix(), &onTop);
    pNode->MarkChanged();
}

// Takes the block out of its stack without joining the two parts. In a stack A, B, C from the
// bottom, unlinking B makes A take its path cell again and C start to fall.
void CKHkPushStack::UnlinkStack(bool a_bRelink) {
    if (m_pBelow) {
        m_pBelow->LoseTop();
        m_pBelow = nullptr;
    }
    if (m_pAbove) {
        m_pAbove->DropFromBelow();
        m_pAbove = nullptr;
    }
    // m_pBelow is null by now, so CommitLanding links again only if m_pLandingOn is set.
    if (a_bRelink) CommitLanding();
}

void CKHkPushStack::LoseTop() {
    // Runs while m_pAbove is still set, so UpdatePathBlocking skips freeing the old cell and just
    // blocks the one under the block.
    UpdatePathBlocking(true, false, CVector3::Zero);
    m_pAbove = nullptr;
}

void CKHkPushStack::DropFromBelow() {
    // Must be cleared before UpdatePathBlocking, which would otherwise still see a stacked block
    // and take no cell. Links to blocks higher up are kept, so they stay on this one as it falls.
    m_pBelow = nullptr;
    UpdatePathBlocking(true, false, CVector3::Zero);
    ChangeState(nullptr, STATE_FALL);
}

// ---------------------------------------------------------------- the holder's resources

CAnimatedNode* CKHkPushStack::GetRig() const {
    // Rigs are kept in the group by hero index, so the answer follows the current holder and is
    // null when nobody holds the block.
    return m_pHero && m_pGroup ? m_pGroup->GetRig(m_pHero->GetHeroIndex()) : nullptr;
}

CSGHotSpot* CKHkPushStack::GetRigBlockSpot() const {
    return m_pHero && m_pGroup ? m_pGroup->GetRigBlockSpot(m_pHero->GetHeroIndex()) : nullptr;
}

CSGHotSpot* CKHkPushStack::GetRigHeroSpot() const {
    return m_pHero && m_pGroup ? m_pGroup->GetRigHeroSpot(m_pHero->GetHeroIndex()) : nullptr;
}

CSGHotSpot* CKHkPushStack::GetRigHelperSpot(uint32_t a_ui32Side) const {
    if (!m_pHero || !m_pGroup) return nullptr;
    const uint32_t ui32Hero = m_pHero->GetHeroIndex();
    const uint32_t ui32LiftSide = GetLiftSide();
    // Spot C stands in for the usual one when the lift side matches: lift side 3 replaces B for
    // side 1, and lift side 2 replaces A for any other side.
    if (a_ui32Side == 1)
        return ui32LiftSide == 3 ? m_pGroup->GetRigSpotC(ui32Hero) : m_pGroup->GetRigSpotB(ui32Hero);
    return ui32LiftSide == 2 ? m_pGroup->GetRigSpotC(ui32Hero) : m_pGroup->GetRigSpotA(ui32Hero);
}

CAnimationDictionary* CKHkPushStack::GetHolderAnimSet() const {
    return m_pHero && m_pGroup ? m_pGroup->GetHeroAnimSet(m_pHero->GetHeroIndex()) : nullptr;
}

CAnimationDictionary* CKHkPushStack::GetPartnerAnimSet() const {
    return m_pPartner && m_pGroup ? m_pGroup->GetHeroAnimSet(m_pPartner->GetHeroIndex()) : nullptr;
}

CAnimationDictionary* CKHkPushStack::GetHelperAnimSet(uint32_t a_ui32Helper) const {
    // There are two helper places; a higher index gives null instead of reading past them.
    CKHkY6Hero* pHelper = a_ui32Helper < 2 ? m_pHelpers[a_ui32Helper] : nullptr;
    return pHelper && m_pGroup ? m_pGroup->GetHeroAnimSet(pHelper->GetHeroIndex()) : nullptr;
}

// A block without a group counts as one cell wide, which also keeps UpdateHandlePoints working.
uint32_t CKHkPushStack::GetCellsPerSide() const { return m_pGroup ? m_pGroup->GetCellsPerSide() : 1u; }

// A holder who is not the leader never passes, however long the hold has lasted.
bool CKHkPushStack::IsHeldLongEnough() { return m_pHero && m_pHero->IsLeader() && m_fHoldTime >= kHoldTimeFull; }
