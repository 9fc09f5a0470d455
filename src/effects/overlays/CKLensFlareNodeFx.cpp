/*
 * Lends the level's single lens-flare effect to one node at a time. Start hands over the
 * parameters and records the node in a file-wide holder pointer, Update polls for a change of
 * parameters or holder, and End gives the effect up. No node is told that it lost the screen; it
 * finds out at its next Update.
 */
#include "effects/overlays/CKLensFlareNodeFx.h"

#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKCoreManager.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "effects/overlays/CKLensFlareFxData.h"
#include "graphics/postfx/CLensFlareData.h"
#include "graphics/postfx/CLensFlareFx.h"

K_REGISTER_CLASS(CKLensFlareNodeFx);

namespace {

// The node that last switched the screen's flare on (compared, never read through): two
// plays of the same parameters are told apart by it.
const CKLensFlareNodeFx* g_pLensFlareScreenHolder = nullptr;

}  // namespace

CKLensFlareNodeFx::~CKLensFlareNodeFx() {
    // A stale holder could match a later node created at the same address.
    if (g_pLensFlareScreenHolder == this) g_pLensFlareScreenHolder = nullptr;
}

bool CKLensFlareNodeFx::HoldsScreen() const { return g_pLensFlareScreenHolder == this; }

CLensFlareFx* CKLensFlareNodeFx::FindScreen() {
    CKCoreManager* pCore = CKYellowPages::GetCoreManager();
    CKObject* pObject = pCore ? pCore->GetObjectById(CLensFlareFx::kClassId) : nullptr;
    return pObject && pObject->IsKindOf(CLensFlareFx::kClassId) ? static_cast<CLensFlareFx*>(pObject) : nullptr;
}

int CKLensFlareNodeFx::Notify(int a_iCode) {
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return CKNodeFx3d::Notify(a_iCode);
}

const CKLensFlareFxData* CKLensFlareNodeFx::GetFlareData() const {
    return dynamic_cast<const CKLensFlareFxData*>(m_pFxData);
}

CLensFlareData* CKLensFlareNodeFx::PlayedParameters() const {
    const CKLensFlareFxData* pData = GetFlareData();
    return pData ? pData->m_pLensFlareData : nullptr;
}

void CKLensFlareNodeFx::Start() {
    CKNodeFx3d::Start();
    CLensFlareFx* pScreen = FindScreen();
    CLensFlareData* pParameters = PlayedParameters();
    if (!pScreen || !pParameters) {
        End();
        return;
    }
    pScreen->m_pData = pParameters;
    pScreen->SetActive(1);
    g_pLensFlareScreenHolder = this;
}

void CKLensFlareNodeFx::Update(CKTimer*) {
    CLensFlareFx* pScreen = FindScreen();
    // The holder test covers what the pointer test cannot: if nodes A and B both play parameters P
    // and B started last, m_pData still equals P for A, but the holder is B, so A ends.
    if (!pScreen || pScreen->m_pData != PlayedParameters() || !HoldsScreen()) End();
}

void CKLensFlareNodeFx::End() {
    CKNodeFx3d::End();
    CLensFlareFx* pScreen = FindScreen();
    CLensFlareData* pParameters = PlayedParameters();
    // A node that lost the screen must leave the effect on, because the newer node may be showing
    // the same parameters.
    if (HoldsScreen()) {
        g_pLensFlareScreenHolder = nullptr;
        if (pScreen && pParameters && pScreen->m_pData == pParameters) pScreen->SetActive(0);
    }
    Freeze();
}
