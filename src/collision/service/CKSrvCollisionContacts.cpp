// The collision service's contact pass: once per frame, the active pairs of volumes in
// priority order and the wanted projectile spheres against the volume groups, with the
// reports of what touched handed to listeners, owners or the volumes themselves.
#include "collision/volumes/CKDynBSphereProjectile.h"
#include "collision/service/CKSrvCollision.h"
#include "core/runtime/CKTimer.h"

void CKSrvCollision::Update(CKTimer* a_pFrame) {
    // A frame that stands leaves the last reports in place.
    if (!a_pFrame || a_pFrame->GetState() != CKTimer::RUNNING) return;
    // Must come before the tests: AddVolumeReport takes an empty list as the sign that a volume
    // hasn't been touched this frame, and the report records are about to be reused.
    ClearVolumeReports();
    if (m_ui32ServiceFlags & (kVolumesAdded | kVolumesRemoved)) {
        // Removal goes first, and both steps look at the volumes' present flags. A volume that
        // left and came back between two frames therefore keeps its pairs active, whatever the
        // order of the calls.
        RemovePairs();
        AddPairs();
        m_ui32ServiceFlags &= ~(kVolumesAdded | kVolumesRemoved);
    }
    // Last frame's lists: the listeners', the slots' and the groups'.
    ClearPassReports();
    RunPairTests();
    DeliverPairReports();
    // Stands between the two passes so that a sphere freed while the pair reports were handled is
    // gone before the group tests. One freed during the group reports keeps its slot until the
    // next running Update.
    CompactSphereSlots();
    RunGroupTests();
    DeliverGroupReports();
}

void CKSrvCollision::ClearVolumeReports() {
    for (uint32_t i = 0; i < m_ui16TouchedCount; ++i) m_apTouched[i]->m_pReportList = nullptr;
    m_ui16TouchedCount = 0;
}

// True means the volume keeps its reports itself, and the caller must not link the report
// elsewhere: a report has a single m_pNext and can be in one list only. New reports go to the
// front.
bool CKSrvCollision::AddVolumeReport(CKBoundingVolume* a_pVolume, CCollisionQuery* a_pReport) {
    if (!(a_pVolume->m_ui8Flags & CKBoundingVolume::kFlagOwnReports)) return false;
    if (!a_pVolume->m_pReportList) {
        // Two reports per contact and 200 contacts: the list cannot fill up; a full one
        // keeps the report back rather than leave a list that nothing clears.
        if (m_ui16TouchedCount >= kMaxTouched) return true;
        // Only the first report of a frame gets here, so each touched volume is entered once.
        m_apTouched[m_ui16TouchedCount++] = a_pVolume;
    }
    a_pReport->m_pNext = static_cast<CCollisionQuery*>(a_pVolume->m_pReportList);
    a_pVolume->m_pReportList = a_pReport;
    return true;
}

bool CKSrvCollision::VolumesIn(const CKCollisionPair* a_pPair) {
    return (a_pPair->m_pFirst->m_ui8Flags & CKBoundingVolume::kFlagInWorld) &&
           (a_pPair->m_pSecond->m_ui8Flags & CKBoundingVolume::kFlagInWorld);
}

// ---- revising the lists ------------------------------------------------------------
// The two lists are read into sequences, pairs move between them, and the links are
// made again from the sequences: every next, skip and previous of the active list stays
// consistent whatever moved.

namespace {
// Appends a list to the sequence from place a_ui32At and returns the new length, never writing
// past the room given. Three pairs read from place 2 fill places 2 to 4 and return 5.
uint32_t ReadList(CKCollisionPair* a_pHead, CKCollisionPair** a_ppOut, uint32_t a_ui32At, uint32_t a_ui32Room) {
    for (CKCollisionPair* pPair = a_pHead; pPair && a_ui32At < a_ui32Room; pPair = pPair->m_pNext)
        a_ppOut[a_ui32At++] = pPair;
    return a_ui32At;
}
}  // namespace

