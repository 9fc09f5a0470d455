#pragma once
// A fight zone's rules, which the enemy group applies while the zone holds it: how the
// fight ends (its mode), the remaining-enemy counter, the timers, the attack budget, the
// role mix and the zone target.
#include <cstdint>

#include "core/memory/CKArray.h"
#include "core/objects/CKComponent.h"
#include "enemies/EnemiesClassIds.h"

class CKCounterFxDataInterface;
class CKEnemyGroupMember;
class CKGroup;
class CKHkCertamicGameArenaInterface;
class CKIntegerCounter;

// The abstract fight-zone component that the game's component refines.
class CKFightZoneCpnt : public CKComponent {
    K_DECLARE_ABSTRACT_CLASS(CKFightZoneCpnt, CKComponent)
};

// The role mix of one squad.
struct CKFightZoneSquadEntry {
    CKObject* m_pSquad;
    uint8_t m_aui8RolePercent[5];
};

class CKY6FightZoneCpnt : public CKFightZoneCpnt {
    K_DECLARE_CLASS(CKY6FightZoneCpnt, CKFightZoneCpnt)
public:
    enum EMode : uint32_t {
        MODE_HIT_SUSTAINED = 0,  // the fight lasts while enemies are hit
        MODE_ZONE_TARGET = 1,
        MODE_COUNTED = 2,  // ends when the counter reaches its minimum
        MODE_TIMED_GOAL = 3,
        MODE_ROLE_MIX = 4,
        MODE_RHYTHM = 5,
        MODE_ARENA = 6,
    };
    static constexpr uint32_t kModeCount = 7;
    static constexpr uint32_t kRoleCount = 5;
    static constexpr uint32_t kAttackLevels = 3;

    ~CKY6FightZoneCpnt() override;
    // Kind 0 only; a bad record is refused with nothing of it kept.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Calls its after-load object's.
    int AfterLoad(int a_iKind) override;

    // A squad joins with the mix {0, 0, 0, 0, 100}; false when the heap has no room.
    virtual bool AddSquadEntry(CKObject* a_pSquad);
    // The first entry of the squad gives its place to the last.
    virtual void RemoveSquadEntry(CKObject* a_pSquad);
    // The first entry of the squad, or null.
    const CKFightZoneSquadEntry* FindSquadEntry(const CKObject* a_pSquad) const;

    // An enemy of the zone was beaten: true when that reaches the fight's goal.
    bool CountBeaten(CKEnemyGroupMember* a_pHook);
    // The counter loses a_i32Count by its own rule; true when it then stands at its
    // minimum. False without a counter.
    bool DecrementCounter(int32_t a_i32Count);
    // An enemy of the zone was hit: an arena zone scores it.
    void OnMemberHit(CKEnemyGroupMember* a_pHook);

    // ---- loaded
    uint32_t m_ui32Mode = MODE_HIT_SUSTAINED;
    float m_fLingerTime = 0.0f;
    uint8_t m_ui8Flag = 0;  // 1: the enemy group's zone flag while the zone holds it
    CKObject* m_pTarget = nullptr;
    CKGroup* m_pTargetGroup = nullptr;
    CKObject* m_pKeptRef = nullptr;
    CKObject* m_pAfterLoadObject = nullptr;
    uint32_t m_ui32Value = 0;
    float m_fHandOverDelay = 0.0f;
    uint32_t m_aui32Values[2] = {0, 0};
    CKIntegerCounter* m_pCounter = nullptr;
    CKObject* m_pDesignatedSquad = nullptr;
    CKCounterFxDataInterface* m_pCounterFx = nullptr;
    float m_fAlarmRange = 0.0f;
    float m_fAlarmAngle = 0.0f;  // degrees
    float m_fIdlePeriod = 0.0f;
    float m_fGoalDuration = 0.0f;
    uint8_t m_ui8RoleFlag = 0;
    uint8_t m_ui8RoleSharing = 0;  // 0 every enemy, 1 per squad, others none
    uint8_t m_aui8RolePercent[kRoleCount] = {0, 0, 0, 0, 0};
    CKArray<CKFightZoneSquadEntry> m_SquadEntries;
    CKHkCertamicGameArenaInterface* m_pArena = nullptr;
    float m_fAttackInterval = 0.0f;
    uint32_t m_ui32MaxAttackers = 0;
    uint32_t m_aui32MaxPerLevel[kAttackLevels] = {0, 0, 0};
};
