// The path-finding service's synchronous queries: locating points, standing and walking
// tests, doors, the nearest position, and blocking areas.
#include <cmath>

#include "collision/pathfinding/areas/CKPFGraphNode.h"
#include "collision/pathfinding/CKPathFindingCpnt.h"
#include "collision/pathfinding/areas/CKPFGraphTransition.h"
#include "collision/pathfinding/CKSrvPathFinding.h"
#include "collision/pathfinding/PFCellSize.h"
#include "core/math/CSegment2D.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"

namespace {

// A cell coordinate from a coordinate in cell units, truncated toward zero; far-off or
// undefined values land outside every grid.
int32_t QueryTruncCell(float a_f) {
    // Written as a negated range so that NaN, which fails every comparison, is caught as well. The
    // bounds also keep the conversion to an integer defined.
    if (!(a_f > -1.0e6f && a_f < 1.0e6f)) return -1000000;
    // Truncation puts -0.5 in cell 0, so a point less than one cell before the minimum edge still
    // counts as in the first cell. Callers that need the exact border test the box as well.
    return static_cast<int32_t>(a_f);
}

// Selects the mover's kind and sets the grid's mask from its blocked-cell flag.
void PrepareGrid(CKPFGrid* a_pGrid, const CKPFMover* a_pMover) {
    // Both settings outlast the call: the kind is shared by all cell maps and the mask stays on
    // this grid. Each query therefore sets them again for its own mover before it reads cells.
    CKPFCellMap::SelectMoverKind(a_pMover->GetKinds());
    a_pGrid->m_CellMap.SetIgnoreBlocked(!a_pMover->HonoursBlocked());
}

bool IsCellBlocked(const CKPFGrid& a_Grid, int32_t a_i32Column, int32_t a_i32Row) {
    // Outside the grid counts as blocked. The test has to come before the narrowing to 8 bits,
    // where column 256 would turn into column 0.
    if (!a_Grid.IsInside(a_i32Column, a_i32Row)) return true;
    return a_Grid.m_CellMap.IsBlocked({static_cast<uint8_t>(a_i32Column), static_cast<uint8_t>(a_i32Row)});
}

// The point at fraction a_fT of the walk, in x and z, at the given height.
CVector3 PointOnWalk(const CVector3& a_From, const CVector3& a_To, float a_fT, float a_fHeight) {
    return {a_From.x + (a_To.x - a_From.x) * a_fT, a_fHeight, a_From.z + (a_To.z - a_From.z) * a_fT};
}

// Which side of its cell a disc reaches past: -1 before, +1 after, 0 neither. False
// when it reaches past the grid's edge.
bool DiscSide(float a_fInCell, float a_fRadius, int32_t a_i32Cell, int32_t a_i32Count, int32_t* a_pi32Side) {
    *a_pi32Side = 0;
    // Offset and radius are in cell units. With radius 0.3, an offset of 0.2 gives -1 and an
    // offset of 0.8 gives +1, as only 0.2 is left after it. One sign is enough while the radius is
    // at most half a cell, since the disc then cannot pass both sides.
    if (a_fRadius > a_fInCell) {
        if (a_i32Cell == 0) return false;
        *a_pi32Side = -1;
    } else if (a_fRadius > 1.0f - a_fInCell) {
        if (a_i32Cell >= a_i32Count - 1) return false;
        *a_pi32Side = 1;
    }
    return true;
}

}  // namespace

