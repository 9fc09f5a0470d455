/*
 * Reads a fight zone's rules from a stream record, keeps a role mix per squad as squads join and
 * leave, and scores beaten and hit enemies by the zone's mode. Load gathers the whole record in a
 * local struct and checks it before a single member changes, so the other methods find a mode
 * below kModeCount and references that are null or of the tested class. CountBeaten and
 * OnMemberHit then branch on that mode: the two counting modes go through DecrementCounter, while
 * the arena mode passes the hero behind the enemy on to the arena object.
 */
#include "enemies/groups/CKY6FightZoneCpnt.h"

#include <cmath>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKGroup.h"
#include "enemies/groups/CKEnemyGroupMember.h"
#include "enemies/groups/CKGrpY6Enemy.h"
#include "enemies/interfaces/CKHkCertamicGameArenaInterface.h"
#include "gameplay/interfaces/CKCounterInterfaces.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "scripting/counters/CKIntegerCounter.h"

K_REGISTER_CLASS(CKY6FightZoneCpnt);

namespace {

constexpr const char* kFightZoneCpntRecord = "fight zone component";
// Squad reference and five role percentages, at the least.
constexpr uint32_t kFightZoneSquadEntryBytes = 9;

// Without a resolver the word names no object.
// The record as read, kept only when all of it was.
struct FightZoneCpntRecord {
    uint32_t m_ui32Mode = 0;
    float m_fLingerTime = 0.0f;
    uint8_t m_ui8Flag = 0;
    // The references stay plain CKObject pointers here, because their classes are unknown until
    // Load has tested them.
    CKObject* m_pTarget = nullptr;
    CKObject* m_pTargetGroup = nullptr;
    CKObject* m_pKeptRef = nullptr;
    CKObject* m_pAfterLoadObject = nullptr;
    uint32_t m_ui32Value = 0;
    float m_fHandOverDelay = 0.0f;
    uint32_t m_aui32Values[2] = {0, 0};
    CKObject* m_pCounter = nullptr;
    CKObject* m_pDesignatedSquad = nullptr;
    CKObject* m_pCounterFx = nullptr;
    float m_afTuning[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // alarm range and angle, idle period, goal duration
    uint8_t m_ui8RoleFlag = 0;
    uint8_t m_ui8RoleSharing = 0;
    uint8_t m_aui8RolePercent[CKY6FightZoneCpnt::kRoleCount] = {0, 0, 0, 0, 0};
    CKArray<CKFightZoneSquadEntry> m_SquadEntries;
    CKObject* m_pArena = nullptr;
    float m_fAttackInterval = 0.0f;
    uint32_t m_ui32MaxAttackers = 0;
    uint32_t m_aui32MaxPerLevel[CKY6FightZoneCpnt::kAttackLevels] = {0, 0, 0};
};

}  // namespace

// Only the entry array is released; the squads and other objects it refers to are left alone.
CKY6FightZoneCpnt::~CKY6FightZoneCpnt() { FreeArrayStorage(m_SquadEntries); }

// Another kind returns 1 without reading a byte. The fields carry no tags in the stream, so the
// reads below have to keep their order, including the one whose result is dropped.
int CKY6FightZoneCpnt::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    auto refuse = [&](const char* a_szWhat) { return RefuseRecord(a_pStream, kFightZoneCpntRecord, "%s", a_szWhat); };
    FightZoneCpntRecord r;
    r.m_ui32Mode = a_pStream->ReadU32();
    r.m_fLingerTime = a_pStream->ReadF32();
    r.m_ui8Flag = a_pStream->ReadU8();
    r.m_pTarget = StreamReadResolvedRef(a_pStream);
    r.m_pTargetGroup = StreamReadResolvedRef(a_pStream);
    StreamReadResolvedRef(a_pStream);  // read by nobody, not even kept
    r.m_pKeptRef = StreamReadResolvedRef(a_pStream);
    r.m_pAfterLoadObject = StreamReadResolvedRef(a_pStream);
    r.m_ui32Value = a_pStream->ReadU32();
    r.m_fHandOverDelay = a_pStream->ReadF32();
    r.m_aui32Values[0] = a_pStream->ReadU32();
    r.m_aui32Values[1] = a_pStream->ReadU32();
    r.m_pCounter = StreamReadResolvedRef(a_pStream);
    r.m_pDesignatedSquad = StreamReadResolvedRef(a_pStream);
    r.m_pCounterFx = StreamReadResolvedRef(a_pStream);
    for (float& f : r.m_afTuning) f = a_pStream->ReadF32();
    r.m_ui8RoleFlag = a_pStream->ReadU8();
    r.m_ui8RoleSharing = a_pStream->ReadU8();
    a_pStream->ReadBytes(r.m_aui8RolePercent, kRoleCount);
    const uint32_t ui32Entries = a_pStream->ReadU32();
    // The error test comes before the count is used, since a count from a failed read means
    // nothing.
    if (a_pStream->HasReadError()) return refuse("short read before the squad entries");
    // Bounds the allocation by what the stream can still supply: 100 entries need at least 900
    // bytes, so a corrupt count is refused before any memory is asked for.
    if (!a_pStream->CheckCount(ui32Entries, kFightZoneSquadEntryBytes))
        return refuse("more squad entries than the stream holds");
    if (!r.m_SquadEntries.Allocate(ui32Entries)) return refuse("no memory for the squad entries");
    for (uint32_t i = 0; i < ui32Entries; ++i) {
        CKFightZoneSquadEntry entry{};
        entry.m_pSquad = StreamReadResolvedRef(a_pStream);
        a_pStream->ReadBytes(entry.m_aui8RolePercent, kRoleCount);
        r.m_SquadEntries.Append(entry);
    }
    r.m_pArena = StreamReadResolvedRef(a_pStream);
    r.m_fAttackInterval = a_pStream->ReadF32();
    r.m_ui32MaxAttackers = a_pStream->ReadU32();
    for (uint32_t& ui32Max : r.m_aui32MaxPerLevel) ui32Max = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return refuse("short read after the squad entries");

