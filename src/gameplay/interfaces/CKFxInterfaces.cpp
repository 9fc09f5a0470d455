/*
 * Finds a node to play effect data and starts it. The data picks the route: global data shares its
 * class's one node, other data takes a free node from the pool of its class and variant.
 */
#include "gameplay/interfaces/CKFxInterfaces.h"

#include "core/objects/CKYellowPages.h"

CKSrvFxInterface* GetSrvFxInterface() { return dynamic_cast<CKSrvFxInterface*>(CKYellowPages::GetSrvFx()); }

CKFxNodeInterface* BorrowFxNode(CKFxDataInterface* a_pData, void* a_pOwner, bool a_bOwned) {
    return BorrowFxNodeFrom(GetSrvFxInterface(), a_pData, a_pOwner, a_bOwned);
}

CKFxNodeInterface* BorrowFxNodeFrom(CKSrvFxInterface* a_pService, CKFxDataInterface* a_pData, void* a_pOwner,
                                    bool a_bOwned) {
    CKSrvFxInterface* pService = a_pService;
    if (!pService || !a_pData) return nullptr;
    const int32_t i32ClassId = a_pData->GetNodeFxClassId();
    if (a_pData->IsGlobal()) {
        CKFxNodeInterface* pNode = pService->FindGlobalNode(i32ClassId);
        if (!pNode) return nullptr;
        // A global node that already plays is re-targeted, not restarted.
        pNode->Play(a_pData, a_pOwner);
        // A reserved node is not free either, so it is re-targeted without a start; a_bOwned has
        // no effect on this route.
        if (pNode->IsFree()) pNode->Start();
        return pNode;
    }
    uint8_t ui8Count = 0;
    CKFxNodeInterface* const* ppNodes = pService->FindFxNodes(i32ClassId, &ui8Count, a_pData->GetVariant());
    for (uint32_t i = 0; ppNodes && i < ui8Count; ++i) {
        CKFxNodeInterface* pNode = ppNodes[i];
        if (!pNode || !pNode->IsFree()) continue;
        pNode->SetFxData(a_pData);
        // Idle 0x01 becomes 0x03, which IsFree refuses; IsOwnedBy also needs the owner set next.
        if (a_bOwned) pNode->SetFxFlags(pNode->GetFxFlags() | CKFxNodeInterface::kOwned);
        pNode->SetOwner(a_pOwner);
        pNode->Start();
        return pNode;
    }
    return nullptr;
}
