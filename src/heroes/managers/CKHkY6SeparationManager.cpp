/*
 * Decides on each update whether the two leading heroes count as separated, and reports a change
 * to the hero group and, by option, to the rhythm device. Update runs the zones' detection through
 * FirstInside, compares the outcome with m_ui8Separated and calls Tell only when the two differ.
 * Messages, Restart and SetOn set m_ui8Active, without which Update does nothing. Load reads both
 * lists and the options into locals first, so a refused record changes none of them.
 */
#include "heroes/managers/CKHkY6SeparationManager.h"

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/interfaces/CKDetectorZoneInterface.h"
#include "heroes/interfaces/CKWorldDeviceInterfaces.h"

K_REGISTER_CLASS(CKHkY6SeparationManager);

namespace {

constexpr const char* kSeparationRecord = "separation manager";

// Looked up at each use and not kept; null when there is no game manager, no group, or a group of
// another class.
CKGrpY6Hero* SeparationHeroGroup() {
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    CKObject* pGroup = pGame ? pGame->GetHeroGroup() : nullptr;
    return pGroup && pGroup->IsKindOf(CKGrpY6Hero::kClassId) ? static_cast<CKGrpY6Hero*>(pGroup) : nullptr;
}

// Reads a count of zone references into a new array (null for none); false, with nothing
// kept, when one names something that is no detector or the stream runs short.
bool ReadSeparationZones(CKStream* a_pStream, uint8_t a_ui8Count, CKObject*** a_pppOut) {
    *a_pppOut = nullptr;
    // An empty list is a success with a null array, which FirstInside accepts.
    if (!a_ui8Count) return true;
    auto** ppZones = static_cast<CKObject**>(MemCalloc(a_ui8Count, sizeof(CKObject*)));
    if (!ppZones) return false;
    bool bGood = StreamReadRefs(a_pStream, ppZones, a_ui8Count);
    // A null reference is accepted and keeps its slot, which FirstInside skips; the first object
    // that is no detector ends the loop.
    for (uint8_t i = 0; bGood && i < a_ui8Count; ++i) bGood = !ppZones[i] || AsDetectorZone(ppZones[i]);
    if (!bGood) {
        MemFree(ppZones);
        return false;
    }
    *a_pppOut = ppZones;
    return true;
}

}  // namespace

CKHkY6SeparationManager::~CKHkY6SeparationManager() { FreeZones(); }

// Frees the two arrays, not the zones they point to. The nulls let the destructor run it again
// after Release.
void CKHkY6SeparationManager::FreeZones() {
    MemFree(m_ppZonesA);
    MemFree(m_ppZonesB);
    m_ppZonesA = m_ppZonesB = nullptr;
    m_ui8CountA = m_ui8CountB = 0;
}

void CKHkY6SeparationManager::Release() {
    CKHook::Release();
    FreeZones();
}

int CKHkY6SeparationManager::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const CKHook::SHookFields kept(this);
    const int iHook = CKHook::LoadHookRecord(this, a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return iHook;
    auto refuse = [&](const char* a_szWhat) {
        kept.Restore(this);
        return RefuseRecord(a_pStream, kSeparationRecord, "%s", a_szWhat);
    };
    const uint8_t ui8CountA = a_pStream->ReadU8();
    const uint8_t ui8CountB = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) return refuse("the record ends before its zone counts");
    // The sum is taken in 32 bits: counts of 200 and 100 give 300 zones, where a sum kept in 8
    // bits would be 44.
    if (!a_pStream->CheckCount(uint32_t(ui8CountA) + ui8CountB, 4)) return refuse("more zones than the record holds");
    CKObject** ppZonesA = nullptr;
    CKObject** ppZonesB = nullptr;
    if (!ReadSeparationZones(a_pStream, ui8CountA, &ppZonesA)) return refuse("a first-list zone that is no detector");
    if (!ReadSeparationZones(a_pStream, ui8CountB, &ppZonesB)) {
        // The first list is still only a local here, so it is freed by hand; refuse restores just
        // the hook's fields.
        MemFree(ppZonesA);
        return refuse("a second-list zone that is no detector");
    }
    uint8_t aui8Options[4];
    for (uint8_t& ui8Option : aui8Options) ui8Option = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) {
        MemFree(ppZonesA);
        MemFree(ppZonesB);
        return refuse("the record ends before its options");
    }
    // Nothing below can fail, so the old arrays can go now.
    FreeZones();
    m_ui8CountA = ui8CountA;
    m_ui8CountB = ui8CountB;
    m_ppZonesA = ppZonesA;
    m_ppZonesB = ppZonesB;
    m_ui8InitiallyActive = aui8Options[0];
    m_ui8CommandedActive = aui8Options[1];
    m_ui8NotifyDevice = aui8Options[2];
    m_ui8Strict = aui8Options[3];
    return 1;
}

