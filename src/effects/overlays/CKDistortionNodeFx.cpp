/*
 * Lends a set of parameters to the screen distortion effect while a node plays. Start hands them
 * over and records the node as holder, Update only watches for the moment the screen stops or
 * passes to someone else, and End switches the distortion off if it is still this node's. The
 * holder is shared by all these nodes, so the latest Start takes the screen from an earlier one.
 */
#include "effects/overlays/CKDistortionNodeFx.h"

#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKCoreManager.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "effects/overlays/CKDistortionFxData.h"
#include "graphics/postfx/CDistortionScreenData.h"
#include "graphics/postfx/CDistortionScreenFx.h"
#include "graphics/scene/CSGMovable.h"

K_REGISTER_CLASS(CKDistortionNodeFx);

namespace {

// The node that last gave the screen distortion its parameters: two plays of the same
// parameters are told apart by it. Only compared, never read through.
const CKDistortionNodeFx* g_pDistortionScreenHolder = nullptr;

}  // namespace

CKDistortionNodeFx::~CKDistortionNodeFx() {
    // A later node could be created at this same address and would otherwise pass for the holder.
    if (g_pDistortionScreenHolder == this) g_pDistortionScreenHolder = nullptr;
}

bool CKDistortionNodeFx::HoldsScreen() const { return g_pDistortionScreenHolder == this; }

CDistortionScreenFx* CKDistortionNodeFx::FindScreen() {
    CKCoreManager* pCore = CKYellowPages::GetCoreManager();
    // Looked up on each call rather than kept, so callers must be ready for null every time.
    CKObject* pObject = pCore ? pCore->GetObjectById(CDistortionScreenFx::kClassId) : nullptr;
    return pObject && pObject->IsKindOf(CDistortionScreenFx::kClassId) ? static_cast<CDistortionScreenFx*>(pObject)
                                                                       : nullptr;
}

int CKDistortionNodeFx::Notify(int a_iCode) {
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return CKNodeFx3d::Notify(a_iCode);
}

const CKDistortionFxData* CKDistortionNodeFx::GetDistortionData() const {
    return dynamic_cast<const CKDistortionFxData*>(m_pFxData);
}

CDistortionScreenData* CKDistortionNodeFx::PlayedParameters() const {
    const CKDistortionFxData* pData = GetDistortionData();
    return pData ? pData->m_pScreenData : nullptr;
}

void CKDistortionNodeFx::Start() {
    CKNodeFx3d::Start();
    m_pSourceNode = nullptr;
    CDistortionScreenFx* pScreen = FindScreen();
    CDistortionScreenData* pParameters = PlayedParameters();
    if (!pScreen || !pParameters) {
        // Nothing to show: a play that never took the screen ends at once.
        End();
        return;
    }
    pScreen->SetData(pParameters);
    g_pDistortionScreenHolder = this;
    // A new play is not centred on the node an earlier one followed.
    pScreen->m_pAnchor = nullptr;
}

void CKDistortionNodeFx::Update(CKTimer*) {
    CDistortionScreenFx* pScreen = FindScreen();
    // Comparing parameters is not enough: if a second node starts with the same ones, m_pData
    // still matches for the first, and only the holder shows that it lost the screen.
    if (!pScreen || !pScreen->IsActive() || pScreen->m_pData != PlayedParameters() || !HoldsScreen()) End();
}

void CKDistortionNodeFx::End() {
    CKNodeFx3d::End();
    CDistortionScreenFx* pScreen = FindScreen();
    CDistortionScreenData* pParameters = PlayedParameters();
    if (HoldsScreen()) {
        g_pDistortionScreenHolder = nullptr;
        // Resets only a screen that still shows these parameters, so that ending this node does
        // not switch off a distortion set by something else.
        if (pScreen && pParameters && pScreen->m_pData == pParameters) pScreen->Reset();
    }
    Freeze();
}

void CKDistortionNodeFx::SetSourceNode(CKObject* a_pNode, void* a_pOwner) {
    if (!IsOwnedBy(a_pOwner)) return;
    m_pSourceNode = a_pNode;
    CDistortionScreenFx* pScreen = FindScreen();
    // The source node is remembered in any case, but the anchor belongs to whoever holds the
    // screen. A node that is not movable clears the anchor.
    if (!pScreen || !HoldsScreen() || pScreen->m_pData != PlayedParameters()) return;
    pScreen->m_pAnchor =
        a_pNode && a_pNode->IsKindOf(CSGMovable::kClassId) ? static_cast<CSGMovable*>(a_pNode) : nullptr;
}
