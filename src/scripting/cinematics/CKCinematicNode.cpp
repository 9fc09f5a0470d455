#include "scripting/cinematics/CKCinematicNode.h"

#include "core/loading/RecordErrors.h"
#include "scripting/cinematics/CKCinematicScene.h"
#include "scripting/cinematics/CKSrvCinematic.h"

namespace {

// A chain of starts deeper or longer than any scene's graph needs is a loop of nodes
// restarting each other: the depth keeps the stack, the count keeps the frame.
constexpr uint32_t kChainMaxDepth = 256;
constexpr uint32_t kChainMaxStarts = 4096;

}  // namespace

int CKCinematicNode::HandleMessage(uint16_t a_ui16Message, void*) {
    if (a_ui16Message == kMsgStart) {
        if (!IsActive() && m_pScene && m_pScene->IsPlaying()) {
            Prepare();
            Start();
        }
        return 0;
    }
    if (a_ui16Message == kMsgStop) {
        if (IsActive()) Stop();
        return 0;
    }
    return 1;
}

void CKCinematicNode::StartInChain(CKCinematicNode* a_pNode, bool a_bPrepare) {
    if (!a_pNode) return;
    CKCinematicScene* pScene = m_pScene;
    if (pScene) {
        if (pScene->m_ui32CascadeDepth >= kChainMaxDepth || pScene->m_ui32CascadeStarts >= kChainMaxStarts) {
            // Reported once: the chain's remaining starts are all dropped.
            if (pScene->m_ui32CascadeStarts != kChainMaxStarts + 1) {
                ReportRecordFault("cinematic scene", "its nodes restart each other without end; the chain is cut");
                pScene->m_ui32CascadeStarts = kChainMaxStarts + 1;
            }
            return;
        }
        ++pScene->m_ui32CascadeDepth;
        ++pScene->m_ui32CascadeStarts;
    }
    if (a_bPrepare) {
        a_pNode->Prepare();
        a_pNode->Start();
    } else if (CKSrvCinematic* pService = CKSrvCinematic::GetService()) {
        pService->StartSuccessor(a_pNode);
    }
    if (pScene && --pScene->m_ui32CascadeDepth == 0) pScene->m_ui32CascadeStarts = 0;
}

void CKCinematicNode::Propagate() {
    if (!(m_ui32Flags & kFlagPropagates) || !m_pScene) return;
    uint16_t ui16Count = 0;
    CKCinematicNode** ppStarts = m_pScene->GetSuccessors(1, this, &ui16Count);
    for (uint16_t i = 0; i < ui16Count; ++i) StartInChain(ppStarts[i], false);
    // The starts may have ended the scene; the link array itself stays as it was loaded.
    CKCinematicNode** ppStops = m_pScene->GetSuccessors(2, this, &ui16Count);
    for (uint16_t i = 0; i < ui16Count; ++i)
        if (ppStops[i]) ppStops[i]->Stop();
}
