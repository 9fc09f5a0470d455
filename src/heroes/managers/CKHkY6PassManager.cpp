/*
 * Holds a list of detector zones and answers whether a hero stands in the shape of one of them.
 * Load builds the new array aside and swaps it in only once the whole record holds. The array
 * belongs to the manager, so Load, Release and the destructor drop it through FreeZones; the zones
 * themselves are not freed with it.
 */
#include "heroes/managers/CKHkY6PassManager.h"

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/interfaces/CKDetectorZoneInterface.h"

K_REGISTER_CLASS(CKHkY6PassManager);

CKHkY6PassManager::~CKHkY6PassManager() { FreeZones(); }

// Clearing the pointer and the count lets this run again, as when the destructor follows Release.
void CKHkY6PassManager::FreeZones() {
    MemFree(m_ppZones);
    m_ppZones = nullptr;
    m_ui8ZoneCount = 0;
}

void CKHkY6PassManager::Release() {
    CKHook::Release();
    FreeZones();
}

int CKHkY6PassManager::HandleMessage(uint16_t, void*) { return 1; }

int CKHkY6PassManager::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    // Taken before the hook record is read, so that refuse can put the hook's fields back.
    const CKHook::SHookFields kept(this);
    const int iHook = CKHook::LoadHookRecord(this, a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return iHook;
    CKObject** ppZones = nullptr;
    auto refuse = [&](const char* a_szWhat) {
        MemFree(ppZones);
        kept.Restore(this);
        return RefuseRecord(a_pStream, "pass manager", "%s", a_szWhat);
    };
    const uint8_t ui8Count = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) return refuse("the record ends before its zone count");
    // At 4 bytes a reference, 10 zones need 40 bytes; the test comes before the allocation.
    if (!a_pStream->CheckCount(ui8Count, 4)) return refuse("more zones than the record holds");
    if (ui8Count) {
        ppZones = static_cast<CKObject**>(MemCalloc(ui8Count, sizeof(CKObject*)));
        if (!ppZones) return refuse("no memory for the zones");
        const bool bResolved = a_pStream->GetReferenceResolver() != nullptr;
        for (uint8_t i = 0; i < ui8Count; ++i) {
            StreamReadObjectRef(a_pStream, &ppZones[i]);
            // The reference is still read, to move the stream on, but without a resolver the slot
            // stays null.
            if (!bResolved) ppZones[i] = nullptr;
        }
        if (a_pStream->HasReadError()) return refuse("short read of the zones");
        for (uint8_t i = 0; i < ui8Count; ++i)
            if (ppZones[i] && !AsDetectorZone(ppZones[i])) return refuse("a zone that is no detector");
    }
    FreeZones();
    m_ui8ZoneCount = ui8Count;
    m_ppZones = ppZones;
    return 1;
}

void CKHkY6PassManager::ResetToInitial() {
    CKHook::ResetToInitial();
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    CKObject* pGroup = pGame ? pGame->GetHeroGroup() : nullptr;
    if (pGroup && pGroup->IsKindOf(CKGrpY6Hero::kClassId)) static_cast<CKGrpY6Hero*>(pGroup)->SetPassManager(this);
}

bool CKHkY6PassManager::IsInsideAnyZone(CKHeroInterface* a_pHero) const {
    for (uint8_t i = 0; m_ppZones && i < m_ui8ZoneCount; ++i)
        if (IsInZoneShape(AsDetectorZone(m_ppZones[i]), a_pHero)) return true;
    return false;
}
