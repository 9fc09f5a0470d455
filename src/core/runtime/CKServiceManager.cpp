/*
 * Keeps an array that owns one instance of each registered service class it could create, and a
 * separate chain, linked through m_pNextService, that decides which services run and in what
 * order. Init fills the array; Load rebuilds the chain from the stream. Updates, phases and sector
 * events walk only the chain, so an unlisted service gets none of them, though GetService still
 * finds it in the array. Release drops the chain and keeps the array, while Shutdown ends and
 * destroys the services.
 */
#include "core/runtime/CKServiceManager.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKService.h"
#include "core/objects/CKYellowPages.h"

K_REGISTER_CLASS(CKServiceManager);

CKServiceManager::CKServiceManager()
    : m_pHead(nullptr), m_ui32HighestClassIndex(0), m_ppServices(nullptr), m_ui32ServiceCount(0) {}

CKServiceManager::~CKServiceManager() { MemFree(m_ppServices); }

// Class indices start at 1 and may have gaps, so a first pass counts the named classes to size the
// array and a second creates them. Only a failed allocation returns 0; having no registry or no
// service class counts as success.
int CKServiceManager::Init(CApplicationRecord*) {
    CKClassRegistry* pRegistry = CKYellowPages::GetClassRegistry();
    if (!pRegistry) return 1;
    m_ui32HighestClassIndex = pRegistry->GetClassCount(1);
    uint32_t ui32Count = 0;
    for (uint32_t i = 1; i <= m_ui32HighestClassIndex; ++i)
        if (::GetClassDebugName(1, i)) ++ui32Count;
    if (ui32Count == 0) return 1;
    m_ppServices = static_cast<CKService**>(MemCalloc(ui32Count, sizeof(CKService*)));
    if (!m_ppServices) return 0;
    for (uint32_t i = 1; i <= m_ui32HighestClassIndex; ++i) {
        if (!::GetClassDebugName(1, i)) continue;
        CKBaseObject* pObject = CreateObject(1, i);
        // A rejected object takes no slot, so the array stays dense: with 5 named classes and 1
        // rejected, slots 0 to 3 are filled and the count is 4.
        if (!pObject || !pObject->IsKindOf(CKService::kClassId)) {
            DestroyObject(pObject);
            continue;
        }
        CKService* pService = static_cast<CKService*>(pObject);
        pService->Init();
        m_ppServices[m_ui32ServiceCount++] = pService;
    }
    return 1;
}

int CKServiceManager::Shutdown() {
    for (uint32_t i = 0; i < m_ui32ServiceCount; ++i) {
        m_ppServices[i]->Shutdown();
        DestroyObject(m_ppServices[i]);
    }
    MemFree(m_ppServices);
    // Clearing the pointer keeps the destructor from freeing the same array again.
    m_ppServices = nullptr;
    m_ui32ServiceCount = 0;
    m_pHead = nullptr;
    return 1;
}

int CKServiceManager::Save(CKStream*, int) { return 1; }

// A kind other than 0 leaves the current chain untouched. The result is 1 on every path, so a
// repeated service shows only in the stream's read error.
int CKServiceManager::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    uint32_t ui32Count = a_pStream->ReadU32();
    m_pHead = nullptr;
    if (!a_pStream->CheckCount(ui32Count, 4)) return 1;
    // Each service appears once in the list; a repeat or a non-service is bad data, as
    // it would loop the chain or update something that is not a service.
    for (uint32_t i = 0; i < m_ui32ServiceCount; ++i) m_ppServices[i]->m_pNextService = nullptr;
    CKService* pTail = nullptr;
    for (uint32_t i = 0; i < ui32Count && !a_pStream->HasReadError(); ++i) {
        CKService* pService = nullptr;
        StreamReadRef(a_pStream, &pService);
        if (!pService) continue;
        bool bListed = false;
        for (CKService* p = m_pHead; p; p = p->m_pNextService)
            if (p == pService) bListed = true;
        // For a stream listing A, B, A, the third entry is found in the chain, reading stops and
        // the chain stays A, B.
        if (bListed) {
            a_pStream->SetReadError();
            break;
        }
        pService->m_pNextService = nullptr;
        if (pTail)
            pTail->m_pNextService = pService;
        else
            m_pHead = pService;
        pTail = pService;
    }
    return 1;
}

// Clears the links as well as the head, so that no service in the array keeps pointing at one that
// goes with the level.
void CKServiceManager::ForgetListed() {
    for (uint32_t i = 0; i < m_ui32ServiceCount; ++i) m_ppServices[i]->m_pNextService = nullptr;
    m_pHead = nullptr;
}

void CKServiceManager::Release() { ForgetListed(); }

int CKServiceManager::Notify(int a_iCode) {
    if (a_iCode == 4) ForEachListed([](CKService* s) { s->Notify(4); });
    return 1;
}

template <class Fn>
void CKServiceManager::ForEachListed(Fn a_Fn) {
    // The link is read after the call returns, so a callback must not destroy its own service; one
    // that clears the chain ends the walk there.
    for (CKService* pService = m_pHead; pService; pService = pService->m_pNextService) a_Fn(pService);
}

void CKServiceManager::Update(CKTimer* a_pFrame) { ForEachListed([a_pFrame](CKService* s) { s->Update(a_pFrame); }); }
void CKServiceManager::AfterLevelLoad() { ForEachListed([](CKService* s) { s->AfterLevelLoad(); }); }
void CKServiceManager::ResetToInitial() { ForEachListed([](CKService* s) { s->ResetToInitial(); }); }
void CKServiceManager::PlaceFromState() { ForEachListed([](CKService* s) { s->PlaceFromState(); }); }
void CKServiceManager::OnPhase21() { ForEachListed([](CKService* s) { s->OnPhase21(); }); }
void CKServiceManager::OnPhase22() { ForEachListed([](CKService* s) { s->OnPhase22(); }); }
void CKServiceManager::OnPhase23() { ForEachListed([](CKService* s) { s->OnPhase23(); }); }
void CKServiceManager::StopRunning() { ForEachListed([](CKService* s) { s->StopRunning(); }); }
void CKServiceManager::Suspend() { ForEachListed([](CKService* s) { s->Suspend(); }); }
void CKServiceManager::Unsuspend() { ForEachListed([](CKService* s) { s->Unsuspend(); }); }
void CKServiceManager::Restart(int a_i) { ForEachListed([a_i](CKService* s) { s->Restart(a_i); }); }
void CKServiceManager::OnSectorLoaded(int a_i) { ForEachListed([a_i](CKService* s) { s->OnSectorLoaded(a_i); }); }
void CKServiceManager::ActivateIf(int a_i) { ForEachListed([a_i](CKService* s) { s->ActivateIf(a_i); }); }
void CKServiceManager::DeactivateIf(int a_i) { ForEachListed([a_i](CKService* s) { s->DeactivateIf(a_i); }); }
void CKServiceManager::OnSectorUnloading(int a_i) {
    ForEachListed([a_i](CKService* s) { s->OnSectorUnloading(a_i); });
}

// Matches the exact class index, so asking for a base class does not find a derived service.
CKService* CKServiceManager::GetService(uint32_t a_ui32ClassIndex) const {
    for (uint32_t i = 0; i < m_ui32ServiceCount; ++i)
        if (m_ppServices[i]->GetClassIndex() == a_ui32ClassIndex) return m_ppServices[i];
    return nullptr;
}