void CKSrvCollision::RemovePairs() {
    CKCollisionPair** ppActive = m_ppActiveOrder;
    CKCollisionPair** ppInactive = m_ppInactiveOrder;
    // The two work arrays come with the level's pairs; without them there is nothing to revise.
    if (!ppActive) return;
    const uint32_t ui32Active = ReadList(m_pActive, ppActive, 0, m_ui16PairCount);
    uint32_t ui32Kept = 0, ui32Out = 0;
    if (m_ui32ServiceFlags & kVolumesRemoved) {
        // Moves a pair to the inactive sequence. The active bit must go at once, because AddPairs
        // later passes over pairs that still carry it.
        auto out = [&](CKCollisionPair* a_pPair) {
            a_pPair->m_ui8Flags = static_cast<uint8_t>(a_pPair->m_ui8Flags & ~CKCollisionPair::kActive);
            ppInactive[ui32Out++] = a_pPair;
        };
        CKCollisionPair* pGroup = nullptr;  // the kept group pair whose children follow
        bool bChildLeft = false;
        uint32_t ui32Children = 0;
        // A group pair without enable bits that lost its last child goes with it.
        auto closeGroup = [&] {
            // A group pair without enable bits is active only for its children's sake, as AddPairs
            // brings it in for them. One that has enable bits, or that lost no child in this
            // revision, stays.
            if (pGroup && bChildLeft && ui32Children == 0 && !(pGroup->m_ui8Flags & CKCollisionPair::kEnableMask)) {
                // With no child kept, the group pair is the last entry kept, so stepping the count
                // back removes exactly that pair. For G, C, T with C's volume gone and G not
                // enabled, C goes out, then G, and T moves to place 0.
                --ui32Kept;
                out(pGroup);
            }
            pGroup = nullptr;
        };
        // The kept pairs are packed into the front of the same array. This is sound because the
        // count kept never passes i, so no unread entry is overwritten.
        for (uint32_t i = 0; i < ui32Active; ++i) {
            CKCollisionPair* pPair = ppActive[i];
            if (pPair->IsTopLevel()) {
                // The previous group must be closed before this pair is stored, since closing may
                // take back the last kept entry.
                closeGroup();
                if (!VolumesIn(pPair)) {
                    out(pPair);
                    continue;
                }
                ppActive[ui32Kept++] = pPair;
                if (pPair->Kind() == CKCollisionPair::kKindGroup) {
                    pGroup = pPair;
                    bChildLeft = false;
                    ui32Children = 0;
                }
            } else if (!pGroup) {
                // Its group pair left: the children go with it.
                out(pPair);
            } else if (VolumesIn(pPair)) {
                ppActive[ui32Kept++] = pPair;
                ++ui32Children;
            } else {
                out(pPair);
                bChildLeft = true;
            }
        }
        // The last group has no top-level pair after it to close it.
        closeGroup();
    } else {
        // Volumes only came in, so every active pair stays and the relinking below reproduces the
        // same order.
        ui32Kept = ui32Active;
    }
    // The pairs that left come first in the inactive list.
    const uint32_t ui32Inactive = ReadList(m_pInactive, ppInactive, ui32Out, m_ui16PairCount);
    RelinkLists(ui32Kept, ui32Inactive);
}

// Moves over the pairs that have an enable bit and both volumes in the pass. It rereads both
// lists, as RemovePairs has just relinked them.
void CKSrvCollision::AddPairs() {
    if (!(m_ui32ServiceFlags & kVolumesAdded) || !m_ppActiveOrder) return;
    CKCollisionPair** ppActive = m_ppActiveOrder;
    CKCollisionPair** ppInactive = m_ppInactiveOrder;
    uint32_t ui32Active = ReadList(m_pActive, ppActive, 0, m_ui16PairCount);
    const uint32_t ui32Inactive = ReadList(m_pInactive, ppInactive, 0, m_ui16PairCount);
    for (uint32_t i = 0; i < ui32Inactive; ++i) {
        CKCollisionPair* pPair = ppInactive[i];
        // A group pair brought in by an earlier child still stands in this sequence; its active
        // bit keeps it from being inserted twice.
        if (pPair->IsActive() || !(pPair->m_ui8Flags & CKCollisionPair::kEnableMask) || !VolumesIn(pPair)) continue;
        if (!pPair->IsTopLevel()) {
            // A child needs its group pair active first.
            CKCollisionPair* pGroup = pPair->m_pPrevious;
            if (!pGroup->IsActive()) {
                // The group pair needs no enable bit of its own here, but its volumes must be in
                // the pass; otherwise the child waits in the inactive list.
                if (!VolumesIn(pGroup)) continue;
                ActivatePair(pGroup, &ui32Active);
            }
        }
        ActivatePair(pPair, &ui32Active);
    }
    // Closes the gaps left by the activated pairs. From C, G, X, where child C brought in its
    // group pair G, only X remains.
    uint32_t ui32Stay = 0;
    for (uint32_t i = 0; i < ui32Inactive; ++i)
        if (!ppInactive[i]->IsActive()) ppInactive[ui32Stay++] = ppInactive[i];
    RelinkLists(ui32Active, ui32Stay);
}