bool CKSrvPathFinding::Locate(CKPFPosition* a_pPosition) {
    const CVector3* pPoint = &a_pPosition->m_Point;
    int32_t i32Candidate = -1;
    if (const CKPFGraphNode* pHint = GetNode(a_pPosition->m_i16Node)) {
        // The hinted node wins without a look at its neighbours, so where boxes overlap a moving
        // point stays with the node it already had.
        if (pHint->m_Grid.m_Box.ContainsPoint(pPoint)) {
            i32Candidate = a_pPosition->m_i16Node;
        } else {
            for (uint32_t i = 0; i < pHint->m_ui16TransitionCount && i32Candidate < 0; ++i) {
                const CKPFGraphTransition* pTransition = pHint->m_ppTransitions[i];
                if (!pTransition) continue;
                // A transition without a target, or with one that is not in this level's array,
                // gives -1 here and is passed over. The first target whose box holds the point
                // ends the loop.
                const int32_t i32Target = IndexOfNode(pTransition->m_pTarget);
                if (i32Target >= 0 && m_ppNodes[i32Target]->m_Grid.m_Box.ContainsPoint(pPoint))
                    i32Candidate = i32Target;
            }
        }
    }
    if (i32Candidate < 0) {
        i32Candidate = m_QuadTreeRoot.FindNode(pPoint, m_ppNodes, m_ui16NodeCount);
        // The quadtree's answer is checked against the array too, so an index outside it counts as
        // no node.
        if (!GetNode(i32Candidate)) {
            a_pPosition->m_i16Node = -1;
            return false;
        }
    }
    // Whichever way the candidate was found, a node nested inside it takes precedence. An answer
    // that is no index of the array means there is none, and the candidate stays.
    const uint16_t ui16Refined = m_ppNodes[i32Candidate]->FindNestedNode(pPoint);
    a_pPosition->m_i16Node = static_cast<int16_t>(GetNode(ui16Refined) ? ui16Refined : i32Candidate);
    return true;
}

bool CKSrvPathFinding::Locate(const CVector3* a_pPoint, int16_t* a_pi16Node) {
    CKPFPosition position;
    // The caller's value is read as the hint, so it must be set before the call, to -1 when
    // nothing is known. A failed search overwrites it with -1.
    position.Set(a_pPoint, *a_pi16Node);
    const bool bFound = Locate(&position);
    *a_pi16Node = position.m_i16Node;
    return bFound;
}

bool CKSrvPathFinding::GetNodeMaxHeight(int16_t a_i16Node, float* a_pfOut) {
    const CKPFGraphNode* pNode = GetNode(a_i16Node);
    if (!pNode) return false;
    *a_pfOut = pNode->m_Grid.m_Box.m_Max.y;
    return true;
}

bool CKSrvPathFinding::LocateOnGround(CKPFPosition* a_pPosition) {
    // Only a node of -1 is looked up; any other index is taken as it stands, even if the point has
    // since left that node.
    if (a_pPosition->m_i16Node == -1) Locate(a_pPosition);
    const CKPFGraphNode* pNode = GetNode(a_pPosition->m_i16Node);
    if (!pNode) return false;
    const CAxisAlignedBox& box = pNode->m_Grid.m_Box;
    // The probe starts at the top of the node's box, so the point's own height plays no part in
    // the search for the ground.
    const CVector3 probe{a_pPosition->m_Point.x, box.m_Max.y, a_pPosition->m_Point.z};
    CKGroundContact contact;
    const CKCollisionFilter filter{0.0f, 0.0f, 1, 8};
    srv_collision::FindGround(&filter, &contact, &probe, 1);
    if (contact.m_i32State != CKGroundContact::STATE_ON_OR_ABOVE) return false;
    CVector3 ground;
    contact.GetWorldPoint(&ground);
    // Ground below the box's floor does not belong to this area. The height is written only after
    // this last test, but a node found by Locate above stays in the position even on failure.
    if (ground.y < box.m_Min.y) return false;
    a_pPosition->m_Point.y = ground.y;
    return true;
}

bool CKSrvPathFinding::IsInsideNode(const CKPFPosition* a_pPosition) const {
    const CKPFGraphNode* pNode = GetNode(a_pPosition->m_i16Node);
    return pNode && pNode->m_Grid.m_Box.ContainsPoint(&a_pPosition->m_Point);
}

