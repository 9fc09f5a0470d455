#pragma once
// A fight zone: a place of the level where the heroes meet a fight. While armed, the
// first hero standing in its activation box starts it: it claims the enemy group with
// its component's rules until the hero leaves.
//
// This much of the zone is what the enemy group and the enemies read: its component, its
// boxes, its enemies' visual variant and its pools' spawn accounting. It reads its whole
// record, and keeps what that needs; its squads, spawn points, transfers, moves and
// waves are read over until the zone drives them.
#include <cstdint>

#include "core/math/CAxisAlignedBox.h"
#include "core/memory/CKArray.h"
#include "core/objects/CKEventList.h"
#include "core/objects/CKGroup.h"
#include "enemies/EnemiesClassIds.h"

class CKY6FightZoneCpnt;

// A pool the zone's enemies come from, and how many it gave.
struct CKFightZonePool {
    CKObject* m_pPoolSquad;
    uint8_t m_ui8CpntIndex;  // the parameter component the pool gives its enemies
    int16_t m_i16Maximum;    // -1: unlimited
    uint16_t m_ui16Spawned;
};

class CKGrpFightZone : public CKGroup {
    K_DECLARE_GROUP_CLASS(CKGrpFightZone)
public:
    // After the enemy group, before the squads.
    static constexpr uint32_t kEntityPriority = 0x80000014;
    // Zone bits of the entity's flag word.
    static constexpr uint32_t kRunningBit = 0x20;
    static constexpr uint32_t kArmedBit = 0x40;
    static constexpr uint32_t kHeroInsideBit = 0x100;

    enum EMessage : uint16_t {
        MSG_SET_ARMED = 0x0D0D,  // armed = the byte; 1 also starts it, others stop it
        MSG_STOP = 0x0D0E,       // disarms and stops a running zone
    };
    enum EEvent : uint32_t {
        EVENT_STARTED = 0,
        EVENT_ENEMY_LOST = 1,
        EVENT_STOPPED = 2,
        EVENT_HERO_ENTERED = 3,
        EVENT_HERO_LEFT = 4,
        EVENT_COUNT = 5,
    };

    CKGrpFightZone();
    ~CKGrpFightZone() override;

    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    // The members, and for code 0 the saving manager and the component.
    int Notify(int a_iCode) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: the group record, then the zone's. A bad record is refused and nothing of it
    // is kept.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // The entity's; the zone is not running.
    int AfterLoad(int a_iKind) override;
    // Both disarm the zone.
    void ResetToInitial() override;
    void PlaceFromState() override;
    void Update(CKTimer* a_pFrame) override;
    // A running zone stops.
    void Sleep() override;

    bool IsArmed() const { return (m_ui32Flags & kArmedBit) != 0; }
    bool IsRunning() const { return (m_ui32Flags & kRunningBit) != 0; }
    // Arming sets the total spawned back to 0.
    void SetArmed(bool a_bOn);
    void Disarm();
    // The first hero against the activation box: starts or stops the zone.
    void CheckActivation();
    // Claims the enemy group; Stop lets it go.
    void Start();
    void Stop();

    uint32_t GetPoolCount() const { return m_Pools.Count(); }
    // Counts a_i32Count enemies of the pool as spawned; answers how many the limits let it
    // count (0 for a pool beyond the pools).
    int32_t AccountSpawns(uint32_t a_ui32Pool, int32_t a_i32Count);
    CKY6FightZoneCpnt* GetCpnt() const { return m_pCpnt; }
    const CAxisAlignedBox& GetQueryBox() const { return m_QueryBox; }
    const CAxisAlignedBox& GetActivationBox() const { return m_ActivationBox; }
    uint32_t GetVisualVariant() const { return m_ui32VisualVariant; }

    // ---- loaded
    CKY6FightZoneCpnt* m_pCpnt = nullptr;
    CAxisAlignedBox m_QueryBox{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    CAxisAlignedBox m_ActivationBox{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    uint32_t m_ui32VisualVariant = 0;
    CKArray<CKFightZonePool> m_Pools;
    uint32_t m_ui32WaveCount = 0;
    uint32_t m_ui32InitialWave = 0;
    int32_t m_i32MaxTotalSpawns = -1;  // -1: unlimited
    uint8_t m_ui8AutoStart = 0;
    CKEventList m_aEvents[EVENT_COUNT];
    // ---- run time
    uint32_t m_ui32CurrentWave = 0;
    int32_t m_i32TotalSpawned = 0;
};
