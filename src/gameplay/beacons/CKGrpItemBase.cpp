/*
 * Each update lists the placed items for removal, walks the beacon sets that the beacon service
 * answers and pairs beacons with items: a beacon that still has its item takes it off the removal
 * list, another is noted as new. Then the leftovers are detached, and only after that do the new
 * handles draw items from the pool. All of this shares the pool's top index: entries below it are
 * free, those from it up to the count are placed. Load sizes the two scratch arrays; without them
 * an update does nothing. Several messages and phase calls just set flags that the next update
 * acts on.
 */
#include "gameplay/beacons/CKGrpItemBase.h"

#include <algorithm>

#include "core/io/CKStream.h"
#include "core/loading/CKLevel.h"
#include "core/loading/RecordErrors.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKCoreManager.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "gameplay/beacons/CKHkItemBase.h"
#include "gameplay/beacons/CKSrvBeacon.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"

namespace {
void SwitchPlacedItem(CKHkItemBase* a_pItem, bool a_bOn, CKGroup* a_pGroup) {
    if (CKCoreManager* pCore = CKYellowPages::GetCoreManager()) pCore->SetMemberActiveIn(a_pItem, a_bOn, a_pGroup);
}
}  // namespace

CKGrpItemBase::CKGrpItemBase() { m_ui32Priority = kPriority; }

CKGrpItemBase::~CKGrpItemBase() { Release(); }

bool CKGrpItemBase::IsKindOf(uint32_t a_ui32ClassId) const {
    return a_ui32ClassId == kClassId || a_ui32ClassId == class_ids::GroupFamily.Id() || CKGroup::IsKindOf(a_ui32ClassId);
}

void CKGrpItemBase::FreeScratch() {
    MemFree(m_ppRemoval);
    MemFree(m_pNewHandles);
    m_ppRemoval = nullptr;
    m_pNewHandles = nullptr;
    m_ui32RemovalCount = m_ui32NewCount = 0;
}

void CKGrpItemBase::Release() {
    // The group links are dropped without freeing what they point to; the candidates and the
    // scratch arrays are memory this class allocated itself.
    m_pSubGroups = nullptr;
    m_pMembers = nullptr;
    MemFree(m_pCandidates);
    m_pCandidates = nullptr;
    m_ui32CandidateCount = m_ui32CandidateCapacity = 0;
    FreeScratch();
}

bool CKGrpItemBase::CanAccept(CKObject* a_pMember) { return a_pMember && a_pMember->IsKindOf(CKHkItemBase::kClassId); }

// Counts from the first placed entry: with 8 pooled items and a top of 5, index 0 answers entry 5,
// index 2 entry 7, and index 3 null.
CKHkItemBase* CKGrpItemBase::GetPlacedItem(uint32_t a_ui32Index) const {
    const uint32_t i = m_Pool.m_ui32Top + a_ui32Index;
    return i < m_Pool.m_ui32Count ? static_cast<CKHkItemBase*>(m_Pool.m_ppItems[i]) : nullptr;
}

// ---------------------------------------------------------------- loading

