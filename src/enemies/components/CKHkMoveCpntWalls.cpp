// The wall push of the steering: the navigation cells around the enemy push it away
// from the blocked ones, and out to the nearest free cell when it stands among blocked
// cells only.
#include <cmath>

#include "collision/pathfinding/CKPathFindingCpnt.h"
#include "collision/pathfinding/CKSrvPathFinding.h"
#include "collision/pathfinding/PFCellSize.h"
#include "collision/pathfinding/areas/CKPFGraphNode.h"
#include "collision/pathfinding/areas/CKPFGraphTransition.h"
#include "core/runtime/CoreUtilities.h"
#include "enemies/EnemyHelpers.h"
#include "enemies/components/CKHkMoveCpnt.h"

bool IsPointOnTransition(const CKPFGraphNode* a_pNode, const CVector3* a_pPoint, const CKPathFindingCpnt* a_pFollower) {
    const float fMargin = g_fPFHalfCellSize;
    for (uint32_t i = 0; i < a_pNode->m_ui16TransitionCount; ++i) {
        const CKPFGraphTransition* pTransition = a_pNode->m_ppTransitions[i];
        // The count test has to stand before the crossing array is indexed below.
        if (!pTransition || pTransition->UsesCrossingList() || !pTransition->IsOpen() || !pTransition->m_pTarget ||
            pTransition->m_ui32CrossingCount == 0 || !pTransition->IsPassable(&a_pFollower->m_Mover))
            continue;
        if (!pTransition->m_pCrossings[0].m_FirstBox.ContainsPoint(a_pPoint)) continue;
        // The margin widens x and z but not the height. With a half cell of 0.5 and a box from x
        // 10 to 20, a point at 9.6 is accepted and one at 9.4 is not.
        const CAxisAlignedBox& bounds = pTransition->m_pTarget->m_Grid.m_Box;
        if (a_pPoint->x >= bounds.m_Min.x - fMargin && a_pPoint->x <= bounds.m_Max.x + fMargin &&
            a_pPoint->z >= bounds.m_Min.z - fMargin && a_pPoint->z <= bounds.m_Max.z + fMargin &&
            a_pPoint->y >= bounds.m_Min.y && a_pPoint->y <= bounds.m_Max.y)
            return true;
    }
    return false;
}

