/*
 * Connects a set of distortion parameters to the effect system. A play message goes through
 * PlaySelf, so a node does the work, while a reset acts straight on the screen effect that
 * CKDistortionNodeFx finds, whoever is using it. The parameters are a reference read from the
 * record, and playing nodes read them through m_pScreenData.
 */
#include "effects/overlays/CKDistortionFxData.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "effects/overlays/CKDistortionNodeFx.h"
#include "graphics/postfx/CDistortionScreenData.h"
#include "graphics/postfx/CDistortionScreenFx.h"

K_REGISTER_CLASS(CKDistortionFxData);

int CKDistortionFxData::Notify(int a_iCode) {
    CKFxData::Notify(a_iCode);
    if (a_iCode == 0 && m_pScreenData) m_pScreenData->Notify(0);
    return 1;
}

void CKDistortionFxData::Release() {
    if (m_pScreenData) m_pScreenData->Release();
    // Cleared so that a repeated release does nothing and nodes see no parameters.
    m_pScreenData = nullptr;
}

int CKDistortionFxData::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    const int iBase = CKFxData::HandleMessage(a_ui16Message, a_pParam);
    if (a_ui16Message == kMsgPlay) return CombineMessageResults(iBase, PlaySelf());
    if (a_ui16Message == kMsgReset) {
        if (CDistortionScreenFx* pScreen = CKDistortionNodeFx::FindScreen()) pScreen->Reset();
        return CombineMessageResults(iBase, 0);
    }
    return iBase;
}

bool CKDistortionFxData::LoadFields(CKStream* a_pStream) {
    CKObject* pScreenData = nullptr;
    StreamReadObjectRef(a_pStream, &pScreenData);
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, "distortion effect", "the record ends inside its screen data reference");
        return false;
    }
    // The static_cast below checks nothing, so the class is tested here first. A null reference is
    // accepted and means no parameters; a refused one leaves the member unchanged.
    if (pScreenData && !pScreenData->IsKindOf(CDistortionScreenData::kClassId)) {
        RefuseRecord(a_pStream, "distortion effect",
                     "the screen data reference names an object of category %u, class %u, not distortion parameters",
                     pScreenData->GetCategory(), pScreenData->GetClassIndex());
        return false;
    }
    m_pScreenData = static_cast<CDistortionScreenData*>(pScreenData);
    return true;
}

void CKDistortionFxData::SaveFields(CKStream* a_pStream) {
    StreamWriteObjectRef(a_pStream, m_pScreenData);
}