int CKGrpItemBase::Load(CKStream* a_pStream, int a_iKind) {
    LoadFields(a_pStream, a_iKind);
    if (a_iKind != 0) return 1;
    // A repeated load gives up the old arrays before the pool, and with it the size they need, can
    // change.
    FreeScratch();
    m_ui32ItemKind = a_pStream->ReadU32();
    if (a_pStream->HasReadError() || !m_Pool.Load(a_pStream, 0))
        return RefuseRecord(a_pStream, "item group", "short read, or an item pool the record cannot hold");
    if (m_Pool.m_ui32Count && !a_pStream->GetReferenceResolver())
        return RefuseRecord(a_pStream, "item group", "%u items named without a reference resolver", m_Pool.m_ui32Count);
    // The casts to item hooks elsewhere rest on this check. One bad entry empties the pool, so no
    // later call takes it for an item and Update stops at its first test.
    for (uint32_t i = 0; i < m_Pool.m_ui32Count; ++i) {
        CKObject* pItem = m_Pool.m_ppItems[i];
        if (!pItem || !pItem->IsKindOf(CKHkItemBase::kClassId)) {
            m_Pool.m_ui32Count = m_Pool.m_ui32Top = 0;
            return RefuseRecord(a_pStream, "item group", "pool entry %u is not an item hook", i);
        }
    }
    m_ui8RangeMode = a_pStream->ReadU8();
    m_fRange = a_pStream->ReadF32();
    m_ui8CollectMode = a_pStream->ReadU8();
    m_ui32ItemCount = a_pStream->ReadU32();
    m_ui8UseHero = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "item group", "short read");
    // This limit also bounds the array that AfterLoad allocates from the count.
    if (m_ui32ItemCount > kMaxItemCount)
        return RefuseRecord(a_pStream, "item group", "%u candidates asked, at most %u", m_ui32ItemCount, kMaxItemCount);
    // One slot per pooled item is enough for both arrays: the removal list starts as the placed
    // items, and Match accepts no more new handles than there are items free or up for removal.
    if (m_Pool.m_ui32Count) {
        m_ppRemoval = static_cast<CKHkItemBase**>(MemAlloc(m_Pool.m_ui32Count * sizeof(CKHkItemBase*)));
        m_pNewHandles = static_cast<CKBeaconHandle*>(MemAlloc(m_Pool.m_ui32Count * sizeof(CKBeaconHandle)));
        if (!m_ppRemoval || !m_pNewHandles) {
            FreeScratch();
            return RefuseRecord(a_pStream, "item group", "no memory for %u items", m_Pool.m_ui32Count);
        }
    }
    return 1;
}

int CKGrpItemBase::AfterLoad(int a_iKind) {
    CKEntity::AfterLoad(a_iKind);
    if (a_iKind == 0 && IsCollecting() && !m_pCandidates) {
        // At least one slot is asked for, so that a count of zero is not mistaken for a failed
        // allocation.
        m_ui32CandidateCapacity = m_ui32ItemCount ? m_ui32ItemCount : 1;
        m_pCandidates = static_cast<Candidate*>(MemAlloc(m_ui32CandidateCapacity * sizeof(Candidate)));
        if (!m_pCandidates) {
            m_ui32CandidateCapacity = 0;
            ReportRecordFault("item group", "no memory for %u candidates; nothing is collected", m_ui32ItemCount);
        }
        m_ui32CandidateCount = 0;
    }
    return 1;
}

// ---------------------------------------------------------------- messages and phases

int CKGrpItemBase::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    switch (a_ui16Message) {
        case kPlacingOn:
            m_bOn = true;
            return 0;
        case kPlacingOff:
            m_bOn = false;
            return 0;
        case 0x1002:
        case 0x1003:
            // Nothing is refreshed at once: the bit waits for the next update that gets past its
            // first test, which then passes the beacons to OnBeacon.
            m_ui32Flags |= kRefreshBit;
            return 0;
        case 0x1000:
        case 0x1001:
            break;
        default:
            return 1;
    }
    auto* pTransfer = static_cast<CKBeaconTransfer*>(a_pParam);
    if (!pTransfer || !pTransfer->m_pStream || !pTransfer->m_pSet) return 0;
    // Each beacon moves as 6 bytes then 2.
    const bool bRead = a_ui16Message == 0x1001;
    if (CKSrvBeacon::CheckTransfer(pTransfer, bRead, "item beacons")) CKSrvBeacon::TransferSplit(pTransfer, bRead);
    return 0;
}

// Items keep standing on their beacons here; the next update decides about them, whereas
// PlaceFromState clears them all first.
void CKGrpItemBase::ResetToInitial() {
    m_bOn = true;
    if (RefreshOnReset()) m_ui32Flags |= kRefreshBit;
}

void CKGrpItemBase::PlaceFromState() {
    m_bOn = true;
    // Items leave at once here, without being asked CanRecycle as they are in Update.
    DetachAll();
    if (RefreshOnReset() && RefreshOnPlace()) m_ui32Flags |= kRefreshBit;
}

void CKGrpItemBase::StopRunning() { DetachAll(); }

// Releasing comes last, because from then on the pool may hand the item out again, and by then it
// has to be switched off and without a beacon.
void CKGrpItemBase::DetachItem(CKHkItemBase* a_pItem) {
    if (!a_pItem) return;
    SwitchPlacedItem(a_pItem, false, this);
    a_pItem->ResetBeacon();
    m_Pool.Release(a_pItem);
}

