/*
 * Ties one interface scene and one overlay object to a single enable byte and passes drawing and
 * notifications on to them. Load fills both references and the byte, and Save writes them back in
 * the same order. DrawScene depends on the byte while DrawOverlay ignores it, so an overlay still
 * shows when the scene is switched off.
 */
#include "ui/2d/CMenuManager.h"

#include "core/interfaces/CMessageBox2d.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "ui/2d/CScene2d.h"

K_REGISTER_CLASS(CMenuManager);

CMenuManager::CMenuManager() = default;

int CMenuManager::Load(CKStream* a_pStream, int) {
    CScene2d* pScene = nullptr;
    CKObject* pOverlay = nullptr;
    StreamReadRef(a_pStream, &pScene);
    StreamReadObjectRef(a_pStream, &pOverlay);
    const uint8_t ui8Enabled = a_pStream->ReadU8();
    // The values wait in locals until the whole record has been read, so a refused one leaves the
    // current scene, overlay and enable byte untouched.
    if (a_pStream->HasReadError())
        return RefuseRecord(a_pStream, "menu manager", "short read or a scene of the wrong kind");
    m_pScene = pScene;
    m_pOverlay = pOverlay;
    m_bEnabled = ui8Enabled;
    return 1;
}

int CMenuManager::Save(CKStream* a_pStream, int) {
    StreamWriteObjectRef(a_pStream, m_pScene);
    StreamWriteObjectRef(a_pStream, m_pOverlay);
    a_pStream->WriteU8(m_bEnabled);
    return 1;
}

int CMenuManager::Notify(int a_iCode) {
    if (a_iCode >= 4 && a_iCode <= 6) return 1;
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    if (m_pScene) m_pScene->Notify(a_iCode);
    if (m_pOverlay) m_pOverlay->Notify(a_iCode);
    return 1;
}

void CMenuManager::Release() { m_bEnabled = 0; }

bool CMenuManager::DrawScene(CKTimer* a_pFrame) {
    if (!m_bEnabled) return false;
    if (m_pScene) m_pScene->Draw(a_pFrame);
    return true;
}

void CMenuManager::DrawOverlay(CKTimer* a_pFrame) {
    // The message box is tried first because it draws through Render, not Draw. A null overlay
    // fails both casts and draws nothing.
    if (CMessageBox2d* pBox = dynamic_cast<CMessageBox2d*>(m_pOverlay))
        pBox->Render(a_pFrame);
    else if (CRendable* pOverlay = dynamic_cast<CRendable*>(m_pOverlay))
        pOverlay->Draw(a_pFrame);
}
