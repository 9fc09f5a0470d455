/*
 * Finds the path-finding cell under a world position and blocks or frees its square, reporting
 * failure when no service exists.
 */
#include "puzzles/pushstacks/PathCells.h"

#include "collision/pathfinding/CKSrvPathFinding.h"

bool SetPathBlockedAtPosition(const CVector3& a_Position, bool a_bBlocked) {
    CKSrvPathFinding* pService = CKSrvPathFinding::Get();
    if (!pService) return false;
    CKPFPosition position;
    position.Set(&a_Position, -1);
    return pService->Locate(&position) && pService->SetPointBlocked(&position, a_bBlocked);
}
