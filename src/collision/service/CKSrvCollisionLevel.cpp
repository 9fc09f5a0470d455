// The collision service's level record: the volume groups, the sphere slots, the
// listeners and the pairs of the contact pass, read and checked as a whole (a record
// that fails leaves the service without pass data), written back as it was read.
#include <cstring>
#include <utility>

#include "collision/volumes/CKDynBSphereProjectile.h"
#include "collision/service/CKSrvCollision.h"
#include "collision/CollisionLoadErrors.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/memory/CKMemoryManager.h"

namespace {

// Passed to the reference reads and refusals below to say which record they concern.
constexpr const char* kRecord = "collision service";
// A pair on file: flags and spare, two references, two listeners, priority, three links.
constexpr uint64_t kPairBytesAtLeast = 2 + 4 + 4 + 2 + 2 + 1 + 2 + 2 + 2;
// In the record this index stands for no pair: Load turns it into a null pointer and Save writes
// it for one.
constexpr uint16_t kNone = CKSrvCollision::kNoIndex;

// The raw links of a pair as the record gives them.
enum Link { NEXT, SKIP, PREVIOUS, LINKS };

// What Load builds before it hands anything to the service.
struct PassData {
    // Each pointer is owned here until Load moves it into the service and nulls it, so an early
    // return frees whatever has been built so far.
    CKCollisionGroup* m_pGroups = nullptr;
    CKCollisionListener* m_pListeners = nullptr;
    CKCollisionPair* m_pPairs = nullptr;
    // LINKS entries for each pair, those of pair i starting at i * LINKS: the skip link of pair 2
    // is entry 7. Needed only while loading.
    uint16_t* m_pui16Links = nullptr;
    // One block with two places per pair, later split between the active and the inactive order.
    CKCollisionPair** m_ppOrder = nullptr;

    ~PassData() {
        MemFree(m_pGroups);
        MemFree(m_pListeners);
        MemFree(m_pPairs);
        MemFree(m_pui16Links);
        MemFree(m_ppOrder);
    }
};

// A count of 0 succeeds and leaves the pointer as it was, which is null in PassData; a null array
// with a zero count is thus a valid result, not a failure.
template <class T>
bool Allocate(CKStream* a_pStream, T** a_ppOut, uint32_t a_ui32Count, const char* a_szWhat) {
    if (a_ui32Count == 0) return true;
    *a_ppOut = static_cast<T*>(MemCalloc(a_ui32Count, sizeof(T)));
    if (*a_ppOut) return true;
    RefuseCollisionRecord(a_pStream, kRecord, "no memory for %u %s", a_ui32Count, a_szWhat);
    return false;
}

}  // namespace

