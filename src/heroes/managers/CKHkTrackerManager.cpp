/*
 * Sends follower heroes to scene nodes according to which detector zones the leaders and followers
 * stand in. Load reads a whole record into an SLoaded and moves it into the tracker only once its
 * checks have passed. While the running bit is set, Update refreshes the zones, works out where
 * the leaders stand and gives the tracked followers a rule set number, which ApplySet turns into
 * an order through FindTarget. The owner field of the targets is shared by these steps and keeps
 * two followers off the same target. OnActivate puts the per-hero state and the targets back to
 * their starting values.
 */
#include "heroes/managers/CKHkTrackerManager.h"

#include <cmath>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKMessageRecord.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "graphics/scene/CSGMovable.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHeroMessages.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/interfaces/CKDetectorZoneInterface.h"

K_REGISTER_CLASS(CKHkTrackerManager);

namespace {

constexpr const char* kTrackerRecord = "tracker manager";

// Record sizes, for the counts checked against what the stream still holds.
constexpr uint32_t kCandidateBytes = 8;
constexpr uint32_t kFilterBytes = 16;
constexpr uint32_t kTargetBytes = 5;

bool TrackerIsPlaced(const CKObject* a_pObject) { return a_pObject && a_pObject->IsKindOf(CSGMovable::kClassId); }

}  // namespace

// A record read aside: the tracker takes it whole, or is left as it was.
struct CKHkTrackerManager::SLoaded {
    uint8_t m_ui8Columns = 0;
    uint8_t m_ui8RowsA = 0;
    uint8_t m_ui8RowsB = 0;
    CKObject** m_ppGridA = nullptr;
    CKObject** m_ppGridB = nullptr;
    SRuleSet m_aSets[kSetCount];
    CKArray<STarget, 1> m_Targets;
    ~SLoaded() {
        MemFree(m_ppGridA);
        MemFree(m_ppGridB);
    }
};

CKHkTrackerManager::CKHkTrackerManager() { m_ui32Flags &= ~kRunningBit; }

CKHkTrackerManager::~CKHkTrackerManager() {
    FreeGrids();
    FreeSets();
    FreeArrayStorage(m_Targets);
}

void CKHkTrackerManager::FreeGrids() {
    MemFree(m_ppGridA);
    MemFree(m_ppGridB);
    m_ppGridA = m_ppGridB = nullptr;
    m_ui8RowsA = m_ui8RowsB = 0;
}

// Counts are cleared along with the storage, so a later walk over a set ends at once instead of
// reading freed entries. The no-target action and the delay keep their values.
void CKHkTrackerManager::FreeSets() {
    for (SRuleSet& set : m_aSets) {
        FreeArrayStorage(set.m_Candidates);
        FreeArrayStorage(set.m_Filters);
        set.m_Candidates.m_ui32Count = set.m_Candidates.m_ui32Capacity = 0;
        set.m_Filters.m_ui32Count = set.m_Filters.m_ui32Capacity = 0;
    }
}

void CKHkTrackerManager::ReleaseRuntime() {
    FreeGrids();
    FreeSets();
}

CKDetectorZoneInterface* CKHkTrackerManager::GetZoneA(uint32_t a_ui32Row, uint8_t a_ui8Hero) const {
    // Both indices are checked because a hero index past the last column would otherwise land in
    // the next row. With 3 columns, row 1 and hero 2 give cell 1 * 3 + 2 = 5.
    if (a_ui32Row >= m_ui8RowsA || a_ui8Hero >= m_ui8Columns || !m_ppGridA) return nullptr;
    return AsDetectorZone(m_ppGridA[a_ui32Row * m_ui8Columns + a_ui8Hero]);
}

CKDetectorZoneInterface* CKHkTrackerManager::GetZoneB(uint32_t a_ui32Row, uint8_t a_ui8Hero) const {
    if (a_ui32Row >= m_ui8RowsB || a_ui8Hero >= m_ui8Columns || !m_ppGridB) return nullptr;
    return AsDetectorZone(m_ppGridB[a_ui32Row * m_ui8Columns + a_ui8Hero]);
}