void CKSrvCollision::ActivatePair(CKCollisionPair* a_pPair, uint32_t* a_pui32Count) {
    CKCollisionPair** ppActive = m_ppActiveOrder;
    const uint32_t ui32Count = *a_pui32Count;
    // The pair is in neither sequence yet, so there is room for it.
    if (ui32Count >= m_ui16PairCount) return;
    a_pPair->m_ui8Flags |= CKCollisionPair::kActive;
    uint32_t ui32At = 0;
    if (!a_pPair->IsTopLevel()) {
        // The default place is the end, used if the group pair isn't found. Otherwise the child
        // goes directly behind its group pair, ahead of children already there.
        ui32At = ui32Count;
        for (uint32_t i = 0; i < ui32Count; ++i)
            if (ppActive[i] == a_pPair->m_pPrevious) {
                ui32At = i + 1;
                break;
            }
    } else {
        for (uint32_t i = 0; i < ui32Count; ++i) {
            // Equal priority doesn't count as higher, so the new pair goes in front of its equals:
            // with 9, 5, 5 active, a new 5 lands at place 1. The place then moves past the
            // children of the higher pair, so with two children under the 9 it would be place 3.
            // With no higher pair it is the front.
            if (!ppActive[i]->IsTopLevel() || ppActive[i]->m_ui8Priority <= a_pPair->m_ui8Priority) continue;
            ui32At = i + 1;
            while (ui32At < ui32Count && !ppActive[ui32At]->IsTopLevel()) ++ui32At;
        }
    }
    // Shifts from the end, so each entry is copied before its place is overwritten.
    for (uint32_t i = ui32Count; i > ui32At; --i) ppActive[i] = ppActive[i - 1];
    ppActive[ui32At] = a_pPair;
    *a_pui32Count = ui32Count + 1;
}

void CKSrvCollision::RelinkLists(uint32_t a_ui32Active, uint32_t a_ui32Inactive) {
    CKCollisionPair** ppActive = m_ppActiveOrder;
    CKCollisionPair** ppInactive = m_ppInactiveOrder;
    m_pActive = a_ui32Active ? ppActive[0] : nullptr;
    CKCollisionPair* pNextTop = nullptr;
    // Walks backwards because a skip link needs the next top-level pair, which lies further on.
    // For G, c1, c2, T, the skip of G is T, that of c1 is c2 and that of c2 is T, so a miss on G
    // passes over both children.
    for (uint32_t i = a_ui32Active; i-- > 0;) {
        CKCollisionPair* pPair = ppActive[i];
        pPair->m_ui8Flags |= CKCollisionPair::kActive;
        pPair->m_pNext = i + 1 < a_ui32Active ? ppActive[i + 1] : nullptr;
        if (pPair->IsTopLevel()) {
            pPair->m_pSkip = pNextTop;
            pNextTop = pPair;
        } else {
            pPair->m_pSkip = pPair->m_pNext;
        }
    }
    // Only top-level pairs get a previous link to the top-level pair before them. A child's
    // m_pPrevious names its group pair and must be left alone, as AddPairs and ActivatePair depend
    // on it.
    CKCollisionPair* pPreviousTop = nullptr;
    for (uint32_t i = 0; i < a_ui32Active; ++i)
        if (ppActive[i]->IsTopLevel()) {
            ppActive[i]->m_pPrevious = pPreviousTop;
            pPreviousTop = ppActive[i];
        }
    m_pInactive = a_ui32Inactive ? ppInactive[0] : nullptr;
    for (uint32_t i = 0; i < a_ui32Inactive; ++i) {
        CKCollisionPair* pPair = ppInactive[i];
        pPair->m_ui8Flags = static_cast<uint8_t>(pPair->m_ui8Flags & ~CKCollisionPair::kActive);
        pPair->m_pNext = i + 1 < a_ui32Inactive ? ppInactive[i + 1] : nullptr;
        // Children keep their link to the group pair in the inactive list too, so they can find it
        // when they return.
        if (pPair->IsTopLevel()) pPair->m_pPrevious = nullptr;
    }
}