// Reads and checks everything into local data and hands it to the service only at the end. It
// returns 1 on every path, so the result says nothing about success. The loops rely on a refusal
// leaving the stream in its error state: after refusing they just break, and the HasReadError test
// that follows ends the load.
int CKSrvCollision::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    // The old pass goes first, so each early return below leaves the service with no groups,
    // listeners or pairs.
    ReleasePass();
    const uint16_t ui16Groups = a_pStream->ReadU16();
    const uint8_t ui8Used = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) return 1;
    // The used count later serves as a bound on slot indices, so it may equal kSphereCount but not
    // exceed it.
    if (ui8Used > kSphereCount) {
        RefuseCollisionRecord(a_pStream, kRecord, "%u sphere slots in use, more than %u", ui8Used, kSphereCount);
        return 1;
    }
    // The slots name the service's own fifty spheres, each once.
    CKDynBSphereProjectile* apSlots[kSphereCount] = {};
    for (uint32_t i = 0; i < kSphereCount && !a_pStream->HasReadError(); ++i) {
        apSlots[i] = StreamReadRecordRef<CKDynBSphereProjectile>(a_pStream, kRecord, "sphere slot");
        if (a_pStream->HasReadError()) break;
        uint32_t ui32Pool = 0;
        while (ui32Pool < kSphereCount && m_apSpheres[ui32Pool] != apSlots[i]) ++ui32Pool;
        // The null test is needed besides the search: the pool may itself hold null entries, and a
        // null reference would match one of them.
        if (!apSlots[i] || ui32Pool == kSphereCount) {
            RefuseCollisionRecord(a_pStream, kRecord, "sphere slot %u names no sphere of the service's pool", i);
            break;
        }
        // This break leaves only the inner loop; the error state then stops the outer one.
        for (uint32_t j = 0; j < i; ++j)
            if (apSlots[j] == apSlots[i]) {
                RefuseCollisionRecord(a_pStream, kRecord, "sphere slot %u names the sphere of slot %u again", i, j);
                break;
            }
    }
    if (a_pStream->HasReadError()) return 1;

    PassData data;
    // A group takes at least one byte, its member count, so a count larger than the rest of the
    // stream is refused before any memory is asked for.
    if (!a_pStream->CheckCount(ui16Groups, 1)) {
        RefuseCollisionRecord(a_pStream, kRecord, "%u volume groups do not fit in what is left of the stream", ui16Groups);
        return 1;
    }
    if (!Allocate(a_pStream, &data.m_pGroups, ui16Groups, "volume groups")) return 1;
    for (uint32_t g = 0; g < ui16Groups && !a_pStream->HasReadError(); ++g) {
        CKCollisionGroup& group = data.m_pGroups[g];
        const uint8_t ui8Members = a_pStream->ReadU8();
        if (a_pStream->HasReadError()) break;
        // Checked before the members are read, because they go into an array of fixed size.
        if (ui8Members > CKCollisionGroup::kMaxMembers) {
            RefuseCollisionRecord(a_pStream, kRecord, "volume group %u has %u members, more than %u", g, ui8Members,
                                  CKCollisionGroup::kMaxMembers);
            break;
        }
        group.m_ui8MemberCount = ui8Members;
        for (uint32_t m = 0; m < ui8Members && !a_pStream->HasReadError(); ++m) {
            group.m_apMembers[m] = StreamReadRecordRef<CKBoundingVolume>(a_pStream, kRecord, "group member");
            // A null reference is refused here only if the read itself went well, so that one
            // failure is not reported twice.
            if (!group.m_apMembers[m] && !a_pStream->HasReadError())
                RefuseCollisionRecord(a_pStream, kRecord, "member %u of volume group %u names no volume", m, g);
        }
    }
    const uint16_t ui16Listeners = a_pStream->ReadU16();
    const uint16_t ui16Pairs = a_pStream->ReadU16();
    if (a_pStream->HasReadError()) return 1;
    // A listener takes 4 bytes and a pair at least 21, and the last 4 are the two list heads.
    // Three listeners and two pairs need 12 + 42 + 4 = 58 bytes. The sum is done in 64 bits and
    // cannot overflow with 16-bit counts.
    if (!a_pStream->CheckCount(ui16Listeners, 4) ||
        !a_pStream->CheckCount(uint64_t{ui16Listeners} * 4 + ui16Pairs * kPairBytesAtLeast + 4, 1)) {
        RefuseCollisionRecord(a_pStream, kRecord, "%u listeners and %u pairs do not fit in what is left of the stream",
                              ui16Listeners, ui16Pairs);
        return 1;
    }
    if (!Allocate(a_pStream, &data.m_pListeners, ui16Listeners, "listeners") ||
        !Allocate(a_pStream, &data.m_pPairs, ui16Pairs, "pairs") ||
        !Allocate(a_pStream, &data.m_pui16Links, uint32_t{ui16Pairs} * LINKS, "pair links") ||
        !Allocate(a_pStream, &data.m_ppOrder, uint32_t{ui16Pairs} * 2, "pair places"))
        return 1;
    // Unlike the volumes of groups and pairs, a listener that comes back null is not refused here.
    for (uint32_t i = 0; i < ui16Listeners && !a_pStream->HasReadError(); ++i)
        data.m_pListeners[i].m_pObject = StreamReadRecordRef<CKObject>(a_pStream, kRecord, "listener");
    for (uint32_t i = 0; i < ui16Pairs && !a_pStream->HasReadError(); ++i) {
        CKCollisionPair& pair = data.m_pPairs[i];
        // The low byte is the flags and the high byte the spare: 0x0503 gives flags 0x03 and spare
        // 0x05. Save packs them the same way, so the spare survives a round trip.
        const uint16_t ui16Flags = a_pStream->ReadU16();
        pair.m_ui8Flags = static_cast<uint8_t>(ui16Flags & 0xFF);
        pair.m_ui8Spare = static_cast<uint8_t>(ui16Flags >> 8);
        pair.m_pFirst = StreamReadRecordRef<CKBoundingVolume>(a_pStream, kRecord, "first volume");
        pair.m_pSecond = StreamReadRecordRef<CKBoundingVolume>(a_pStream, kRecord, "second volume");
        pair.m_ui16FirstListener = a_pStream->ReadU16();
        pair.m_ui16SecondListener = a_pStream->ReadU16();
        pair.m_ui8Priority = a_pStream->ReadU8();
        // The contact is not part of the record; a loaded pair starts without one.
        pair.m_ui8Contact = CKCollisionPair::kNoContact;
        // Kept as raw indices, since a link may name a pair not read yet and none has been checked
        // for range.
        for (uint32_t l = 0; l < LINKS; ++l) data.m_pui16Links[i * LINKS + l] = a_pStream->ReadU16();
        if (!a_pStream->HasReadError() && (!pair.m_pFirst || !pair.m_pSecond))
            RefuseCollisionRecord(a_pStream, kRecord, "pair %u names no %s volume", i, pair.m_pFirst ? "second" : "first");
    }
    const uint16_t ui16Inactive = a_pStream->ReadU16();
    const uint16_t ui16Active = a_pStream->ReadU16();
    if (a_pStream->HasReadError()) return 1;
    // With 3 listeners, indices 0 to 2 and kNoListener pass. This has to hold before the pairs
    // reach the service, where the indices refer to its listener array.
    for (uint32_t i = 0; i < ui16Pairs; ++i) {
        const CKCollisionPair& pair = data.m_pPairs[i];
        for (uint16_t ui16Listener : {pair.m_ui16FirstListener, pair.m_ui16SecondListener})
            if (ui16Listener != CKCollisionPair::kNoListener && ui16Listener >= ui16Listeners) {
                RefuseCollisionRecord(a_pStream, kRecord, "pair %u names listener %u of %u", i, ui16Listener,
                                      ui16Listeners);
                return 1;
            }
    }
    // The pairs take their links only once the record holds together.
    m_pPairs = data.m_pPairs;
    m_ui16PairCount = ui16Pairs;
    const bool bLinksHold = CheckPairs(a_pStream, data.m_pui16Links, ui16Inactive, ui16Active);
    // The array was only lent so that CheckPairs could read it through the members. It is taken
    // back whatever the outcome, because data still owns it and would free it on a refusal,
    // leaving the service with a dangling pointer.
    m_pPairs = nullptr;
    m_ui16PairCount = 0;
    if (!bLinksHold) return 1;
    // Pairs whose volumes are gone or come again are sorted out by the first Update.
    CKCollisionPair* pPairs = data.m_pPairs;
    // Needs no range test: CheckPairs has already refused links and heads that are neither kNone
    // nor below the pair count.
    auto at = [pPairs](uint16_t a_ui16Index) { return a_ui16Index == kNone ? nullptr : &pPairs[a_ui16Index]; };
    for (uint32_t i = 0; i < ui16Pairs; ++i) {
        pPairs[i].m_pNext = at(data.m_pui16Links[i * LINKS + NEXT]);
        pPairs[i].m_pSkip = at(data.m_pui16Links[i * LINKS + SKIP]);
        pPairs[i].m_pPrevious = at(data.m_pui16Links[i * LINKS + PREVIOUS]);
    }
    m_pInactive = at(ui16Inactive);
    m_pActive = at(ui16Active);
    for (uint32_t i = 0; i < kSphereCount; ++i) m_aSphereSlots[i] = CKCollisionSphereSlot{nullptr, apSlots[i]};
    m_ui8UsedSphereSlots = ui8Used;
    // Ownership passes with the exchange: data keeps null, so its destructor does not free what
    // the service now uses. The raw links stay behind and are freed on return.
    m_pGroups = std::exchange(data.m_pGroups, nullptr);
    m_ui16GroupCount = ui16Groups;
    m_pListeners = std::exchange(data.m_pListeners, nullptr);
    m_ui16ListenerCount = ui16Listeners;
    m_pPairs = std::exchange(data.m_pPairs, nullptr);
    m_ui16PairCount = ui16Pairs;
    // The inactive order starts ui16Pairs entries into the same block, so with 10 pairs it begins
    // at entry 10. Only m_ppActiveOrder may be freed. Without pairs both are null.
    m_ppActiveOrder = data.m_ppOrder;
    m_ppInactiveOrder = data.m_ppOrder ? data.m_ppOrder + ui16Pairs : nullptr;
    data.m_ppOrder = nullptr;
    // Has to follow the assignment of m_pGroups, whose value is copied into a global.
    SetPassPointers();
    ClearPassReports();
    m_ui32ServiceFlags |= kVolumesAdded | kVolumesRemoved;
    return 1;
}