int32_t CKHkTrackerManager::GetTargetOf(uint8_t a_ui8Hero) const {
    // The first match is enough: FindTarget frees the hero's earlier target before it assigns
    // another, so a hero owns one target at most.
    for (uint32_t i = 0; i < m_Targets.Count(); ++i)
        if (m_Targets[i].m_i32Owner == a_ui8Hero) return static_cast<int32_t>(i);
    return -1;
}

// ---------------------------------------------------------------- record

int CKHkTrackerManager::ReadRecord(CKStream* a_pStream, SLoaded* a_pOut) {
    // Without a resolver the references may stay unresolved, so the final check that every target
    // is a scene node, which refuses null, is made only when there is one.
    const bool bResolved = a_pStream->GetReferenceResolver() != nullptr;
    auto refuse = [a_pStream](const char* a_szWhat) { return RefuseRecord(a_pStream, kTrackerRecord, "%s", a_szWhat); };

    a_pOut->m_ui8Columns = a_pStream->ReadU8();
    a_pOut->m_ui8RowsA = a_pStream->ReadU8();
    a_pOut->m_ui8RowsB = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) return refuse("the record ends before its grids");
    // Grid column h is hero h's: every tracked hero needs one.
    if (a_pOut->m_ui8Columns < kTrackedHeroes)
        return RefuseRecord(a_pStream, kTrackerRecord, "%u hero columns, fewer than the %u heroes it tracks",
                            unsigned(a_pOut->m_ui8Columns), unsigned(kTrackedHeroes));
    CKObject*** apppGrids[2] = {&a_pOut->m_ppGridA, &a_pOut->m_ppGridB};
    const uint8_t aui8Rows[2] = {a_pOut->m_ui8RowsA, a_pOut->m_ui8RowsB};
    for (int g = 0; g < 2; ++g) {
        const uint32_t ui32Zones = uint32_t(aui8Rows[g]) * a_pOut->m_ui8Columns;
        if (!a_pStream->CheckCount(ui32Zones, 4)) return refuse("more zones than the record holds");
        if (!ui32Zones) continue;
        // The block goes into a_pOut before the references are read, so a refusal further down
        // still frees it through ~SLoaded.
        auto** ppGrid = static_cast<CKObject**>(MemCalloc(ui32Zones, sizeof(CKObject*)));
        if (!ppGrid) return refuse("no memory for the zones");
        *apppGrids[g] = ppGrid;
        for (uint32_t i = 0; i < ui32Zones; ++i) ppGrid[i] = StreamReadResolvedRef(a_pStream);
        if (a_pStream->HasReadError()) return refuse("short read of the zones");
        // An empty cell is no zone; anything else must be a detector.
        for (uint32_t i = 0; i < ui32Zones; ++i)
            if (ppGrid[i] && !AsDetectorZone(ppGrid[i])) return refuse("a zone that is no detector");
    }

    for (SRuleSet& set : a_pOut->m_aSets) {
        set.m_ui8NoTargetAction = a_pStream->ReadU8();
        set.m_fRepickDelay = a_pStream->ReadF32();
        const uint32_t ui32Candidates = a_pStream->ReadU32();
        if (a_pStream->HasReadError()) return refuse("the record ends in a rule set");
        // A NaN delay would make the timer comparison in ApplySet false every time, and the
        // follower would pick again on each update.
        if (!std::isfinite(set.m_fRepickDelay)) return refuse("a re-pick delay that is not a finite number");
        // The 32-bit count is held against the rest of the stream before memory is asked for, so a
        // damaged record cannot cause a huge allocation.
        if (!a_pStream->CheckCount(ui32Candidates, kCandidateBytes)) return refuse("more candidates than the record holds");
        // The lists come last entry first; an empty list still has its record.
        if (!set.m_Candidates.Allocate(ui32Candidates) || !set.m_Candidates.SetCount(ui32Candidates))
            return refuse("no memory for the candidates");
        // With 3 candidates the slots are filled 2, 1, 0. The order matters, since FindTarget
        // takes the first pick left when the filters do not settle on one.
        for (uint32_t i = ui32Candidates; i-- > 0;) {
            set.m_Candidates[i].m_pObject = StreamReadResolvedRef(a_pStream);
            set.m_Candidates[i].m_ui32Mask = a_pStream->ReadU32();
        }
        const uint32_t ui32Filters = a_pStream->ReadU32();
        if (a_pStream->HasReadError()) return refuse("the record ends in a rule set's candidates");
        if (!a_pStream->CheckCount(ui32Filters, kFilterBytes)) return refuse("more filters than the record holds");
        if (!set.m_Filters.Allocate(ui32Filters) || !set.m_Filters.SetCount(ui32Filters))
            return refuse("no memory for the filters");
        // Filters run in slot order in FindTarget, so the last one read is the first one applied.
        for (uint32_t i = ui32Filters; i-- > 0;) {
            SFilter& filter = set.m_Filters[i];
            filter.m_ui32Kind = a_pStream->ReadU32();
            filter.m_ui32SubKind = a_pStream->ReadU32();
            filter.m_fValue = a_pStream->ReadF32();
            filter.m_pReference = StreamReadResolvedRef(a_pStream);
        }
        if (a_pStream->HasReadError()) return refuse("the record ends in a rule set's filters");
        // A null reference passes here; a reference filter without one then leaves the list as it
        // is.
        for (const SFilter& filter : set.m_Filters) {
            if (!std::isfinite(filter.m_fValue)) return refuse("a filter value that is not a finite number");
            if (filter.m_pReference && !TrackerIsPlaced(filter.m_pReference))
                return refuse("a filter's reference object that is no scene node");
        }
    }

    const uint32_t ui32Targets = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return refuse("the record ends before its targets");
    if (!a_pStream->CheckCount(ui32Targets, kTargetBytes)) return refuse("more targets than the record holds");
    if (!a_pOut->m_Targets.Allocate(ui32Targets) || !a_pOut->m_Targets.SetCount(ui32Targets))
        return refuse("no memory for the targets");
    // Slot order gives the message numbers: the last target read gets index 0 and answers to
    // MSG_BLOCK_TARGET itself.
    for (uint32_t i = ui32Targets; i-- > 0;) {
        STarget& target = a_pOut->m_Targets[i];
        target.m_pObject = StreamReadResolvedRef(a_pStream);
        target.m_ui8DefaultBlocked = a_pStream->ReadU8();
        target.m_ui8Blocked = target.m_ui8DefaultBlocked;
        target.m_i32Owner = -1;
    }
    if (a_pStream->HasReadError()) return refuse("short read of the targets");
    if (bResolved)
        for (const STarget& target : a_pOut->m_Targets)
            if (!TrackerIsPlaced(target.m_pObject)) return refuse("a target that is no scene node");
    return 1;
}