bool CKSrvPathFinding::IsWalkable(const CKPFPosition* a_pFrom, const CKPFMover* a_pMover) {
    CKPFGraphNode* pNode = GetNode(a_pFrom->m_i16Node);
    if (!pNode) return false;
    CKPFGrid& grid = pNode->m_Grid;
    PrepareGrid(&grid, a_pMover);
    const CVector3& point = a_pFrom->m_Point;
    // The size is taken as a radius and converted to cell units: with cells of 2 units, a size of
    // 0.5 becomes 0.25.
    const float fRadius = a_pMover->m_fSize * g_fPFInvCellSize;
    const float fX = (point.x - grid.m_Box.m_Min.x) * g_fPFInvCellSize;
    const float fZ = (point.z - grid.m_Box.m_Min.z) * g_fPFInvCellSize;
    const int32_t i32Columns = grid.m_CellMap.m_ui8Columns;
    const int32_t i32Rows = grid.m_CellMap.m_ui8Rows;
    int32_t i32Column = QueryTruncCell(fX);
    int32_t i32Row = QueryTruncCell(fZ);
    // A point exactly on the maximum edge belongs to the last cell: with 10 columns, 10.0 becomes
    // column 9 with an in-cell offset of 1.0. A disc of any positive radius then reaches past the
    // grid, so DiscSide refuses it unless a doorway accepts it first.
    if (i32Column == i32Columns) --i32Column;
    if (i32Row == i32Rows) --i32Row;
    // This comes before the doorway test, so a door never makes up for a blocked cell under the
    // centre.
    if (IsCellBlocked(grid, i32Column, i32Row)) return false;

    // An open doorway a character of this size fits through stands clear of the cells.
    const float fMargin = g_fPFHalfCellSize - a_pMover->m_fSize;
    for (uint32_t i = 0; i < pNode->m_ui16TransitionCount; ++i) {
        const CKPFGraphTransition* pTransition = pNode->m_ppTransitions[i];
        // The crossing count must be tested before the first crossing is read below.
        if (!pTransition || pTransition->UsesCrossingList() || !pTransition->IsOpen() ||
            !pTransition->m_ui32CrossingCount || !pTransition->IsPassable(a_pMover))
            continue;
        // The door's box is widened by half a cell less the mover's size: with cells of 2 units
        // and a size of 0.25, by 0.75 on each side. For a size above half a cell the margin is
        // negative and the box shrinks. Height is not compared.
        const CAxisAlignedBox& door = pTransition->m_pCrossings[0].m_FirstBox;
        if (door.m_Min.x - fMargin <= point.x && point.x <= door.m_Max.x + fMargin &&
            door.m_Min.z - fMargin <= point.z && point.z <= door.m_Max.z + fMargin)
            return true;
    }

    const float fInX = fX - static_cast<float>(i32Column);
    const float fInZ = fZ - static_cast<float>(i32Row);
    int32_t i32Sx = 0, i32Sz = 0;
    if (!DiscSide(fInX, fRadius, i32Column, i32Columns, &i32Sx)) return false;
    if (!DiscSide(fInZ, fRadius, i32Row, i32Rows, &i32Sz)) return false;
    // Only the cells the disc reaches into are tested: none when it stays within its own cell, one
    // when it passes a single side.
    if (i32Sx == 0) return i32Sz == 0 || !IsCellBlocked(grid, i32Column, i32Row + i32Sz);
    if (IsCellBlocked(grid, i32Column + i32Sx, i32Row)) return false;
    if (i32Sz == 0) return true;
    if (IsCellBlocked(grid, i32Column, i32Row + i32Sz)) return false;
    // Past two sides, both side cells had to be free to get here; a free diagonal cell then
    // settles it.
    if (!IsCellBlocked(grid, i32Column + i32Sx, i32Row + i32Sz)) return true;
    // The diagonal cell is blocked: the disc must stay off its corner.
    const float fDx = i32Sx < 0 ? fInX : 1.0f - fInX;
    // Distances from the centre to the shared corner. With offsets 0.2 and 0.3 the squared
    // distance is 0.13: a radius of 0.4 (0.16) is refused, a radius of 0.35 (0.1225) passes.
    const float fDz = i32Sz < 0 ? fInZ : 1.0f - fInZ;
    return fDx * fDx + fDz * fDz > fRadius * fRadius;
}

