/*
 * Turns play and stop messages into borrowing and stopping an effect node, and keeps the flare
 * parameters which that node puts on the screen. A play first stops the held node, then
 * BorrowFxNode looks for one under this data's owner key. The same key later shows whether the
 * node still belongs here, which is why StopPlaying goes through HeldNode instead of using the
 * pointer directly.
 */
#include "effects/overlays/CKLensFlareFxData.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CVector3.h"
#include "core/objects/CKClassRegistry.h"
#include "effects/overlays/OverlayParams.h"
#include "graphics/postfx/CLensFlareData.h"

K_REGISTER_CLASS(CKLensFlareFxData);

int CKLensFlareFxData::Load(CKStream* a_pStream, int a_iKind) {
    m_pNodeFx = nullptr;
    return CKFxData::Load(a_pStream, a_iKind);
}

int CKLensFlareFxData::Notify(int a_iCode) {
    CKFxData::Notify(a_iCode);
    if (a_iCode == 0 && m_pLensFlareData) m_pLensFlareData->Notify(0);
    return 1;
}

void CKLensFlareFxData::Release() {
    if (m_pLensFlareData) m_pLensFlareData->Release();
    m_pLensFlareData = nullptr;
    m_pNodeFx = nullptr;
}

CKFxNodeInterface* CKLensFlareFxData::HeldNode() {
    if (m_pNodeFx && !m_pNodeFx->IsOwnedBy(GetOwnerKey())) m_pNodeFx = nullptr;
    return m_pNodeFx;
}

void CKLensFlareFxData::StopPlaying() {
    if (CKFxNodeInterface* pNode = HeldNode()) pNode->Stop(GetOwnerKey());
    m_pNodeFx = nullptr;
}

void CKLensFlareFxData::Play() {
    StopPlaying();
    m_pNodeFx = BorrowFxNode(this, GetOwnerKey(), true);
}

int CKLensFlareFxData::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    const int iBase = CKFxData::HandleMessage(a_ui16Message, a_pParam);
    switch (a_ui16Message) {
        case kMsgPlay:
            Play();
            break;
        case kMsgStop:
            StopPlaying();
            break;
        case kMsgPlayAt: {
            // The old play stops before its light moves. Play calls StopPlaying again, but by then
            // no node is held, so the second call does nothing.
            StopPlaying();
            CVector3 light;
            // The position is written into the parameters object itself, so the move outlasts this
            // play: a later plain play starts from the same light unless something else moves it.
            if (m_pLensFlareData && OverlayParamPosition(a_pParam, &light)) {
                m_pLensFlareData->m_afPosition[0] = light.x;
                m_pLensFlareData->m_afPosition[1] = light.y;
                m_pLensFlareData->m_afPosition[2] = light.z;
            }
            Play();
            break;
        }
        default:
            return iBase;
    }
    return CombineMessageResults(iBase, 0);
}

bool CKLensFlareFxData::LoadFields(CKStream* a_pStream) {
    CKObject* pFlare = nullptr;
    StreamReadObjectRef(a_pStream, &pFlare);
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, "lens flare data", "the record ends inside its flare parameters reference");
        return false;
    }
    // A null reference is accepted; CKLensFlareNodeFx::Start then ends the play at once.
    if (pFlare && !pFlare->IsKindOf(CLensFlareData::kClassId)) {
        RefuseRecord(a_pStream, "lens flare data",
                     "the flare parameters reference names an object of category %u, class %u", pFlare->GetCategory(),
                     pFlare->GetClassIndex());
        return false;
    }
    m_pLensFlareData = static_cast<CLensFlareData*>(pFlare);
    return true;
}

void CKLensFlareFxData::SaveFields(CKStream* a_pStream) { StreamWriteObjectRef(a_pStream, m_pLensFlareData); }