    // CountBeaten sends an unknown mode to its default branch, where no beaten enemy would ever
    // reach the goal.
    if (r.m_ui32Mode >= kModeCount) return refuse("a mode other than 0 to 6");
    // A NaN makes every ordered comparison false, so a timer holding one would never be seen to
    // run out.
    for (float f : {r.m_fLingerTime, r.m_fHandOverDelay, r.m_afTuning[0], r.m_afTuning[1], r.m_afTuning[2],
                    r.m_afTuning[3], r.m_fAttackInterval})
        if (!std::isfinite(f)) return refuse("a time or distance that is not a finite number");
    // Null is allowed and means no group. The class test is what makes the static_cast further
    // down valid, and the same goes for the counter.
    if (r.m_pTargetGroup && !r.m_pTargetGroup->IsKindOf(CKGroup::kClassId))
        return refuse("a target group that is not a group");
    if (r.m_pCounter && !r.m_pCounter->IsKindOf(CKIntegerCounter::kClassId))
        return refuse("a counter that is not an integer counter");
    // The cast gives null both for a missing object and for one of the wrong class, so the next
    // line looks at the raw reference again to refuse only the second case. The arena is treated
    // alike.
    CKCounterFxDataInterface* pCounterFx = dynamic_cast<CKCounterFxDataInterface*>(r.m_pCounterFx);
    if (r.m_pCounterFx && !pCounterFx) return refuse("a counter effect that is not a counter effect");
    CKHkCertamicGameArenaInterface* pArena = dynamic_cast<CKHkCertamicGameArenaInterface*>(r.m_pArena);
    if (r.m_pArena && !pArena) return refuse("an arena game that is not an arena contest game");

    // Nothing below can refuse the record any more, so the members change together or not at all.
    m_ui32Mode = r.m_ui32Mode;
    m_fLingerTime = r.m_fLingerTime;
    m_ui8Flag = r.m_ui8Flag;
    m_pTarget = r.m_pTarget;
    m_pTargetGroup = static_cast<CKGroup*>(r.m_pTargetGroup);
    m_pKeptRef = r.m_pKeptRef;
    m_pAfterLoadObject = r.m_pAfterLoadObject;
    m_ui32Value = r.m_ui32Value;
    m_fHandOverDelay = r.m_fHandOverDelay;
    m_aui32Values[0] = r.m_aui32Values[0];
    m_aui32Values[1] = r.m_aui32Values[1];
    m_pCounter = static_cast<CKIntegerCounter*>(r.m_pCounter);
    m_pDesignatedSquad = r.m_pDesignatedSquad;
    m_pCounterFx = pCounterFx;
    m_fAlarmRange = r.m_afTuning[0];
    m_fAlarmAngle = r.m_afTuning[1];
    m_fIdlePeriod = r.m_afTuning[2];
    m_fGoalDuration = r.m_afTuning[3];
    m_ui8RoleFlag = r.m_ui8RoleFlag;
    m_ui8RoleSharing = r.m_ui8RoleSharing;
    for (uint32_t i = 0; i < kRoleCount; ++i) m_aui8RolePercent[i] = r.m_aui8RolePercent[i];
    MoveArrayStorage(m_SquadEntries, r.m_SquadEntries);
    m_pArena = pArena;
    m_fAttackInterval = r.m_fAttackInterval;
    m_ui32MaxAttackers = r.m_ui32MaxAttackers;
    for (uint32_t i = 0; i < kAttackLevels; ++i) m_aui32MaxPerLevel[i] = r.m_aui32MaxPerLevel[i];
    return 1;
}