// Call it only after ReadRecord has returned 1, as nothing is checked here. The old grids and sets
// are freed before their pointers are overwritten, and the grid pointers in the record are nulled
// so that ~SLoaded does not free what the tracker now uses. Presence bits, current sets and pick
// timers are left alone.
void CKHkTrackerManager::TakeRecord(SLoaded* a_pRecord) {
    FreeGrids();
    FreeSets();
    m_ui8Columns = a_pRecord->m_ui8Columns;
    m_ui8RowsA = a_pRecord->m_ui8RowsA;
    m_ui8RowsB = a_pRecord->m_ui8RowsB;
    m_ppGridA = a_pRecord->m_ppGridA;
    m_ppGridB = a_pRecord->m_ppGridB;
    a_pRecord->m_ppGridA = a_pRecord->m_ppGridB = nullptr;
    for (uint8_t k = 0; k < kSetCount; ++k) {
        SRuleSet& set = m_aSets[k];
        SRuleSet& loaded = a_pRecord->m_aSets[k];
        MoveArrayStorage(set.m_Candidates, loaded.m_Candidates);
        MoveArrayStorage(set.m_Filters, loaded.m_Filters);
        set.m_ui8NoTargetAction = loaded.m_ui8NoTargetAction;
        set.m_fRepickDelay = loaded.m_fRepickDelay;
    }
    MoveArrayStorage(m_Targets, a_pRecord->m_Targets);
}