// ---- the tests -----------------------------------------------------------------------

void CKSrvCollision::RunPairTests() {
    // Counts the contacts kept. A miss or a touching group pair doesn't raise it, so the next test
    // writes over the same record.
    uint32_t ui32Contact = 0;
    CKCollisionPair* pPair = m_pActive;
    while (pPair && ui32Contact < kPairContacts) {
        CKBoundingVolume* pFirst = pPair->m_pFirst;
        CKBoundingVolume* pSecond = pPair->m_pSecond;
        const uint32_t ui32First = static_cast<uint32_t>(pFirst->GetShapeType());
        const uint32_t ui32Second = static_cast<uint32_t>(pSecond->GetShapeType());
        // A shape type outside the table counts as a miss; a negative one turns into a large
        // unsigned number and fails the same test.
        if (ui32First >= kShapeTypeCount || ui32Second >= kShapeTypeCount ||
            !m_apfnPairTests[ui32First * kShapeTypeCount + ui32Second](pFirst, pSecond, &m_aContacts[ui32Contact])) {
            pPair = pPair->m_pSkip;
            continue;
        }
        // A group pair only lets its children be tested.
        if (pPair->Kind() != CKCollisionPair::kKindGroup) {
            pPair->m_ui8Contact = static_cast<uint8_t>(ui32Contact);
            // Each contact owns two neighbouring reports, one per volume: contact 3 uses reports 6
            // and 7.
            CCollisionPairQuery* pReports = &m_aPairReports[2 * ui32Contact];
            const uint16_t aui16Listeners[2] = {pPair->m_ui16FirstListener, pPair->m_ui16SecondListener};
            CKBoundingVolume* apVolumes[2] = {pFirst, pSecond};
            for (int i = 0; i < 2; ++i) {
                CCollisionPairQuery* pReport = &pReports[i];
                pReport->m_pPair = pPair;
                pReport->m_pNext = nullptr;
                // The volume's own list comes first. A report whose volume collects none and whose
                // listener number is out of range, such as kNoIndex, goes nowhere, though the
                // contact still uses up its record.
                if (AddVolumeReport(apVolumes[i], pReport) || aui16Listeners[i] >= m_ui16ListenerCount) continue;
                CKCollisionListener& listener = m_pListeners[aui16Listeners[i]];
                pReport->m_pNext = listener.m_pReports;
                listener.m_pReports = pReport;
                // A null link means not yet queued. The sentinel makes the link non-null even for
                // the first listener queued, so a listener with several reports is queued once and
                // gets a single message.
                if (!listener.m_pNextPending) {
                    listener.m_pNextPending = m_pPending;
                    m_pPending = &listener;
                }
            }
            ++ui32Contact;
        }
        pPair = pPair->m_pNext;
    }
}

// Runs after all pair tests, so every listener gets its complete list in one message. The chain
// ends at the sentinel's address, not at null.
void CKSrvCollision::DeliverPairReports() {
    for (CKCollisionListener* pListener = m_pPending; pListener != &m_Sentinel; pListener = pListener->m_pNextPending)
        if (pListener->m_pObject && pListener->m_pReports)
            pListener->m_pObject->HandleMessage(kMessagePairReports, pListener->m_pReports);
}

// True only when the report is the first in the list given, which lets the caller count lists, not
// reports. It is false for a volume that collects its own, for one without an owner, and for later
// reports.
bool CKSrvCollision::GiveGroupReport(CKBoundingVolume* a_pVolume, CCollisionGroupQuery* a_pReport,
                                     CCollisionGroupQuery** a_ppList) {
    if (AddVolumeReport(a_pVolume, a_pReport) || !a_pVolume->m_pOwner) return false;
    const bool bWasEmpty = *a_ppList == nullptr;
    a_pReport->m_pNext = *a_ppList;
    *a_ppList = a_pReport;
    return bWasEmpty;
}

