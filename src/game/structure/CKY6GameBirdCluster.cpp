/*
 * Treats several bird zones as one group whose progress is the sum of their counts. Load fills one
 * zone list from both the game record and the level record and counts the two parts apart, so the
 * level's part can be dropped alone. The queries and FireIfAllFreed both rest on SumCounts, which
 * reads the zones afresh at each call.
 */
#include "game/structure/CKY6GameBirdCluster.h"

#include <cstdint>
#include <cstring>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKQueryBinding.h"
#include "game/structure/CKY6GameBirdZone.h"
#include "game/structure/Y6StructureLists.h"

K_REGISTER_CLASS(CKY6GameBirdCluster);

int CKY6GameBirdCluster::Load(CKStream* a_pStream, int a_iKind) {
    CKIdentifiedObject::Load(a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return 1;
    if (a_iKind == 7) {
        m_ui32GameZoneCount = y6lists::ReadRefList(a_pStream, m_Zones, "bird cluster", "zone");
        if (a_pStream->HasReadError()) return 1;
        StreamReadRef(a_pStream, &m_pFirstRef);
        StreamReadRef(a_pStream, &m_pSecondRef);
        StreamReadRef(a_pStream, &m_pThirdRef);
    } else if (a_iKind == 0) {
        m_OnAllFreed.Load(a_pStream, 0);
        if (!a_pStream->HasReadError()) m_OnSecond.Load(a_pStream, 0);
        // Goes into the same list as the game's zones: 3 from the game and 2 from the level make 5
        // entries, with a level count of 2.
        m_ui32LevelZoneCount = y6lists::ReadRefList(a_pStream, m_Zones, "bird cluster", "zone");
        if (!a_pStream->HasReadError()) StreamReadRef(a_pStream, &m_pCageGroup);
    }
    return 1;
}

namespace {
bool NoBirdLeft(CKObject* a_pCluster, uint32_t) { return static_cast<CKY6GameBirdCluster*>(a_pCluster)->SumCounts() == 0; }
int32_t BirdsLeft(CKObject* a_pCluster, uint32_t) { return static_cast<CKY6GameBirdCluster*>(a_pCluster)->SumCounts(); }
}  // namespace

// Returns 0 once a query is bound and 1 for a nonzero flag or an unknown id.
int CKY6GameBirdCluster::BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) {
    if (a_iFlag != 0) return 1;
    if (a_pBinding->m_ui32QueryId == kNoBirdLeftQuery)
        CKQueryBinding::Bind(a_pBinding, &NoBirdLeft);
    else if (a_pBinding->m_ui32QueryId == kBirdsLeftQuery)
        BindIntQuery(a_pBinding, &BirdsLeft);
    else
        return 1;
    // The query functions cast this pointer back to a cluster, so it must be the cluster itself.
    a_pBinding->m_pObject = this;
    return 0;
}

void CKY6GameBirdCluster::ResetGlobalPart() {
    CKIdentifiedObject::ResetGlobalPart();
    gamelists::Empty(m_Zones);
    m_ui32GameZoneCount = 0;
}

void CKY6GameBirdCluster::DropLevelEntries() {
    // Relies on the count from the level record; ResetLevelPart zeroes it, so the drop has to come
    // first.
    gamelists::DropLevelEntries(m_Zones, m_ui32LevelZoneCount, false);
}

void CKY6GameBirdCluster::Clear() {
    FreePtrArray(m_Zones);
    m_ui32GameZoneCount = m_ui32LevelZoneCount = 0;
    CKIdentifiedObject::Clear();
}

namespace {
// Counts come from the files: the sum is taken wide and held within 32 bits.
int32_t ClampedSum(const CKArray<CKY6GameBirdZone*, 8>& a_Zones, int32_t CKY6GameBirdZone::* a_pCount) {
    // Two zones of 2,000,000,000 add up to 4,000,000,000, which would overflow 32 bits; the result
    // is held at 2,147,483,647.
    int64_t i64Sum = 0;
    for (const CKY6GameBirdZone* pZone : a_Zones) i64Sum += pZone->*a_pCount;
    if (i64Sum > INT32_MAX) return INT32_MAX;
    if (i64Sum < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(i64Sum);
}
}  // namespace

int32_t CKY6GameBirdCluster::SumCounts() const { return ClampedSum(m_Zones, &CKY6GameBirdZone::m_i32BirdsLeft); }

int32_t CKY6GameBirdCluster::BirdsInitial() const { return ClampedSum(m_Zones, &CKY6GameBirdZone::m_i32BirdsInitial); }

void CKY6GameBirdCluster::FireIfAllFreed() {
    // Nothing records that the event has fired: each call with a sum of 0 signals again, and a
    // cluster without zones counts as finished.
    if (SumCounts() == 0) m_OnAllFreed.Signal(this);
}

void CKY6GameBirdCluster::FreeAllBirds() {
    for (CKY6GameBirdZone* pZone : m_Zones) {
        // The starting count and states stay as they are, so the zone's ResetBirds can bring the
        // birds back. No event is fired here.
        pZone->m_i32BirdsLeft = 0;
        if (pZone->m_BirdStates.Count()) std::memset(pZone->m_BirdStates.Data(), 0, pZone->m_BirdStates.Count());
    }
}

bool CKY6GameBirdCluster::ListsZone(const CKY6GameBirdZone* a_pZone) const {
    for (const CKY6GameBirdZone* pZone : m_Zones)
        if (pZone == a_pZone) return true;
    return false;
}