int CKY6FightZoneCpnt::AfterLoad(int a_iKind) {
    // Two components naming each other would call back and forth for ever.
    static thread_local uint32_t t_ui32Depth = 0;
    // A component naming itself skips the call. For two that name each other, the calls at depths
    // 0 to 15 forward and the one at depth 16 does not, which ends the chain. The depth is per
    // thread, so loads on different threads do not shorten each other's chains.
    if (m_pAfterLoadObject && m_pAfterLoadObject != this && t_ui32Depth < 16) {
        ++t_ui32Depth;
        m_pAfterLoadObject->AfterLoad(a_iKind);
        --t_ui32Depth;
    }
    return CKFightZoneCpnt::AfterLoad(a_iKind);
}

bool CKY6FightZoneCpnt::AddSquadEntry(CKObject* a_pSquad) {
    // A squad already listed is not looked for: a second entry goes in behind the first, and
    // FindSquadEntry keeps answering the first.
    CKFightZoneSquadEntry entry{a_pSquad, {0, 0, 0, 0, 100}};
    return m_SquadEntries.Append(entry) != 0;
}

void CKY6FightZoneCpnt::RemoveSquadEntry(CKObject* a_pSquad) {
    for (uint32_t i = 0; i < m_SquadEntries.Count(); ++i)
        if (m_SquadEntries[i].m_pSquad == a_pSquad) {
            // Returning at once matters, because the removal changes both the count and the order
            // the loop runs on.
            m_SquadEntries.RemoveAt(i);
            return;
        }
}

// The pointer leads into the array itself, so it must not be kept across AddSquadEntry or
// RemoveSquadEntry.
const CKFightZoneSquadEntry* CKY6FightZoneCpnt::FindSquadEntry(const CKObject* a_pSquad) const {
    for (const CKFightZoneSquadEntry& entry : m_SquadEntries)
        if (entry.m_pSquad == a_pSquad) return &entry;
    return nullptr;
}

bool CKY6FightZoneCpnt::DecrementCounter(int32_t a_i32Count) {
    if (!m_pCounter) return false;
    m_pCounter->Subtract(a_i32Count);
    return m_pCounter->m_i32Value == m_pCounter->m_i32Minimum;
}

bool CKY6FightZoneCpnt::CountBeaten(CKEnemyGroupMember* a_pHook) {
    if (!a_pHook) return false;
    switch (m_ui32Mode) {
        case MODE_COUNTED:
            return DecrementCounter(1);
        case MODE_TIMED_GOAL: {
            // The counter goes down for an enemy of any squad; only afterwards does the designated
            // squad matter.
            const bool bAtMinimum = DecrementCounter(1);
            if (!m_pDesignatedSquad || m_pDesignatedSquad != a_pHook->GetSquad()) return bAtMinimum;
            // Beating one of the designated squad ends the timed goal.
            if (m_pCounterFx) m_pCounterFx->ReleaseNode();
            CKGrpY6Enemy* pGroup = CKGrpY6Enemy::GetEnemyGroup();
            // While the fight is active the counter still decides; with no group or no active
            // fight the goal counts as reached. With a counter at 3 and a minimum of 0, an active
            // fight gives false and an inactive one true.
            return pGroup && pGroup->IsFightActive() ? bAtMinimum : true;
        }
        case MODE_ARENA:
            if (!m_pArena) return false;
            // The arena only collects the score here: this mode returns false whether or not a
            // hero was found.
            if (CKObject* pHero = CKGrpY6Enemy::FindHeroBehind(a_pHook))
                m_pArena->OnEnemyBeaten(pHero, a_pHook->GetEnemyType());
            return false;
        default:
            return false;
    }
}

void CKY6FightZoneCpnt::OnMemberHit(CKEnemyGroupMember* a_pHook) {
    if (m_ui32Mode != MODE_ARENA || !m_pArena || !a_pHook) return;
    CKObject* pHero = CKGrpY6Enemy::FindHeroBehind(a_pHook);
    if (!pHero) return;
    CKHeroInterface* pHeroSide = dynamic_cast<CKHeroInterface*>(pHero);
    // A hero object without the hero interface is still scored, with its hits counted once.
    m_pArena->OnEnemyHit(pHero, a_pHook->GetLastHitKind(), pHeroSide && pHeroSide->HitsCountDouble());
}