void CKGrpItemBase::DetachAll() {
    while (m_Pool.m_ui32Top < m_Pool.m_ui32Count) {
        const uint32_t ui32Top = m_Pool.m_ui32Top;
        DetachItem(static_cast<CKHkItemBase*>(m_Pool.m_ppItems[ui32Top]));
        // Each release should raise the top by one. If it did not move, the same entry would come
        // up again forever, so the loop gives up.
        if (m_Pool.m_ui32Top == ui32Top) break;
    }
}

void CKGrpItemBase::PlaceInCurrentSector() {
    CKSrvBeacon* pService = CKSrvBeacon::GetService();
    CKLevel* pLevel = CKYellowPages::GetLevel();
    if (!pService || !pLevel) return;
    CKBeaconSet* pList = pService->GetSectorSets(static_cast<uint8_t>(GetBeaconKind(m_ui32ItemKind)),
                                                 pLevel->GetCurrentSector());
    // The list runs through links inside the sets themselves, so an OnBeacon that queries the same
    // kind would relink the sets still waiting here.
    while (CKBeaconSet* pSet = CKSrvBeacon::PopSet(&pList)) {
        CKBeaconIterator it;
        CKBeaconSet::InitIterator(pSet, &it);
        CKBeaconHandle handle;
        uint8_t* pBeacon = nullptr;
        for (uint32_t i = 0; i < pSet->m_ui32Count; ++i) {
            CKBeaconSet::NextBeacon(pSet, &handle, &it, &pBeacon);
            OnBeacon(handle, pBeacon);
        }
    }
}

// ---------------------------------------------------------------- update

CVector3 CKGrpItemBase::GetReferencePoint() const {
    // Any missing step on the way to the first hero's position falls through to the camera, and
    // without a camera the origin is used.
    if (m_ui8UseHero)
        if (CKHeroGroupInterface* pHeroes = GetHeroGroupInterface())
            if (CKHeroInterface* const* ppHeroes = pHeroes->GetHeroes(); ppHeroes && ppHeroes[0])
                if (const CVector3* p = ppHeroes[0]->GetPosition()) return *p;
    const CVector3* pCamera = srv_camera::GetCameraPosition();
    return pCamera ? *pCamera : CVector3{0.0f, 0.0f, 0.0f};
}

void CKGrpItemBase::Match(const CKBeaconHandle& a_Handle) {
    for (uint32_t i = 0; i < m_ui32RemovalCount; ++i) {
        if (!(m_ppRemoval[i]->GetBeacon() == a_Handle)) continue;
        // The last entry fills the gap, so the order of the removal list means nothing. An item
        // taken off the list stays where it is this frame.
        m_ppRemoval[i] = m_ppRemoval[--m_ui32RemovalCount];
        return;
    }
    // The budget is the free items plus those still up for removal. With 1 free and 2 placed it is
    // 3; when one placed item is met again it falls to 2, because that item can no longer be
    // reused.
    if (m_ui32PlacedNow < m_ui32FreeAtStart + m_ui32RemovalCount && CanPlace(a_Handle)) {
        ++m_ui32PlacedNow;
        m_pNewHandles[m_ui32NewCount++] = a_Handle;
    }
}

void CKGrpItemBase::ForEachBeacon(CKBeaconSet* a_pList, bool a_bInView) {
    const bool bRefresh = (m_ui32Flags & kRefreshBit) != 0;
    for (CKBeaconSet* pSet = a_pList; pSet; pSet = pSet->m_pNext) {
        CKBeaconIterator it;
        CKBeaconSet::InitIterator(pSet, &it);
        CKBeaconHandle handle;
        uint8_t* pBeacon = nullptr;
        for (uint32_t i = 0; i < pSet->m_ui32Count; ++i) {
            CKBeaconSet::NextBeacon(pSet, &handle, &it, &pBeacon);
            // A refresh reaches the beacon before the placing tests, so it also happens while
            // placing is off or the budget is spent.
            if (bRefresh) OnBeacon(handle, pBeacon);
            if (!a_bInView || !pBeacon) continue;
            // Skipped beacons are not matched, so their items stay up for removal. This is how
            // nearer beacons, met earlier, take items from farther ones, and how switching placing
            // off empties the beacons.
            if (!m_bOn || m_ui32PlacedNow >= m_ui32FreeAtStart + m_ui32RemovalCount) continue;
            CVector3 position;
            CKBeaconSet::GetBeaconPosition(pBeacon, &position.x, &position.y, &position.z);
            float fDistanceSq = 0.0f;
            if (m_ui8RangeMode == 1) {
                const float dx = position.x - m_vReference.x, dy = position.y - m_vReference.y,
                            dz = position.z - m_vReference.z;
                fDistanceSq = dx * dx + dy * dy + dz * dz;
                // Squares are compared to spare a root: with a range of 60 the limit is 3600, and
                // a beacon 30 and 40 away on two axes has 2500 and passes.
                if (fDistanceSq > m_fRangeSq) continue;
            }
            if (NeedsViewTest(m_ui32ItemKind)) {
                const CVector3 centre{position.x, position.y + GetItemHeight(m_ui32ItemKind), position.z};
                if (srv_camera::ClassifySphere(centre, GetItemRadius(m_ui32ItemKind), 5) == 0) continue;
            }
            if (!IsCollecting())
                Match(handle);
            else if (m_pCandidates && m_ui32CandidateCount < m_ui32ItemCount && m_ui32CandidateCount < m_ui32CandidateCapacity)
                m_pCandidates[m_ui32CandidateCount++] = {handle, fDistanceSq};
        }
    }
}

