#include "effects/overlays/CKDistortionFxData.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKObject.h"

K_REGISTER_CLASS(CKDistortionFxData);

int CKDistortionFxData::Notify(int a_iCode) {
    CKFxData::Notify(a_iCode);
    if (m_pScreenData) m_pScreenData->Notify(a_iCode);
    return 1;
}

void CKDistortionFxData::Release() {
    if (m_pScreenData) m_pScreenData->Release();
    m_pScreenData = nullptr;
}

bool CKDistortionFxData::LoadFields(CKStream* a_pStream) {
    // A reference is only an object once a resolver has turned it into one.
    CKObject* pScreenData = nullptr;
    if (a_pStream->GetReferenceResolver())
        StreamReadObjectRef(a_pStream, &pScreenData);
    else
        a_pStream->Skip(4);
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, "distortion effect", "short read");
        return false;
    }
    m_pScreenData = pScreenData;
    return true;
}

void CKDistortionFxData::SaveFields(CKStream* a_pStream) { StreamWriteObjectRef(a_pStream, m_pScreenData); }