// Works on m_pPairs and m_ui16PairCount, which Load sets for the call, and on the raw links, as
// the pairs' own pointers are not filled yet. Ranges come first, then the lists are walked; the
// first fault found is reported and gives false. Skip links are checked for range only.
bool CKSrvCollision::CheckPairs(CKStream* a_pStream, const uint16_t* a_pui16Links, uint16_t a_ui16Inactive,
                                uint16_t a_ui16Active) {
    const uint32_t ui32Count = m_ui16PairCount;
    const char* const apszLinks[LINKS] = {"next", "skip", "previous"};
    for (uint32_t i = 0; i < ui32Count; ++i) {
        const CKCollisionPair& pair = m_pPairs[i];
        if (pair.Kind() > CKCollisionPair::kKindChild)
            return RefuseCollisionRecord(a_pStream, kRecord, "pair %u is of kind %u, not 0 to 2", i, pair.Kind()), false;
        for (uint32_t l = 0; l < LINKS; ++l) {
            const uint16_t ui16Link = a_pui16Links[i * LINKS + l];
            if (ui16Link != kNone && ui16Link >= ui32Count)
                return RefuseCollisionRecord(a_pStream, kRecord, "the %s link of pair %u names pair %u of %u",
                                             apszLinks[l], i, ui16Link, ui32Count),
                       false;
        }
        // For a child, the previous link names its group pair. The range check just above makes it
        // valid as an index here.
        const uint16_t ui16Group = a_pui16Links[i * LINKS + PREVIOUS];
        if (pair.Kind() == CKCollisionPair::kKindChild &&
            (ui16Group == kNone || m_pPairs[ui16Group].Kind() != CKCollisionPair::kKindGroup))
            return RefuseCollisionRecord(a_pStream, kRecord, "child pair %u names no group pair before it", i), false;
    }
    // The walk below uses heads and links as indices without testing them again, so both must have
    // been checked by now.
    for (uint16_t ui16Head : {a_ui16Inactive, a_ui16Active})
        if (ui16Head != kNone && ui16Head >= ui32Count)
            return RefuseCollisionRecord(a_pStream, kRecord, "a list starts at pair %u of %u", ui16Head, ui32Count), false;
    // Each pair lies in one list at most, once, with the active bit of its list; in the
    // active list children follow their group pair.
    uint8_t* pui8Seen = static_cast<uint8_t*>(MemCalloc(ui32Count ? ui32Count : 1, 1));
    // At least one byte is asked for even without pairs, so a null result can only mean that the
    // allocation failed.
    if (!pui8Seen) return RefuseCollisionRecord(a_pStream, kRecord, "no memory to check %u pairs", ui32Count), false;
    bool bHolds = true;
    for (int iList = 0; iList < 2 && bHolds; ++iList) {
        const bool bActive = iList == 1;
        // The group pair whose children may come next, or kNone after a top-level pair of another
        // kind. If 4 is a group, 4, 5, 6 holds when 5 and 6 are children whose previous link is 4;
        // a top-level pair of another kind between 5 and 6 makes 6 fail.
        uint16_t ui16Group = kNone;
        for (uint16_t i = bActive ? a_ui16Active : a_ui16Inactive; i != kNone && bHolds;
             i = a_pui16Links[i * LINKS + NEXT]) {
            const CKCollisionPair& pair = m_pPairs[i];
            // The marks also end circular lists: with 2 linking to 3 and 3 back to 2, the second
            // visit to 2 is refused. They are shared by both walks, so a pair lying in both lists
            // is caught too.
            if (pui8Seen[i]) {
                RefuseCollisionRecord(a_pStream, kRecord, "pair %u is reached twice through the lists", i);
                bHolds = false;
            } else if (pair.IsActive() != bActive) {
                RefuseCollisionRecord(a_pStream, kRecord, "pair %u lies in the %s list with its active bit %s", i,
                                      bActive ? "active" : "inactive", pair.IsActive() ? "set" : "clear");
                bHolds = false;
            } else if (bActive && pair.IsTopLevel()) {
                ui16Group = pair.Kind() == CKCollisionPair::kKindGroup ? i : kNone;
            } else if (bActive && a_pui16Links[i * LINKS + PREVIOUS] != ui16Group) {
                RefuseCollisionRecord(a_pStream, kRecord, "child pair %u does not follow its group pair", i);
                bHolds = false;
            }
            pui8Seen[i] = 1;
        }
    }
    // Only the active bit demands a place in a list; an inactive pair that neither walk reached is
    // accepted.
    for (uint32_t i = 0; i < ui32Count && bHolds; ++i)
        if (m_pPairs[i].IsActive() && !pui8Seen[i]) {
            RefuseCollisionRecord(a_pStream, kRecord, "pair %u has its active bit but is not in the active list", i);
            bHolds = false;
        }
    // From the allocation on, failures only clear bHolds instead of returning, so that the marks
    // are freed on every path.
    MemFree(pui8Seen);
    return bHolds;
}

