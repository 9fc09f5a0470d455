#include "gameplay/interfaces/CKFxInterfaces.h"

#include "core/objects/CKYellowPages.h"
#include "gameplay/level/CKFxRecord.h"

CKSrvFxInterface* GetSrvFxInterface() { return dynamic_cast<CKSrvFxInterface*>(CKYellowPages::GetSrvFx()); }

CKFxNodeInterface* BorrowFxNode(const CKFxRecord* a_pRecord, void* a_pOwner, bool a_bOwned) {
    CKSrvFxInterface* pService = GetSrvFxInterface();
    if (!pService || !a_pRecord) return nullptr;
    const uint32_t ui32ClassId = a_pRecord->GetNodeFxClassId();
    uint32_t ui32Count = 0;
    if (a_pRecord->IsGlobal()) {
        CKFxNodeInterface* const* ppNodes = pService->GetGlobalNodes(&ui32Count);
        for (uint32_t i = 0; ppNodes && i < ui32Count; ++i) {
            CKFxNodeInterface* pNode = ppNodes[i];
            if (!pNode || pNode->GetFxClassId() != ui32ClassId) continue;
            // A global node that already plays is re-targeted, not restarted.
            pNode->SetFxRecord(a_pRecord);
            pNode->SetOwner(a_pOwner);
            if (pNode->IsFree()) pNode->Start();
            return pNode;
        }
        return nullptr;
    }
    CKFxNodeInterface* const* ppNodes = pService->FindFxNodes(ui32ClassId, a_pRecord->GetVariant(), &ui32Count);
    for (uint32_t i = 0; ppNodes && i < ui32Count; ++i) {
        CKFxNodeInterface* pNode = ppNodes[i];
        if (!pNode || !pNode->IsFree()) continue;
        pNode->SetFxRecord(a_pRecord);
        if (a_bOwned) pNode->SetFxFlags(pNode->GetFxFlags() | CKFxNodeInterface::kOwned);
        pNode->SetOwner(a_pOwner);
        pNode->Start();
        return pNode;
    }
    return nullptr;
}
