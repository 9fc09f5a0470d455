/*
 * Finds the navigation node that holds a position and hands its grid a square box to block or
 * free; a failed lookup changes nothing.
 */
#include "puzzles/stones/PathBlocking.h"

#include "collision/pathfinding/CKSrvPathFinding.h"
#include "collision/pathfinding/areas/CKPFGraphNode.h"
#include "core/math/CVector3.h"

void SetPathBlockedAround(const CVector3& a_Position, float a_fHalfSize, bool a_bBlocked) {
    auto* pService = CKSrvPathFinding::Get();
    if (!pService) return;
    CKPFPosition position;
    position.Set(&a_Position, -1);
    if (!pService->Locate(&position)) return;
    CKPFGraphNode* pNode = pService->GetNode(position.m_i16Node);
    if (!pNode) return;
    // Both corners share one height; 0.5 around (2, 0, 3) spans x 1.5 to 2.5.
    const CVector3 min = {a_Position.x - a_fHalfSize, a_Position.y, a_Position.z - a_fHalfSize};
    const CVector3 max = {a_Position.x + a_fHalfSize, a_Position.y, a_Position.z + a_fHalfSize};
    pNode->m_Grid.SetBoxBlocked(&min, &max, a_bBlocked);
}