void CKGrpItemBase::Update(CKTimer*) {
    if (!m_Pool.m_ui32Count || !m_ppRemoval || !m_pNewHandles) return;
    // What is placed now is up for removal unless its beacon is met again.
    m_fRangeSq = m_fRange * m_fRange;
    m_ui32RemovalCount = 0;
    // A copy is needed since detaching items changes the pool while the list is being worked
    // through.
    for (uint32_t i = m_Pool.m_ui32Top; i < m_Pool.m_ui32Count; ++i)
        m_ppRemoval[m_ui32RemovalCount++] = static_cast<CKHkItemBase*>(m_Pool.m_ppItems[i]);
    m_ui32FreeAtStart = m_Pool.m_ui32Top;
    m_ui32PlacedNow = 0;
    m_ui32NewCount = 0;
    m_ui32CandidateCount = 0;
    if (m_ui8RangeMode == 1) m_vReference = GetReferencePoint();
    // The sets of the kind: in view nearest first, then the others for a refresh.
    CKBeaconSet* pRejected = nullptr;
    CKBeaconSet* pInView = nullptr;
    if (CKSrvBeacon* pService = CKSrvBeacon::GetService())
        pInView = pService->QuerySets(static_cast<uint8_t>(GetBeaconKind(m_ui32ItemKind)),
                                      CKSrvBeacon::kInViewOnly | CKSrvBeacon::kSortByDistance | CKSrvBeacon::kCollectRejected,
                                      &pRejected, nullptr);
    ForEachBeacon(pInView, true);
    if (IsCollecting()) {
        // The service sorts whole sets, not the beacons in them, so candidates are ordered by
        // their own distance before Match spends the budget on them. Equal distances keep the
        // order they were met in.
        std::stable_sort(m_pCandidates, m_pCandidates + m_ui32CandidateCount,
                         [](const Candidate& a, const Candidate& b) { return a.m_fDistanceSq < b.m_fDistanceSq; });
        for (uint32_t i = 0; i < m_ui32CandidateCount; ++i) Match(m_pCandidates[i].m_Handle);
    }
    if (m_ui32Flags & kRefreshBit) ForEachBeacon(pRejected, false);
    // Items whose beacons were not met leave them when they may.
    for (uint32_t i = 0; i < m_ui32RemovalCount; ++i)
        if (m_ppRemoval[i]->CanRecycle()) DetachItem(m_ppRemoval[i]);
    // New beacons take free items while there are any.
    for (uint32_t i = 0; i < m_ui32NewCount; ++i) {
        auto* pItem = static_cast<CKHkItemBase*>(m_Pool.Acquire());
        // New handles can outnumber free items, since an item may refuse to recycle or may be
        // matched after the budget was spent. The remaining handles are dropped and their beacons
        // are tried again next frame.
        if (!pItem) break;
        pItem->SetBeacon(m_pNewHandles[i]);
        SwitchPlacedItem(pItem, true, this);
    }
    // Cleared only here, so a refresh asked for while the pool is empty stays pending.
    m_ui32Flags &= ~kRefreshBit;
    m_ui32RemovalCount = m_ui32NewCount = m_ui32CandidateCount = 0;
}