// Writes the fields in the order Load reads them; a change to one needs the same change in the
// other, and in kPairBytesAtLeast if a pair changes size.
int CKSrvCollision::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    a_pStream->WriteU16(m_ui16GroupCount);
    // Spheres handed out for the moment (transient) are saved free, behind the others.
    CKDynBSphereProjectile* apSlots[kSphereCount];
    uint32_t ui32Kept = 0, ui32At = 0;
    // One pass each for used slots, transient ones and free ones, keeping the order within each
    // kind. With used slots A, T, B, where T is transient, the record gets A, B, T and then the
    // free slots, with a used count of 2. Each slot matches exactly one pass, so the array ends up
    // full.
    for (int iPass = 0; iPass < 3; ++iPass)
        for (uint32_t i = 0; i < kSphereCount; ++i) {
            const bool bUsed = i < m_ui8UsedSphereSlots;
            CKDynBSphereProjectile* pSphere = m_aSphereSlots[i].m_pVolume;
            const bool bTransient = pSphere && (pSphere->m_ui8Flags & CKBoundingVolume::kFlagPoolSphere);
            const int iWhere = !bUsed ? 2 : bTransient ? 1 : 0;
            if (iWhere != iPass) continue;
            apSlots[ui32At++] = pSphere;
            if (iPass == 0) ++ui32Kept;
        }
    // The count of kept spheres, not m_ui8UsedSphereSlots, so that the transient ones fall behind
    // the used part when loaded.
    a_pStream->WriteU8(static_cast<uint8_t>(ui32Kept));
    StreamWriteObjectRefs(a_pStream, reinterpret_cast<CKObject* const*>(apSlots), kSphereCount);
    for (uint32_t g = 0; g < m_ui16GroupCount; ++g) {
        const CKCollisionGroup& group = m_pGroups[g];
        a_pStream->WriteU8(group.m_ui8MemberCount);
        for (uint32_t m = 0; m < group.m_ui8MemberCount; ++m) StreamWriteObjectRef(a_pStream, group.m_apMembers[m]);
    }
    a_pStream->WriteU16(m_ui16ListenerCount);
    a_pStream->WriteU16(m_ui16PairCount);
    // The listeners and pairs as Load reads them, so that a saved record loads back.
    for (uint32_t i = 0; i < m_ui16ListenerCount; ++i) StreamWriteObjectRef(a_pStream, m_pListeners[i].m_pObject);
    CKCollisionPair* pPairs = m_pPairs;
    // The reverse of the lookup in Load: the distance from the start of the array is the index, so
    // every linked pair must lie in m_pPairs.
    auto index = [pPairs](const CKCollisionPair* a_pPair) {
        return a_pPair ? static_cast<uint16_t>(a_pPair - pPairs) : kNone;
    };
    for (uint32_t i = 0; i < m_ui16PairCount; ++i) {
        const CKCollisionPair& pair = m_pPairs[i];
        a_pStream->WriteU16(static_cast<uint16_t>(pair.m_ui8Flags | (pair.m_ui8Spare << 8)));
        StreamWriteObjectRef(a_pStream, pair.m_pFirst);
        StreamWriteObjectRef(a_pStream, pair.m_pSecond);
        a_pStream->WriteU16(pair.m_ui16FirstListener);
        a_pStream->WriteU16(pair.m_ui16SecondListener);
        a_pStream->WriteU8(pair.m_ui8Priority);
        a_pStream->WriteU16(index(pair.m_pNext));
        a_pStream->WriteU16(index(pair.m_pSkip));
        a_pStream->WriteU16(index(pair.m_pPrevious));
    }
    // Inactive head first, then active, as Load expects them.
    a_pStream->WriteU16(index(m_pInactive));
    a_pStream->WriteU16(index(m_pActive));
    return 1;
}