int CKHkTrackerManager::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    // Taken before LoadHookRecord overwrites the hook's fields, so a refusal by ReadRecord can put
    // the old ones back.
    const CKHook::SHookFields kept(this);
    const int iHook = CKHook::LoadHookRecord(this, a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return iHook;
    SLoaded record;
    const int iRead = ReadRecord(a_pStream, &record);
    if (iRead != 1) {
        kept.Restore(this);
        return iRead;
    }
    TakeRecord(&record);
    return 1;
}

// ---------------------------------------------------------------- switching

void CKHkTrackerManager::Restart(int a_iArgument) {
    CKHook::Restart(a_iArgument);
    m_ui32Flags |= kRunningBit;
}

void CKHkTrackerManager::SetOn(bool a_bOn) {
    if (a_bOn)
        m_ui32Flags &= ~kRunningBit;
    else
        m_ui32Flags |= kRunningBit;
}

// No hero has a current set after this, so the first ApplySet for each picks at once whatever its
// timer says. Targets blocked or unblocked by message go back to their loaded state.
void CKHkTrackerManager::OnActivate() {
    CKHook::OnActivate();
    m_ui8Presence = 0;
    for (uint8_t h = 0; h < kTrackedHeroes; ++h) {
        m_aui8CurrentSet[h] = kNoSet;
        m_afPickTimers[h] = 0.0f;
    }
    for (STarget& target : m_Targets) {
        target.m_i32Owner = -1;
        target.m_ui8Blocked = target.m_ui8DefaultBlocked;
    }
}

int CKHkTrackerManager::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    if (a_ui16Message == MSG_START) {
        m_ui32Flags |= kRunningBit;
        return 0;
    }
    if (a_ui16Message == MSG_STOP) {
        if (IsRunning())
            if (CKGrpY6Hero* pGroup = HeroGroup()) EndFollowers(pGroup, true);
        m_ui32Flags &= ~kRunningBit;
        return 0;
    }
    // The message number carries the target index: 0x09AC means target 2. Numbers past the last
    // target go on to CKHook.
    if (a_ui16Message >= MSG_BLOCK_TARGET && uint32_t(a_ui16Message - MSG_BLOCK_TARGET) < m_Targets.Count()) {
        if (!a_pParam) return 2;
        // The owner is not cleared here; the follower's next pick gives the target up, and the
        // blocked byte then keeps it out of the list.
        m_Targets[a_ui16Message - MSG_BLOCK_TARGET].m_ui8Blocked = *static_cast<const uint8_t*>(a_pParam);
        // Every follower picks again.
        for (uint8_t& ui8Set : m_aui8CurrentSet) ui8Set = kNoSet;
        return 0;
    }
    return CKHook::HandleMessage(a_ui16Message, a_pParam);
}

// ---------------------------------------------------------------- helpers

CKGrpY6Hero* CKHkTrackerManager::HeroGroup() {
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    CKObject* pGroup = pGame ? pGame->GetHeroGroup() : nullptr;
    return pGroup && pGroup->IsKindOf(CKGrpY6Hero::kClassId) ? static_cast<CKGrpY6Hero*>(pGroup) : nullptr;
}

void CKHkTrackerManager::Send(CKHkY6Hero* a_pHero, uint16_t a_ui16Message, CKObject* a_pTarget) {
    if (!a_pHero) return;
    if (a_pTarget) {
        CKObjectParam place(a_pTarget);
        a_pHero->HandleMessage(a_ui16Message, &place);
    } else {
        a_pHero->HandleMessage(a_ui16Message, nullptr);
    }
}

void CKHkTrackerManager::LoseTarget(uint8_t a_ui8Hero) {
    for (STarget& target : m_Targets)
        if (target.m_i32Owner == a_ui8Hero) target.m_i32Owner = -1;
}

