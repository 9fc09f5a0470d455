/*
 * Looks the path-finding service up in the directory on each call and forwards to it, so nothing
 * is cached here and a missing service becomes a plain false.
 */
#include "core/interfaces/CKSrvPathFindingInterface.h"

#include "core/objects/CKYellowPages.h"

CKSrvPathFindingInterface* GetSrvPathFindingInterface() {
    // The cast is checked, so a service of another class answers null as well.
    return dynamic_cast<CKSrvPathFindingInterface*>(CKYellowPages::GetSrvPathFinding());
}

namespace srv_pathfinding {

bool Locate(const CVector3* a_pPoint, int16_t* a_pi16Node) {
    if (CKSrvPathFindingInterface* pService = GetSrvPathFindingInterface())
        return pService->Locate(a_pPoint, a_pi16Node);
    *a_pi16Node = -1;
    return false;
}

bool GetNodeMaxHeight(int16_t a_i16Node, float* a_pfOut) {
    CKSrvPathFindingInterface* pService = GetSrvPathFindingInterface();
    return pService && pService->GetNodeMaxHeight(a_i16Node, a_pfOut);
}

}  // namespace srv_pathfinding