void CKSrvCollision::Release() {
    ReleasePass();
    // The pool outlives the level: its spheres keep no report of it.
    for (CKDynBSphereProjectile* pSphere : m_apSpheres)
        if (pSphere) pSphere->m_pReportList = nullptr;
}

// Reports gathered between Load and this call are dropped, while groups, listeners and pairs stay.
void CKSrvCollision::AfterLevelLoad() { ClearPassReports(); }

// Frees the pass arrays and resets what refers to them; Load and Release both start with it. The
// sphere slots lose their reports but keep their spheres.
void CKSrvCollision::ReleasePass() {
    MemFree(m_pGroups);
    MemFree(m_pPairs);
    MemFree(m_pListeners);
    // Frees the inactive order as well, which points into the same block.
    MemFree(m_ppActiveOrder);
    m_pGroups = nullptr;
    m_pPairs = nullptr;
    m_pListeners = nullptr;
    m_ppActiveOrder = m_ppInactiveOrder = nullptr;
    m_ui16GroupCount = m_ui16PairCount = m_ui16ListenerCount = 0;
    m_pActive = m_pInactive = nullptr;
    // The globals are this service's only if the contacts pointer is its own array. The contacts
    // and slots are members and stay valid, but the groups have just been freed.
    if (g_pCollisionContacts == m_aContacts) g_pCollisionGroups = nullptr;
    // The volumes of the level may be gone already: their lists are not touched.
    m_ui16TouchedCount = 0;
    // The list is dropped without walking it, since its listeners were freed above;
    // ClearPassReports would read them.
    m_pPending = &m_Sentinel;
    for (CKCollisionSphereSlot& slot : m_aSphereSlots) slot.m_pReports = nullptr;
    m_ui8SlotsWithReports = 0;
    m_ui16GroupsWithReports = 0;
}