int CKHkMoveCpnt::CellRepulsion(const bool a_abFree[4], uint32_t a_ui32Quadrant, float a_fRadius, float a_fOffsetX,
                                float a_fOffsetZ, float a_fHalfX, float a_fHalfZ, CVector3* a_pPush) {
    *a_pPush = {0.0f, 0.0f, 0.0f};
    const bool bP = !a_abFree[CORNER_P], bQ = !a_abFree[CORNER_Q], bR = !a_abFree[CORNER_R], bS = !a_abFree[CORNER_S];
    const int iBlocked = int(bP) + int(bQ) + int(bR) + int(bS);
    if (iBlocked == 0) return 1;
    // The 0 tells ComputeWallPush that this block offers no way out, so it looks for a free cell
    // in the whole grid.
    if (iBlocked == 4) return 0;

    // Block units: 0 to 2 across the block, the enemy's own cell one of its quarters.
    const float fX = (a_ui32Quadrant & kQuadrantHighX) ? (a_fOffsetX - a_fHalfX) / a_fHalfX : (a_fOffsetX + a_fHalfX) / a_fHalfX;
    // The block reaches from cell centre to cell centre with the shared corner at 1. For a half
    // size of 0.5, an offset of 0.7 (upper half) becomes 0.4 and an offset of 0.2 (lower half)
    // becomes 1.4.
    const float fZ = (a_ui32Quadrant & kQuadrantHighZ) ? (a_fOffsetZ - a_fHalfZ) / a_fHalfZ : (a_fOffsetZ + a_fHalfZ) / a_fHalfZ;
    // Full strength once the body reaches into the blocked cell; a body as wide as the
    // cell is always pushed fully.
    const float fRamp = a_fHalfZ - a_fRadius;
    // Takes a distance in block units. With a half size of 0.5 and a radius of 0.3 the ramp is 0.2
    // long: 0.2 gives 0.1 / 0.2 = 0.5, and from 0.4 on the push is full. The z half size scales
    // both axes, which relies on square cells; ComputeWallPush passes the same half for both.
    auto strength = [&](float a_fT) {
        if (!(fRamp > 0.0f)) return a_fT > 0.0f ? 1.0f : 0.0f;
        return std::fmin(1.0f, a_fT * a_fHalfZ / fRamp);
    };
    const float fEx = fX * a_fHalfX, fEz = fZ * a_fHalfZ;
    const float fHighX = 2.0f * a_fHalfX, fHighZ = 2.0f * a_fHalfZ;
    auto away = [&](float a_fCx, float a_fCz, float a_fT) {
        const CVector3 d = NormalizedXZ(CVector3{fEx - a_fCx, 0.0f, fEz - a_fCz});
        Vector3Scale(a_pPush, &d, strength(a_fT));
    };
    auto toward = [&](float a_fCx, float a_fCz, float a_fT) {
        const CVector3 d = NormalizedXZ(CVector3{a_fCx - fEx, 0.0f, a_fCz - fEz});
        Vector3Scale(a_pPush, &d, strength(a_fT));
    };

    // One blocked cell pushes away from its centre, which is a corner of the block. The smaller of
    // the two axis distances counts, so the push fades to zero at the block edges farthest from
    // that cell; 2 - max for S is the same rule mirrored.
    if (iBlocked == 1) {
        if (bP) away(fHighX, fHighZ, std::fmin(fX, fZ));
        if (bQ) away(0.0f, fHighZ, std::fmin(2.0f - fX, fZ));
        if (bR) away(fHighX, 0.0f, std::fmin(fX, 2.0f - fZ));
        if (bS) away(0.0f, 0.0f, 2.0f - std::fmax(fX, fZ));
    } else if (iBlocked == 3) {
        // With one free cell left the pull is toward its centre. The axis still farther from it
        // sets the strength, which reaches zero only at that centre.
        if (!bP) toward(fHighX, fHighZ, 2.0f - std::fmin(fX, fZ));
        if (!bQ) toward(0.0f, fHighZ, std::fmax(2.0f - fZ, fX));
        if (!bR) toward(fHighX, 0.0f, std::fmax(2.0f - fX, fZ));
        if (!bS) toward(0.0f, 0.0f, std::fmax(fX, fZ));
    } else if (bP && bQ) {
        *a_pPush = {0.0f, 0.0f, -strength(fZ)};
    } else if (bR && bS) {
        *a_pPush = {0.0f, 0.0f, strength(2.0f - fZ)};
    } else if (bP && bR) {
        *a_pPush = {-strength(fX), 0.0f, 0.0f};
    } else if (bQ && bS) {
        *a_pPush = {strength(2.0f - fX), 0.0f, 0.0f};
    } else if (bP && bS) {
        // P and S block one diagonal, so the nearer of the free cells Q and R is chosen, R on a
        // tie. At x 0.4, z 1.2 that is Q, with a strength taken from max(0.8, 0.4) = 0.8.
        if (fX < fZ)
            toward(0.0f, fHighZ, std::fmax(2.0f - fZ, fX));
        else
            toward(fHighX, 0.0f, std::fmax(2.0f - fX, fZ));
    } else {  // Q and R
        // The other diagonal: x + z below 2 means S is nearer than P, and a tie goes to P.
        if (fX < 2.0f - fZ)
            toward(0.0f, 0.0f, std::fmin(fX, fZ));
        else
            toward(fHighX, fHighZ, std::fmin(2.0f - fX, 2.0f - fZ));
    }
    return 1;
}