// Every follower (with a_bFreeOnly, only those that are not free followers) is called
// back and loses its target.
void CKHkTrackerManager::EndFollowers(CKGrpY6Hero* a_pGroup, bool a_bFreeOnly) {
    CKHkY6Hero* const* ppFollowers = a_pGroup->GetFollowers();
    for (int32_t i = int32_t(a_pGroup->GetFollowerCount()) - 1; ppFollowers && i >= 0; --i) {
        CKHkY6Hero* pFollower = ppFollowers[i];
        if (!pFollower || (a_bFreeOnly && pFollower->IsFreeFollower())) continue;
        Send(pFollower, hero_msg::END_FOLLOW_TARGET, nullptr);
        LoseTarget(pFollower->GetHeroIndex());
    }
}

void CKHkTrackerManager::RunZones() {
    // Update runs this before it asks any zone for presence, so the answers belong to the current
    // frame. The whole grid is covered, including columns past the tracked heroes.
    CKObject* const* appGrids[2] = {m_ppGridA, m_ppGridB};
    const uint32_t aui32Zones[2] = {uint32_t(m_ui8RowsA) * m_ui8Columns, uint32_t(m_ui8RowsB) * m_ui8Columns};
    for (int g = 0; g < 2; ++g)
        for (uint32_t i = aui32Zones[g]; appGrids[g] && i-- > 0;)
            if (CKDetectorZoneInterface* pZone = AsDetectorZone(appGrids[g][i])) pZone->Detect();
}

bool CKHkTrackerManager::IsInsideColumn(CKObject* const* a_ppGrid, uint8_t a_ui8Rows, uint8_t a_ui8Hero) const {
    if (!a_ppGrid || a_ui8Hero >= m_ui8Columns) return false;
    for (uint32_t r = a_ui8Rows; r-- > 0;)
        if (CKDetectorZoneInterface* pZone = AsDetectorZone(a_ppGrid[r * m_ui8Columns + a_ui8Hero]);
            pZone && pZone->IsPresent(CKDetectorZoneInterface::kZoneInside))
            return true;
    return false;
}

// ---------------------------------------------------------------- update

