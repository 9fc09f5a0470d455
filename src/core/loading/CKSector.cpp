/*
 * Loads a sector and passes load, unload and frame events down its chain of mesh clusters. Load
 * reads the fields in stored order, then AfterLoad tests the chain for a loop; it has to run
 * before any event or update, since those walks end only at a null link. The active bit is set at
 * run time and answers the bound query, while the zones tell which target a position leads to.
 */
#include "core/loading/CKSector.h"

#include <cstdio>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKMeshKluster.h"
#include "core/loading/CKSas.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKQueryBinding.h"
#include "core/objects/CKYellowPages.h"

K_REGISTER_CLASS(CKSector);

namespace {
bool IsSectorActive(CKObject* a_pObject, uint32_t) { return static_cast<CKSector*>(a_pObject)->IsActive(); }

}  // namespace

CKSector::CKSector()
    : m_i16Index(-1),
      m_ui16Flags(2),
      m_pSceneRoot(nullptr),
      m_pRef1(nullptr),
      m_ppZones(nullptr),
      m_ui32ZoneCount(0),
      m_Box{},
      m_pFirstKluster(nullptr),
      m_pRef2(nullptr),
      m_pRef3(nullptr) {}

CKSector::~CKSector() { MemFree(m_ppZones); }

int CKSector::Load(CKStream* a_pStream, int) {
    m_LoadedEvents.Load(a_pStream, 0);
    m_ActivatedEvents.Load(a_pStream, 0);
    StreamReadObjectRef(a_pStream, &m_pSceneRoot);
    m_i16Index = a_pStream->ReadI16();
    // The active bit is run-time state, so a stored one is dropped and the sector starts inactive
    // until SetActive is called.
    m_ui16Flags = static_cast<uint16_t>(a_pStream->ReadU16() & ~kActiveBit);
    uint32_t ui32Zones = a_pStream->ReadU32();
    MemFree(m_ppZones);
    m_ppZones = nullptr;
    m_ui32ZoneCount = 0;
    if (ui32Zones && a_pStream->CheckCount(ui32Zones, 4)) {
        m_ppZones = static_cast<CKSas**>(MemCalloc(ui32Zones, sizeof(CKSas*)));
        if (!m_ppZones) {
            a_pStream->SetReadError();
            return 1;
        }
        // Set only once the array exists, so the count never promises entries that are not there.
        m_ui32ZoneCount = ui32Zones;
        // Stops at the first read error; the entries not reached stay null from the zeroed
        // allocation, and FindTransition skips them.
        for (uint32_t i = 0; i < ui32Zones && !a_pStream->HasReadError(); ++i) StreamReadRef(a_pStream, &m_ppZones[i]);
    }
    StreamReadObjectRef(a_pStream, &m_pRef1);
    StreamReadObjectRef(a_pStream, &m_pRef2);
    StreamReadRef(a_pStream, &m_pFirstKluster);
    CKSas::ReadBox(a_pStream, &m_Box);
    StreamReadObjectRef(a_pStream, &m_pRef3);
    return 1;
}

int CKSector::AfterLoad(int) {
    // A chain of clusters that loops back on itself would never end: cut it.
    CKMeshKluster* pSlow = m_pFirstKluster;
    CKMeshKluster* pFast = m_pFirstKluster;
    // One pointer moves one link at a time and the other two, so they can meet only in a loop. For
    // A, B, C with C linked back to B, they stand at B and C after one step and both at C after
    // two.
    while (pFast && pFast->m_pNext) {
        pSlow = pSlow->m_pNext;
        pFast = pFast->m_pNext->m_pNext;
        if (pSlow == pFast) {
            std::fprintf(stderr, "K_Err: sector %d: its mesh clusters form a loop; they are not updated\n", m_i16Index);
            // Drops the whole chain rather than the one bad link, so none of its clusters receive
            // events or updates.
            m_pFirstKluster = nullptr;
            break;
        }
    }
    return 1;
}

// Frees the zone array but not the zones in it.
void CKSector::Release() {
    MemFree(m_ppZones);
    m_ppZones = nullptr;
    m_ui32ZoneCount = 0;
    m_pFirstKluster = nullptr;
    m_pRef3 = nullptr;
}

// Returns 0 for the two messages it handles, even when there is no level to act on, and 1 for the
// rest.
int CKSector::HandleMessage(uint16_t a_ui16Message, void*) {
    CKLevel* pLevel = CKYellowPages::GetLevel();
    switch (a_ui16Message) {
        case 0x1200:
            if (pLevel) pLevel->RequestSector(m_i16Index, false);
            return 0;
        case 0x1201:
            if (pLevel) pLevel->WaitForSector(m_i16Index);
            return 0;
        default:
            return 1;
    }
}

// Binds only query 5 with flag 0, and returns 0 when it did; the sector is stored as the object
// handed to the callback.
int CKSector::BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) {
    if (a_iFlag != 0 || a_pBinding->m_ui32QueryId != 5) return 1;
    CKQueryBinding::Bind(a_pBinding, &IsSectorActive);
    a_pBinding->m_pObject = this;
    return 0;
}

void CKSector::OnSectorLoadedOp(int a_iIndex) {
    // The event carries a sector index, and sectors with another index ignore it.
    if (a_iIndex != m_i16Index) return;
    for (CKMeshKluster* p = m_pFirstKluster; p; p = p->m_pNext) p->OnSectorLoadedOp(a_iIndex);
}

void CKSector::OnSectorUnloadingOp(int a_iIndex) {
    if (a_iIndex != m_i16Index) return;
    for (CKMeshKluster* p = m_pFirstKluster; p; p = p->m_pNext) p->ClearActive();
}

int32_t CKSector::FindTransition(const CVector3* a_pPosition) const {
    // Runs from the last zone to the first, so where zones overlap the later one wins, and within
    // a zone the first box wins over the second. With three zones the order is 2, 1, 0; with none
    // the loop ends at once and the result is kNone.
    for (uint32_t i = m_ui32ZoneCount; i-- > 0;) {
        const CKSas* pZone = m_ppZones[i];
        if (!pZone) continue;
        if (pZone->m_FirstBox.ContainsPoint(a_pPosition)) return pZone->m_i32FirstTarget;
        if (pZone->m_SecondBox.ContainsPoint(a_pPosition)) return pZone->m_i32SecondTarget;
    }
    return CKLevel::kNone;
}

void CKSector::SetActive(bool a_bActive) {
    if (a_bActive)
        m_ui16Flags |= kActiveBit;
    else
        m_ui16Flags &= ~kActiveBit;
}

void CKSector::UpdateObjects(CKTimer* a_pFrame) {
    for (CKMeshKluster* p = m_pFirstKluster; p; p = p->m_pNext) p->FrameStep(a_pFrame);
}

void CKSector::SignalLoaded() { m_LoadedEvents.Signal(this); }
void CKSector::SignalActivated() { m_ActivatedEvents.Signal(this); }
