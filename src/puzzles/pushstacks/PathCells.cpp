#include "puzzles/pushstacks/PathCells.h"

#include "collision/pathfinding/CKSrvPathFinding.h"
#include "core/objects/CKYellowPages.h"

CKSrvPathFinding* GetPathFindingService() {
    CKService* pService = CKYellowPages::GetSrvPathFinding();
    return pService && pService->IsKindOf(CKSrvPathFinding::kClassId) ? static_cast<CKSrvPathFinding*>(pService)
                                                                      : nullptr;
}

bool SetPathBlockedAtPosition(const CVector3& a_Position, bool a_bBlocked) {
    CKSrvPathFinding* pService = GetPathFindingService();
    if (!pService) return false;
    CKPFPosition position;
    position.Set(&a_Position, -1);
    return pService->Locate(&position) && pService->SetPointBlocked(&position, a_bBlocked);
}