void CKHkY6SeparationManager::Tell(CKGrpY6Hero* a_pGroup, bool a_bSeparated) {
    if (a_pGroup) a_pGroup->SetSeparated(a_bSeparated);
    if (m_ui8NotifyDevice)
        if (CKRhythmDeviceInterface* pDevice = GetRhythmDeviceInterface()) pDevice->SetSeparated(a_bSeparated ? 1 : 0);
}

int CKHkY6SeparationManager::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    switch (a_ui16Message) {
        case MSG_ACTIVATE: m_ui8Active = 1; return 0;
        case MSG_DEACTIVATE:
            m_ui8Active = 0;
            // The group hears of it only if this manager had reported the heroes as separated.
            if (m_ui8Separated) {
                m_ui8Separated = 0;
                if (CKGrpY6Hero* pGroup = SeparationHeroGroup()) pGroup->SetSeparated(false);
            }
            // The device hears it even when the heroes were not apart.
            if (m_ui8NotifyDevice)
                if (CKRhythmDeviceInterface* pDevice = GetRhythmDeviceInterface()) pDevice->SetSeparated(0);
            return 0;
        default: return CKHook::HandleMessage(a_ui16Message, a_pParam);
    }
}

void CKHkY6SeparationManager::Restart(int a_iArgument) {
    CKHook::Restart(a_iArgument);
    SetOn(false);
}

void CKHkY6SeparationManager::SetOn(bool a_bOn) { m_ui8Active = a_bOn ? m_ui8CommandedActive : m_ui8InitiallyActive; }

void CKHkY6SeparationManager::ResetToInitial() {
    CKHook::ResetToInitial();
    m_ui8Separated = 0;
}

void CKHkY6SeparationManager::PlaceFromState() {
    CKHook::PlaceFromState();
    m_ui8Separated = 0;
}

CKObject* CKHkY6SeparationManager::FirstInside(CKObject* const* a_ppZones, uint8_t a_ui8Count) {
    // With 3 zones the body sees i as 2, 1, 0; testing before the decrement ends the loop without
    // using a wrapped index. Zones before the one found do not run their detection in this call.
    for (uint32_t i = a_ui8Count; a_ppZones && i-- > 0;) {
        CKDetectorZoneInterface* pZone = AsDetectorZone(a_ppZones[i]);
        if (!pZone) continue;
        pZone->Detect();
        if (pZone->IsPresent(CKDetectorZoneInterface::kZoneInside)) return a_ppZones[i];
    }
    return nullptr;
}

void CKHkY6SeparationManager::Update(CKTimer*) {
    if (!m_ui8Active) return;
    CKGrpY6Hero* pGroup = SeparationHeroGroup();
    CKHkY6Hero* pHero0 = pGroup ? pGroup->GetHero(0) : nullptr;
    CKHkY6Hero* pHero1 = pGroup ? pGroup->GetHero(1) : nullptr;
    // Only while two players lead heroes 0 and 1.
    if (!pHero0 || !pHero1 || !pHero0->IsLeader() || !pHero1->IsLeader()) return;

    bool bOk = false;
    CKObject* pZoneA = FirstInside(m_ppZonesA, m_ui8CountA);
    CKObject* pZoneB = nullptr;
    if (pZoneA) {
        // With a zone found in both lists, bOk ends true only if hero 1 is in pZoneA's shape and
        // hero 0 in pZoneB's. Just the zone FirstInside returned is tested, not the rest of its
        // list.
        if (m_ui8Strict == 1) bOk = IsInZoneShape(AsDetectorZone(pZoneA), pHero1);
        // The second list is searched, and its detection run, only when the first has a zone.
        pZoneB = FirstInside(m_ppZonesB, m_ui8CountB);
        if (pZoneB && m_ui8Strict == 1 && bOk) bOk = IsInZoneShape(AsDetectorZone(pZoneB), pHero0);
    }
    // Strict: hero 1 in the first list's zone and hero 0 in the second's is no separation.
    const bool bApart = pZoneA && pZoneB && !(m_ui8Strict && bOk);
    // m_ui8Separated turns the condition into single reports: three updates apart in a row call
    // Tell once, on the first, and the next update that is not apart calls it once more with
    // false.
    if (bApart) {
        if (!m_ui8Separated) {
            m_ui8Separated = 1;
            Tell(pGroup, true);
        }
    } else if (m_ui8Separated) {
        Tell(pGroup, false);
        m_ui8Separated = 0;
    }
}