bool CKSrvPathFinding::CanWalkStraight(const CKPFPosition* a_pFrom, const CKPFPosition* a_pTo,
                                       const CKPFMover* a_pMover, bool a_bThin) {
    CKPFGraphNode* pFromNode = GetNode(a_pFrom->m_i16Node);
    CKPFGraphNode* pToNode = GetNode(a_pTo->m_i16Node);
    if (!pFromNode || !pToNode) return false;
    PrepareGrid(&pFromNode->m_Grid, a_pMover);
    PrepareGrid(&pToNode->m_Grid, a_pMover);
    // IsWalkable looks at x and z only and lets a point slightly before the minimum edge through,
    // so the box test is needed for the height and the exact border.
    if (!IsInsideNode(a_pFrom) || !IsWalkable(a_pFrom, a_pMover)) return false;
    if (!IsInsideNode(a_pTo) || !IsWalkable(a_pTo, a_pMover)) return false;
    const CKPFGrid* pGrid = nullptr;
    // The whole walk must lie in one grid. For different nodes, the target's grid is used if its
    // box holds the start, otherwise the start's grid if its box holds the target, as with nested
    // or overlapping areas. Two areas that merely touch at a door are a case for
    // CanCrossTransition.
    if (pFromNode == pToNode || pToNode->m_Grid.m_Box.ContainsPoint(&a_pFrom->m_Point))
        pGrid = &pToNode->m_Grid;
    else if (pFromNode->m_Grid.m_Box.ContainsPoint(&a_pTo->m_Point))
        pGrid = &pFromNode->m_Grid;
    else
        return false;
    const CVector2 a = pGrid->ToCellUnits(&a_pFrom->m_Point);
    const CVector2 b = pGrid->ToCellUnits(&a_pTo->m_Point);
    if (a_bThin) return pGrid->IsLineClear(&a, &b, CKPFGrid::kModeNotBlocked);
    return pGrid->IsStripClear(&a, &b, a_pMover->m_fSize, CKPFGrid::kModeNotBlocked);
}

bool CKSrvPathFinding::CanCrossTransition(const CKPFPosition* a_pFrom, const CKPFPosition* a_pTo,
                                          const CKPFMover* a_pMover) {
    const CKPFGraphTransition* pTransition = GetTransitionBetween(a_pFrom, a_pTo);
    // The same conditions as for the doorways in IsWalkable; only the first crossing is considered
    // afterwards.
    if (!pTransition || pTransition->UsesCrossingList() || !pTransition->IsOpen() ||
        !pTransition->m_ui32CrossingCount || !pTransition->IsPassable(a_pMover))
        return false;
    CVector3 doorOrigin, doorDirection;
    pTransition->m_pCrossings[0].GetDoorLine(&doorOrigin, &doorDirection);
    const CVector3& from = a_pFrom->m_Point;
    const CVector3& to = a_pTo->m_Point;
    // The segments are given as origin and direction in the ground plane, so the y of these 2D
    // vectors is the world's z.
    const CSegment2D walk{{from.x, from.z}, {to.x - from.x, to.z - from.z}};
    const CSegment2D door{{doorOrigin.x, doorOrigin.z}, {doorDirection.x, doorDirection.z}};
    float fT = 0.0f, fU = 0.0f;
    if (!walk.Intersect(&door, &fT, &fU)) return false;
    const float fLength = std::sqrt(walk.m_Direction.x * walk.m_Direction.x + walk.m_Direction.y * walk.m_Direction.y);
    // The mover's size as a fraction of the walk, plus a little slack. For a walk of 10 units and
    // a size of 0.5 this is 0.051: with the door at 0.4, the first part ends at 0.349 and the
    // second starts at 0.451. The piece between them is not tested against cells.
    const float fMargin = a_pMover->m_fSize / fLength + 0.001f;
    // When the start is already within the margin of the door, there is no first part to test.
    if (fT - fMargin > 0.0f) {
        CKPFPosition before;
        // The point takes the start's height, because CanWalkStraight requires it to lie inside
        // the start node's box. The second part uses the target's height and node for the same
        // reason.
        const CVector3 point = PointOnWalk(from, to, fT - fMargin, from.y);
        before.Set(&point, a_pFrom->m_i16Node);
        if (!CanWalkStraight(a_pFrom, &before, a_pMover, false)) return false;
    }
    if (fT + fMargin < 1.0f) {
        CKPFPosition after;
        const CVector3 point = PointOnWalk(from, to, fT + fMargin, to.y);
        after.Set(&point, a_pTo->m_i16Node);
        if (!CanWalkStraight(&after, a_pTo, a_pMover, false)) return false;
    }
    return true;
}