void CKSrvCollision::RunGroupTests() {
    uint32_t ui32Contact = kPairContacts;
    auto report = [&](uint32_t a_ui32Slot, uint32_t a_ui32Group, uint32_t a_ui32Member) {
        // Group contacts start at record 100 but their reports at 0: contact 137 uses reports 74
        // and 75.
        CCollisionGroupQuery* pReports = &m_aGroupReports[2 * (ui32Contact - kPairContacts)];
        for (int i = 0; i < 2; ++i) {
            pReports[i].m_pNext = nullptr;
            pReports[i].m_ui8Contact = static_cast<uint8_t>(ui32Contact);
            pReports[i].m_ui8Slot = static_cast<uint8_t>(a_ui32Slot);
            pReports[i].m_ui16Group = static_cast<uint16_t>(a_ui32Group);
            pReports[i].m_ui8Member = static_cast<uint8_t>(a_ui32Member);
        }
        CKCollisionGroup& group = m_pGroups[a_ui32Group];
        CKCollisionSphereSlot& slot = m_aSphereSlots[a_ui32Slot];
        // The first report of the two belongs to the group's member, the second to the sphere, so
        // each side has its own link.
        if (GiveGroupReport(group.m_apMembers[a_ui32Member], &pReports[0], &group.m_pReports)) ++m_ui16GroupsWithReports;
        if (GiveGroupReport(slot.m_pVolume, &pReports[1], &slot.m_pReports)) ++m_ui8SlotsWithReports;
        ++ui32Contact;
    };
    // Writes into the current record, which only a call of report keeps. The record from the
    // bounding member's test is therefore overwritten by the tests of the members it bounds.
    auto test = [&](CKBoundingVolume* a_pSphere, CKBoundingVolume* a_pMember) {
        const uint32_t ui32Sphere = static_cast<uint32_t>(a_pSphere->GetShapeType());
        const uint32_t ui32Member = static_cast<uint32_t>(a_pMember->GetShapeType());
        return ui32Sphere < kShapeTypeCount && ui32Member < kShapeTypeCount &&
               m_apfnPairTests[ui32Sphere * kShapeTypeCount + ui32Member](a_pSphere, a_pMember,
                                                                          &m_aContacts[ui32Contact]);
    };
    for (uint32_t s = 0; s < m_ui8UsedSphereSlots && ui32Contact < kContactRecords; ++s) {
        CKBoundingVolume* pSphere = m_aSphereSlots[s].m_pVolume;
        if (!pSphere || !(pSphere->m_ui8Flags & CKBoundingVolume::kFlagWanted)) continue;
        for (uint32_t g = 0; g < m_ui16GroupCount && ui32Contact < kContactRecords; ++g) {
            const CKCollisionGroup& group = m_pGroups[g];
            if (group.m_ui8MemberCount == 0) continue;
            CKBoundingVolume* pFirst = group.m_apMembers[0];
            // If the first member is unwanted or missed, the whole group is passed over, including
            // members that are wanted themselves.
            if (!(pFirst->m_ui8Flags & CKBoundingVolume::kFlagWanted) || !test(pSphere, pFirst)) continue;
            // A lone member bounds nothing, so its own contact is the result. In larger groups the
            // first member is never reported, and reported member numbers start at 1.
            if (group.m_ui8MemberCount == 1) {
                report(s, g, 0);
                continue;
            }
            // The first member bounds the others.
            for (uint32_t m = 1; m < group.m_ui8MemberCount && ui32Contact < kContactRecords; ++m) {
                CKBoundingVolume* pMember = group.m_apMembers[m];
                if ((pMember->m_ui8Flags & CKBoundingVolume::kFlagWanted) && test(pSphere, pMember)) report(s, g, m);
            }
        }
    }
}

void CKSrvCollision::DeliverGroupReports() {
    if (m_ui16GroupsWithReports)
        for (uint32_t g = 0; g < m_ui16GroupCount; ++g) {
            const CKCollisionGroup& group = m_pGroups[g];
            if (!group.m_pReports || !group.m_ui8MemberCount) continue;
            // The group has one list for all its members, and it goes to the first member's owner
            // whichever members were touched.
            if (CKObject* pOwner = group.m_apMembers[0]->m_pOwner)
                pOwner->HandleMessage(kMessageGroupReports, group.m_pReports);
        }
    if (m_ui8SlotsWithReports)
        for (uint32_t s = 0; s < m_ui8UsedSphereSlots; ++s) {
            const CKCollisionSphereSlot& slot = m_aSphereSlots[s];
            // Freeing a sphere leaves its owner in place until the slots are compacted, so a
            // sphere freed while the groups' messages were handled still has its reports
            // delivered.
            if (slot.m_pReports && slot.m_pVolume && slot.m_pVolume->m_pOwner)
                slot.m_pVolume->m_pOwner->HandleMessage(kMessageGroupReports, slot.m_pReports);
        }
}