void CKHkTrackerManager::Update(CKTimer* a_pFrame) {
    if (!IsRunning() || !a_pFrame) return;
    for (float& fTimer : m_afPickTimers) fTimer += a_pFrame->GetDelta();
    RunZones();
    CKGrpY6Hero* pGroup = HeroGroup();
    if (!pGroup) return;
    CKHkY6Hero* const* ppLeaders = pGroup->GetLeaders();
    CKHkY6Hero* const* ppFollowers = pGroup->GetFollowers();
    const int32_t i32Leaders = ppLeaders ? pGroup->GetLeaderCount() : 0;
    const int32_t i32Followers = ppFollowers ? pGroup->GetFollowerCount() : 0;

    // A hero that stood in a zone as a leader follows now: the lead changed hands, and
    // every hero gives its target up.
    for (int32_t i = i32Followers - 1; i >= 0; --i) {
        // An empty slot gets the first index out of range, so the range test drops it and no bit
        // is shifted for it.
        const uint8_t ui8Hero = ppFollowers[i] ? ppFollowers[i]->GetHeroIndex() : kTrackedHeroes;
        if (ui8Hero == 2 || ui8Hero >= kTrackedHeroes || !(m_ui8Presence & (1u << ui8Hero))) continue;
        // Clearing the bit first makes the handover count once. With presence bits 001 and hero 0
        // among the followers, the mask leaves 000 and the next update passes hero 0 by.
        m_ui8Presence = static_cast<uint8_t>(m_ui8Presence & ~(1u << ui8Hero));
        EndFollowers(pGroup, false);
        for (int32_t j = 0; j < i32Leaders; ++j)
            if (ppLeaders[j]) LoseTarget(ppLeaders[j]->GetHeroIndex());
    }

    // Where the leaders stand. Once one stands in a grid-A zone, the later ones are tested
    // against grid A only.
    bool bInA = false, bInB = false, bLeft = false;
    for (int32_t i = i32Leaders - 1; i >= 0; --i) {
        const uint8_t ui8Hero = ppLeaders[i] ? ppLeaders[i]->GetHeroIndex() : kTrackedHeroes;
        if (ui8Hero >= kTrackedHeroes) continue;
        const uint8_t ui8Bit = static_cast<uint8_t>(1u << ui8Hero);
        // The whole column is gone through and the flag is only raised, never lowered, so the
        // three flags add up over the leaders. Presence bits, by contrast, are set or cleared for
        // this leader alone.
        auto scan = [&](uint8_t a_ui8Rows, bool a_bGridA, uint32_t a_ui32Presence, bool a_bSet, bool* a_pbFlag) {
            for (uint32_t r = a_ui8Rows; r-- > 0;) {
                CKDetectorZoneInterface* pZone = a_bGridA ? GetZoneA(r, ui8Hero) : GetZoneB(r, ui8Hero);
                if (!pZone || !pZone->IsPresent(a_ui32Presence)) continue;
                m_ui8Presence = static_cast<uint8_t>(a_bSet ? (m_ui8Presence | ui8Bit) : (m_ui8Presence & ~ui8Bit));
                *a_pbFlag = true;
            }
        };
        scan(m_ui8RowsA, true, CKDetectorZoneInterface::kZoneInside, true, &bInA);
        if (!bInA) scan(m_ui8RowsB, false, CKDetectorZoneInterface::kZoneInside, true, &bInB);
        // Leaving counts only if no leader tested so far is inside a zone, so a leader stepping
        // from one zone straight into another does not call the followers back.
        if (!bInA && !bInB) scan(m_ui8RowsA, true, CKDetectorZoneInterface::kZoneLeft, false, &bLeft);
        if (!bInA && !bInB && !bLeft) scan(m_ui8RowsB, false, CKDetectorZoneInterface::kZoneLeft, false, &bLeft);
    }

    // The followers, by where the leaders and they stand.
    for (int32_t i = i32Followers - 1; i >= 0; --i) {
        CKHkY6Hero* pFollower = ppFollowers[i];
        const uint8_t ui8Hero = pFollower ? pFollower->GetHeroIndex() : kTrackedHeroes;
        if (ui8Hero >= kTrackedHeroes) continue;
        // A held follower gets no order. Its set is forgotten, so once it is let go it picks anew
        // as soon as a leader stands in a zone.
        if (pFollower->GetHolder()) {
            m_aui8CurrentSet[ui8Hero] = kNoSet;
            LoseTarget(ui8Hero);
            continue;
        }
        if (bLeft) {
            Send(pFollower, hero_msg::END_FOLLOW_TARGET, nullptr);
            m_aui8CurrentSet[ui8Hero] = kNoSet;
            LoseTarget(ui8Hero);
            continue;
        }
        if (!bInA && !bInB) continue;
        const bool bOwnA = IsInsideColumn(m_ppGridA, m_ui8RowsA, ui8Hero);
        const bool bOwnB = IsInsideColumn(m_ppGridB, m_ui8RowsB, ui8Hero);
        // The follower's own place gives 0, 1 or 2 and the leaders' grid adds 0 or 3. A follower
        // in a grid-B zone of its own, with a leader in grid B, gets 1 + 3 = 4. Grid A wins where
        // both apply, and the result stays within 0 to 5.
        const uint8_t ui8Set = static_cast<uint8_t>((bOwnA ? 0 : bOwnB ? 1 : 2) + (bInA ? 0 : 3));
        ApplySet(ui8Set, pFollower, ui8Hero);
    }
}

