/*
 * Forwards path-finding questions to the service in the directory of managers, looked up anew on
 * every call, and gives a fixed answer when there is none. Node and height queries then fail,
 * while cells count as passable, so that movement is not blocked.
 */
#include "gameplay/interfaces/CKSrvPathFindingInterface.h"

#include "core/objects/CKYellowPages.h"

CKSrvPathFindingInterface* GetSrvPathFindingInterface() {
    // The cast also turns a service of another type into null, which callers treat as no service.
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

bool IsCellPassable(const CVector3* a_pPoint, int16_t a_i16Node, uint32_t a_ui32MoverFlags) {
    CKSrvPathFindingInterface* pService = GetSrvPathFindingInterface();
    return !pService || pService->IsCellPassable(a_pPoint, a_i16Node, a_ui32MoverFlags);
}

CKPathFollowerInterface* CreateFollower() {
    CKSrvPathFindingInterface* pService = GetSrvPathFindingInterface();
    return pService ? pService->CreateFollower() : nullptr;
}

// With the service gone, the follower is deleted directly through its virtual destructor.
void DestroyFollower(CKPathFollowerInterface* a_pFollower) {
    if (!a_pFollower) return;
    if (CKSrvPathFindingInterface* pService = GetSrvPathFindingInterface())
        pService->DestroyFollower(a_pFollower);
    else
        delete a_pFollower;
}

}  // namespace srv_pathfinding