CKPFGraphTransition* CKSrvPathFinding::GetTransition(int32_t a_i32From, int32_t a_i32To) const {
    const CKPFGraphNode* pFrom = GetNode(a_i32From);
    const CKPFGraphNode* pTo = GetNode(a_i32To);
    if (!pFrom || !pTo) return nullptr;
    // Only the first node's own transitions are searched, so an answer for one direction says
    // nothing about the way back.
    const int32_t i32Index = pFrom->FindTransitionTo(pTo);
    return i32Index < 0 ? nullptr : pFrom->m_ppTransitions[i32Index];
}

CKPFGraphTransition* CKSrvPathFinding::GetTransitionBetween(const CKPFPosition* a_pFrom,
                                                            const CKPFPosition* a_pTo) const {
    return GetTransition(a_pFrom->m_i16Node, a_pTo->m_i16Node);
}

CKPFPosition* CKSrvPathFinding::FindNearestPosition(CKPFPosition* a_pOut, const CVector3* a_pPoint) const {
    if (!m_ui16NodeCount) {
        a_pOut->m_Point = *a_pPoint;
        return a_pOut;
    }
    CVector3 best;
    // The first node seeds the result, so with at least one node there is always an answer.
    m_ppNodes[0]->m_Grid.m_Box.ClampPoint(a_pPoint, &best);
    CVector3 delta;
    Vector3Subtract(&delta, &best, a_pPoint);
    float fBest = Vector3LengthSquared(&delta);
    int16_t i16Best = 0;
    for (uint32_t i = 1; i < m_ui16NodeCount; ++i) {
        CVector3 clamped;
        m_ppNodes[i]->m_Grid.m_Box.ClampPoint(a_pPoint, &clamped);
        Vector3Subtract(&delta, &clamped, a_pPoint);
        const float fDistance = Vector3LengthSquared(&delta);
        // Squared distances are enough for comparing. The strict test keeps the lowest index on a
        // tie, so a point inside several boxes gets the first of them; nested nodes get no
        // precedence here, unlike in Locate.
        if (fDistance < fBest) {
            fBest = fDistance;
            best = clamped;
            i16Best = static_cast<int16_t>(i);
        }
    }
    a_pOut->Set(&best, i16Best);
    return a_pOut;
}

bool CKSrvPathFinding::SnapIntoNode(CKPFPosition* a_pPosition) const {
    const CKPFGraphNode* pNode = GetNode(a_pPosition->m_i16Node);
    // Without a node the answer is also false, but the point has not moved.
    if (!pNode) return false;
    const CAxisAlignedBox& box = pNode->m_Grid.m_Box;
    CVector3& point = a_pPosition->m_Point;
    if (box.ContainsPoint(&point)) return true;
    CVector3 clamped;
    box.ClampPoint(&point, &clamped);
    // A little past the border, so that the point is inside by more than rounding.
    CVector3 direction;
    // This direction runs from the point to its clamped place, hence into the box. For a box from
    // 0 to 10 in x and a point at -2, the clamped x is 0 and the result 0.001.
    Vector3Subtract(&direction, &clamped, &point);
    Vector3Normalize(&direction);
    CVector3 pushed;
    Vector3AddScaled(&pushed, &clamped, &direction, 0.001f);
    // A height already within the box is kept. The negated form also replaces a height that is
    // NaN.
    if (!(point.y >= box.m_Min.y && point.y <= box.m_Max.y)) point.y = pushed.y;
    point.x = pushed.x;
    point.z = pushed.z;
    return false;
}