void CKHkMoveCpnt::ComputeWallPush(const CVector3* a_pPosition, CVector3* a_pPush,
                                   CKPathFindingCpnt* a_pFollower) const {
    *a_pPush = {0.0f, 0.0f, 0.0f};
    auto* pService = CKSrvPathFinding::Get();
    if (!pService) return;
    CKPFPosition position;
    // The follower's current node is where the search for the enemy's node begins; the node used
    // below is the one Locate leaves in the position.
    position.Set(a_pPosition, a_pFollower->m_Current.m_i16Node);
    if (!pService->Locate(&position)) return;
    CKPFGraphNode* pNode = pService->GetNode(position.m_i16Node);
    if (!pNode) return;
    CKPFGrid& grid = pNode->m_Grid;

    float fOffsetX = 0.0f, fOffsetZ = 0.0f;
    CKPFCell cell{0, 0};
    pService->GetCellAndOffset(&position, &fOffsetX, &fOffsetZ, &cell);
    // The cell size is the level's (1 by default).
    const float fHalf = g_fPFHalfCellSize, fCell = g_fPFCellSize;
    uint32_t ui32Quadrant = 0;
    if (fOffsetX >= fHalf) ui32Quadrant |= kQuadrantHighX;
    if (fOffsetZ >= fHalf) ui32Quadrant |= kQuadrantHighZ;
    // The steps lead to the neighbours sharing the nearest corner. An offset of exactly half a
    // cell counts as the upper half.
    const int32_t i32StepX = (ui32Quadrant & kQuadrantHighX) ? 1 : -1;
    const int32_t i32StepZ = (ui32Quadrant & kQuadrantHighZ) ? 1 : -1;

    // Both settings steer what GetStepCost answers, so they must be made before isFree is first
    // called. The mover kind is set for the class, not for this grid, and neither setting is put
    // back afterwards.
    CKPFCellMap::SelectMoverKind(a_pFollower->m_Mover.GetKinds());
    grid.m_CellMap.SetIgnoreBlocked(!a_pFollower->m_Mover.HonoursBlocked());
    // A neighbour outside the grid is free when the enemy may step there into the next node.
    auto isFree = [&](int32_t a_i32Dx, int32_t a_i32Dz) {
        // Signed 32-bit indices let a step below column or row 0 show as -1 for IsInside;
        // narrowing to a byte comes after that test.
        const int32_t i32Column = cell.m_ui8Column + a_i32Dx, i32Row = cell.m_ui8Row + a_i32Dz;
        if (grid.IsInside(i32Column, i32Row)) {
            const uint8_t ui8Cost =
                grid.m_CellMap.GetStepCost({static_cast<uint8_t>(i32Column), static_cast<uint8_t>(i32Row)});
            return !IsNoneId7(&ui8Cost);
        }
        const CVector3 beyond{a_pPosition->x + static_cast<float>(a_i32Dx) * fCell, a_pPosition->y,
                              a_pPosition->z + static_cast<float>(a_i32Dz) * fCell};
        return IsPointOnTransition(pNode, &beyond, a_pFollower);
    };
    // The enemy's cell is the block's quarter away from the corner on each axis.
    const bool bOwnHighX = !(ui32Quadrant & kQuadrantHighX), bOwnHighZ = !(ui32Quadrant & kQuadrantHighZ);
    // For an enemy in the high x, low z part of its cell the steps are +1 and -1: its own cell is
    // Q, P is one column up, S one row down, and R lies diagonally across.
    auto quarterFree = [&](bool a_bHighX, bool a_bHighZ) {
        return isFree(a_bHighX == bOwnHighX ? 0 : i32StepX, a_bHighZ == bOwnHighZ ? 0 : i32StepZ);
    };
    bool abFree[4];
    abFree[CORNER_P] = quarterFree(true, true);
    abFree[CORNER_Q] = quarterFree(false, true);
    abFree[CORNER_R] = quarterFree(true, false);
    abFree[CORNER_S] = quarterFree(false, false);

    // The radius used here is the mover's size, not m_fBodyRadius.
    if (CellRepulsion(abFree, ui32Quadrant, a_pFollower->m_Mover.m_fSize, fOffsetX, fOffsetZ, fHalf, fHalf, a_pPush))
        return;
    CVector3 free;
    // This push has full strength whatever the distance. If no free cell is found, it stays at the
    // zero CellRepulsion wrote.
    if (grid.FindNearestFreeCell(a_pPosition, &free))
        *a_pPush = NormalizedXZ(free - *a_pPosition);
}