// Empties the reports of a pass while keeping its groups, listeners and pairs. The pending
// listeners form a list that ends at m_Sentinel rather than at null, so an empty list is one whose
// head is the sentinel.
void CKSrvCollision::ClearPassReports() {
    for (CKCollisionListener* pListener = m_pPending; pListener != &m_Sentinel;) {
        // Read before the link is cleared, or the walk would lose the rest of the list.
        CKCollisionListener* pNext = pListener->m_pNextPending;
        pListener->m_pReports = nullptr;
        pListener->m_pNextPending = nullptr;
        pListener = pNext;
    }
    m_pPending = &m_Sentinel;
    m_ui16TouchedCount = 0;
    // The two counters serve here only to skip the loops when no slot or group holds a report, so
    // code that attaches one must count it.
    if (m_ui8SlotsWithReports)
        for (CKCollisionSphereSlot& slot : m_aSphereSlots) slot.m_pReports = nullptr;
    if (m_ui16GroupsWithReports)
        for (uint32_t g = 0; g < m_ui16GroupCount; ++g) m_pGroups[g].m_pReports = nullptr;
    m_ui8SlotsWithReports = 0;
    m_ui16GroupsWithReports = 0;
}

// Publishes this service's arrays through globals. The groups pointer is a copy, so this must run
// again whenever m_pGroups is replaced.
void CKSrvCollision::SetPassPointers() {
    g_pCollisionContacts = m_aContacts;
    g_pCollisionSphereSlots = m_aSphereSlots;
    g_pCollisionGroups = m_pGroups;
}