void CKSrvPathFinding::GetCellAndOffset(const CKPFPosition* a_pPosition, float* a_pfDx, float* a_pfDz,
                                        CKPFCell* a_pCell) const {
    const CKPFGraphNode* pNode = GetNode(a_pPosition->m_i16Node);
    // The outputs are left untouched without a node, so the position must be located first. Its
    // point must also lie in the node's box, as a cell outside the grid is not caught before the
    // narrowing to 8 bits.
    if (!pNode) return;
    const CKPFGrid& grid = pNode->m_Grid;
    const CVector3& point = a_pPosition->m_Point;
    int32_t i32Column = QueryTruncCell((point.x - grid.m_Box.m_Min.x) * g_fPFInvCellSize);
    int32_t i32Row = QueryTruncCell((point.z - grid.m_Box.m_Min.z) * g_fPFInvCellSize);
    // On the maximum edge the offset is a full cell: with 10 columns of 2 units and a point 20
    // from the minimum, the column is 9 and the offset 2.
    if (i32Column == grid.m_CellMap.m_ui8Columns) --i32Column;
    if (i32Row == grid.m_CellMap.m_ui8Rows) --i32Row;
    *a_pfDx = point.x - grid.m_Box.m_Min.x - static_cast<float>(i32Column) * g_fPFCellSize;
    *a_pfDz = point.z - grid.m_Box.m_Min.z - static_cast<float>(i32Row) * g_fPFCellSize;
    a_pCell->m_ui8Column = static_cast<uint8_t>(i32Column);
    a_pCell->m_ui8Row = static_cast<uint8_t>(i32Row);
}

uint8_t CKSrvPathFinding::SetAreaBlocked(int32_t a_i32Hint, const CVector3* a_pMin, const CVector3* a_pMax,
                                         bool a_bBlocked) {
    // The hinted node is handled here, whatever the corners say, and the loop below skips it.
    if (CKPFGraphNode* pHint = GetNode(a_i32Hint)) pHint->m_Grid.SetBoxBlocked(a_pMin, a_pMax, a_bBlocked);
    const CVector3 corners[4] = {
        *a_pMin, *a_pMax, {a_pMin->x, a_pMin->y, a_pMax->z}, {a_pMax->x, a_pMax->y, a_pMin->z}};
    int16_t ai16Done[4];
    uint32_t ui32Done = 0;
    for (const CVector3& corner : corners) {
        CKPFPosition position;
        // A hint that does not fit 16 bits becomes -1; cast directly, 65536 would turn into node
        // 0.
        position.Set(&corner, static_cast<int16_t>(a_i32Hint >= -1 && a_i32Hint <= INT16_MAX ? a_i32Hint : -1));
        if (!Locate(&position) || position.m_i16Node == a_i32Hint) continue;
        bool bDone = false;
        // Several corners often share a node. Each one found is noted so that it is marked once,
        // and with four corners the list of four cannot overflow.
        for (uint32_t i = 0; i < ui32Done; ++i) bDone = bDone || ai16Done[i] == position.m_i16Node;
        if (bDone) continue;
        ai16Done[ui32Done++] = position.m_i16Node;
        m_ppNodes[position.m_i16Node]->m_Grid.SetBoxBlocked(a_pMin, a_pMax, a_bBlocked);
    }
    return 1;
}

bool CKSrvPathFinding::SetPointBlocked(const CKPFPosition* a_pPosition, bool a_bBlocked) {
    // A null position is accepted and answered with false.
    CKPFGraphNode* pNode = a_pPosition ? GetNode(a_pPosition->m_i16Node) : nullptr;
    // A node index kept from before the point moved may no longer hold it: the square
    // WorldToCell would clamp to is not the one under the point.
    if (!pNode || !pNode->m_Grid.m_Box.ContainsPoint(&a_pPosition->m_Point)) return false;
    CKPFCell cell;
    pNode->m_Grid.WorldToCell(&a_pPosition->m_Point, &cell);
    pNode->m_Grid.m_CellMap.SetCellBlocked(cell, a_bBlocked);
    return true;
}

// The caller gets the new component and gives it back through DestroyFollower; the service keeps
// no record of it.
CKPathFollowerInterface* CKSrvPathFinding::CreateFollower() { return new CKPathFindingCpnt; }

void CKSrvPathFinding::DestroyFollower(CKPathFollowerInterface* a_pFollower) { delete a_pFollower; }

bool CKSrvPathFinding::IsCellPassable(const CVector3* a_pPoint, int16_t a_i16Node, uint32_t a_ui32MoverFlags) {
    CKPFPosition position;
    position.Set(a_pPoint, a_i16Node);
    CKPFMover mover;
    // Only the flags come from the caller: the size stays at the default set here, not that of the
    // character asking. IsWalkable does not locate the point, so a node of -1 is answered with
    // false.
    InitPathFollowParams(&mover);
    mover.m_ui32Flags = a_ui32MoverFlags;
    return IsWalkable(&position, &mover);
}