void CKHkTrackerManager::ApplySet(uint8_t a_ui8Set, CKHkY6Hero* a_pFollower, uint8_t a_ui8Hero) {
    // With a delay of 2.0 and the same set, a timer at 1.5 returns and one at 2.0 picks again. A
    // change of set picks at once, whatever the timer.
    const SRuleSet& set = m_aSets[a_ui8Set];
    // A set with no re-pick delay is picked from once, until the set changes.
    if (m_aui8CurrentSet[a_ui8Hero] == a_ui8Set &&
        (set.m_fRepickDelay == 0.0f || m_afPickTimers[a_ui8Hero] < set.m_fRepickDelay))
        return;
    uint32_t ui32Target = 0, ui32Candidate = 0;
    if (FindTarget(a_ui8Set, a_ui8Hero, &ui32Target, &ui32Candidate)) {
        // The mask of the winning candidate chooses the order, and GO_TO comes first: 0x19 has
        // bits 0, 3 and 4, so hero 0 is allowed and gets GO_TO although both order bits are set.
        const uint32_t ui32Mask = set.m_Candidates[ui32Candidate].m_ui32Mask;
        const uint16_t ui16Order = (ui32Mask & kMaskGoTo)          ? hero_msg::GO_TO
                                   : (ui32Mask & kMaskTargetOrder) ? hero_msg::TARGET_ORDER
                                                                   : hero_msg::FOLLOW_TARGET_ORDER;
        Send(a_pFollower, ui16Order, m_Targets[ui32Target].m_pObject);
    } else if (set.m_ui8NoTargetAction == NO_TARGET_END_FOLLOW && !a_pFollower->IsFreeFollower()) {
        // A follower that is already free is not told again, and the same goes below for one that
        // already waits. An action byte with neither value sends nothing.
        Send(a_pFollower, hero_msg::END_FOLLOW_TARGET, nullptr);
        LoseTarget(a_ui8Hero);
    } else if (set.m_ui8NoTargetAction == NO_TARGET_WAIT && !a_pFollower->IsWaitingFollower()) {
        Send(a_pFollower, hero_msg::END_FOLLOW_TARGET_WAIT, nullptr);
        LoseTarget(a_ui8Hero);
    }
    // Done after a failed pick too, so the follower waits out the delay before trying again; with
    // a delay of zero it does not try again until its set changes or is forgotten.
    m_afPickTimers[a_ui8Hero] = 0.0f;
    m_aui8CurrentSet[a_ui8Hero] = a_ui8Set;
}

int32_t CKHkTrackerManager::FindTargetIndex(const CKObject* a_pObject) const {
    for (uint32_t i = 0; i < m_Targets.Count(); ++i)
        if (m_Targets[i].m_pObject == a_pObject) return static_cast<int32_t>(i);
    return -1;
}

bool CKHkTrackerManager::FindTarget(uint8_t a_ui8Set, uint8_t a_ui8Hero, uint32_t* a_pui32Target,
                                    uint32_t* a_pui32Candidate) {
    // Freed before the search so that the target this hero held can be picked again; otherwise its
    // own ownership would rule it out.
    LoseTarget(a_ui8Hero);
    m_aui8CurrentSet[a_ui8Hero] = kNoSet;
    const SRuleSet& set = m_aSets[a_ui8Set];
    CKArray<SPick, 1> list;
    if (!list.Allocate(set.m_Candidates.Count())) return false;
    for (uint32_t c = 0; c < set.m_Candidates.Count(); ++c) {
        const SCandidate& candidate = set.m_Candidates[c];
        // Bits 0 to 2 stand for the heroes: mask 5 allows heroes 0 and 2, and for hero 1 the test
        // 5 & 2 gives 0.
        if (!candidate.m_pObject || !(candidate.m_ui32Mask & (1u << a_ui8Hero))) continue;
        const int32_t i32Target = FindTargetIndex(candidate.m_pObject);
        if (i32Target < 0) continue;
        const STarget& target = m_Targets[uint32_t(i32Target)];
        if (target.m_ui8Blocked || target.m_i32Owner != -1) continue;
        list.Append(SPick{uint32_t(i32Target), c});
    }
    // The filters shrink the raw array and this count only; list.Count() keeps the number from
    // before the filtering.
    uint32_t ui32Count = list.Count();
    for (const SFilter& filter : set.m_Filters) {
        if (!ui32Count) break;
        ApplyFilter(filter, list.Data(), &ui32Count, a_ui8Hero);
    }
    if (!ui32Count) return false;
    *a_pui32Target = list[0].m_ui32Target;
    *a_pui32Candidate = list[0].m_ui32Candidate;
    // Marked at once, so the followers handled later in the same Update find it taken.
    m_Targets[list[0].m_ui32Target].m_i32Owner = a_ui8Hero;
    return true;
}
