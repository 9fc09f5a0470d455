#pragma once
// A fight zone: a place of the level where the heroes meet a fight. While armed, the
// first hero standing in its activation box starts it: it claims the enemy group with
// its component's rules, switches its squads on and lets them bring their enemies in
// from its pools, at its spawn points, wave by wave, until every pool is spent and no
// squad has an enemy left, or until the hero leaves.
//
// Wave messages (0x0D08 to 0x0D0C) answer 2 and change nothing in a zone without waves.
#include <cstdint>

#include "core/math/CAxisAlignedBox.h"
#include "core/math/CVector3.h"
#include "core/memory/CKArray.h"
#include "core/memory/CKPooledList.h"
#include "core/memory/CKPooledListBase.h"
#include "core/objects/CKEventList.h"
#include "core/objects/CKGroup.h"
#include "enemies/EnemiesClassIds.h"

class CKGrpSquad;
class CKHkY6Enemy;
class CKY6FightZoneCpnt;

// A pool the zone's enemies come from, and how many it gave.
struct CKFightZonePool {
    CKObject* m_pPoolSquad;
    uint8_t m_ui8CpntIndex;  // the parameter component the pool gives its enemies
    int16_t m_i16Maximum;    // -1: unlimited
    uint16_t m_ui16Spawned;
};

// Where new enemies appear, and how recently one did.
struct CKFightZoneSpawnPoint {
    CVector3 m_Position;
    CVector3 m_Direction;
    uint8_t m_ui8Flags;  // bits 0-2 the visibility rule, then the spawn kind
    float m_fTimer;      // run time: grows with each enemy placed here
};

// A burst of enemies of one pool brought to a point.
struct CKFightZoneTransfer {
    CVector3 m_Position;
    CVector3 m_Direction;
    uint8_t m_ui8SpawnKind;
    uint8_t m_ui8Pool;
    uint8_t m_ui8Count;
    CKGrpSquad* m_pSquad;  // null: the squads with free places
    uint8_t m_ui8Placed;   // 0: the enemies come as requests, 1: at the transfer's point
};

// Enemies passed between squads: of one pool (kind 0) or of every pool (kind 1).
struct CKFightZoneMove {
    uint8_t m_ui8Kind;
    uint8_t m_ui8Pool;
    uint8_t m_ui8Count;
    CKGrpSquad* m_pSource;
    CKGrpSquad* m_pDestination;
};

// A transfer's enemies still to arrive in one squad.
struct CKFightZonePendingTransfer {
    uint8_t m_ui8Transfer;
    uint8_t m_ui8Pool;
    uint8_t m_ui8Count;
    CKGrpSquad* m_pSquad;
};

// A move's enemies still to pass from one squad to another.
struct CKFightZoneMoveInProgress {
    uint8_t m_ui8Pool;
    uint8_t m_ui8Count;
    CKGrpSquad* m_pSource;
    CKGrpSquad* m_pDestination;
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
        MSG_TRANSFER = 0x0D01,        // the byte: a transfer's index; while running
        MSG_REQUEST_FILL = 0x0D02,    // the pool, 32-bit; while running
        MSG_SPAWN_ALL = 0x0D03,       // while running
        MSG_SWITCH_OFF = 0x0D04,
        MSG_RECOUNT = 0x0D05,         // the spawned counts start again from the squads' enemies
        MSG_MOVE = 0x0D06,            // the byte: a move's index; while running
        MSG_WAVE_FORWARD = 0x0D08,    // by the 32-bit parameter, to the last wave at most
        MSG_WAVE_BACK = 0x0D09,       // by the 32-bit parameter, to wave 0 at least
        MSG_WAVE_INITIAL = 0x0D0A,
        MSG_WAVE_FIRST = 0x0D0B,
        MSG_WAVE_LAST = 0x0D0C,
        MSG_SET_ARMED = 0x0D0D,  // armed = the byte; 1 also starts it, others stop it
        MSG_STOP = 0x0D0E,       // disarms and stops a running zone
    };
    enum EQuery : uint32_t {
        QUERY_ARMED = 1,
        QUERY_HERO_IN_BOX = 2,
        QUERY_POOL_TOTAL = 3,
        QUERY_TOTAL = 4,
        QUERY_POOL_SPAWNED = 5,
        QUERY_SPAWNED = 6,
        QUERY_POOL_LEFT = 7,
        QUERY_LEFT = 8,
        QUERY_POOL_MAXIMUM = 9,
        QUERY_MAXIMUM = 10,
        QUERY_HERO_DISTANCE = 11,
        QUERY_TIMED_REQUESTS = 27,
        QUERY_EMPTY = 28,
    };
    // Visibility rules of the spawn points (bits 0-2 of their flags).
    enum ESpawnRule : uint8_t {
        SPAWN_ALWAYS = 0,
        SPAWN_OUT_OF_VIEW = 1,
        SPAWN_FACING_CAMERA = 2,
        SPAWN_OUT_OF_VIEW_OR_FACING = 3,
        SPAWN_IN_VIEW = 4,
    };
    static constexpr uint8_t kSpawnRuleMask = 0x7;
    static constexpr uint32_t kSpawnKindShift = 3;
    // Seconds a spawn point waits out after placing an enemy, as its timer counts.
    static constexpr float kSpawnPointDelay = 3.0f;
    // Far above any level's lists, low enough that a damaged record cannot ask for
    // unbounded arrays.
    static constexpr uint32_t kMaxSquads = 64;
    static constexpr uint32_t kMaxPools = 255;
    static constexpr uint32_t kMaxSpawnPoints = 4096;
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
    int BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) override;
    // Both disarm the zone.
    void ResetToInitial() override;
    void PlaceFromState() override;
    void Update(CKTimer* a_pFrame) override;
    // A running zone stops.
    void Sleep() override;
    // Every squad switched on (off) through the core manager.
    void RegisterMembers();
    void UnregisterMembers();
    // Enemy hooks only.
    bool CanAccept(CKObject* a_pMember) override;

    bool IsArmed() const { return (m_ui32Flags & kArmedBit) != 0; }
    bool IsRunning() const { return (m_ui32Flags & kRunningBit) != 0; }
    // Arming sets the total spawned back to 0.
    void SetArmed(bool a_bOn);
    void Disarm();
    // The first hero against the activation box: starts or stops the zone.
    void CheckActivation();
    // Claims the enemy group and switches the squads on; Stop lets both go.
    void Start();
    void Stop();
    // Every pool is spent and no squad has an enemy.
    bool IsFinished() const;

    uint32_t GetPoolCount() const { return m_Pools.Count(); }
    // Counts a_i32Count enemies of the pool as spawned; answers how many the limits let it
    // count (0 for a pool beyond the pools).
    int32_t AccountSpawns(uint32_t a_ui32Pool, int32_t a_i32Count);
    // The pool, or the zone as a whole, has spawned its maximum (true beyond the pools).
    bool IsPoolExhausted(uint32_t a_ui32Pool) const;
    CKFightZonePool* GetPool(uint32_t a_ui32Pool) { return a_ui32Pool < m_Pools.Count() ? &m_Pools[a_ui32Pool] : nullptr; }

    // ---- spawning
    // The spawn points that the camera lets enemies appear at now, by their rules; every
    // point when none qualifies.
    void BuildSpawnCandidates();
    // Teleports a new enemy to the best candidate: preferred by its squad first, then the
    // one whose timer is lowest. False when there is no candidate.
    bool PlaceAtSpawnPoint(CKHkY6Enemy* a_pEnemy);
    uint32_t GetSpawnPointCount() const { return m_SpawnPoints.Count(); }
    // ---- transfers and moves (false for an index beyond the lists)
    bool Transfer(uint32_t a_ui32Index);
    // True when the node is done.
    bool AdvanceTransfer(CKFightZonePendingTransfer* a_pNode);
    bool Move(uint32_t a_ui32Index);
    bool AdvanceMove(CKFightZoneMoveInProgress* a_pNode);
    // Passes one enemy of the pool that the enemy group lets go from source to destination.
    bool TransferOneEnemy(CKGrpSquad* a_pSource, CKGrpSquad* a_pDestination, uint32_t a_ui32Pool);
    // ---- squads
    CKGrpSquad* FindSquadWithFreePlaces(uint32_t a_ui32Pool, uint32_t a_ui32Needed, CKGrpSquad* a_pExcept) const;
    CKGrpSquad* FindSquadWithEnemies(uint32_t a_ui32Pool, uint32_t a_ui32Needed, CKGrpSquad* a_pExcept) const;
    // The first squad, or the second when the first is a_pExcept.
    CKGrpSquad* GetFirstSquad(CKGrpSquad* a_pExcept) const;
    // The squad joins (leaves) the zone and its component's squad entries.
    void AddSquad(CKGrpSquad* a_pSquad);
    void RemoveSquad(CKGrpSquad* a_pSquad);
    uint32_t GetSquadCount() const { return m_Squads.Count(); }
    CKGrpSquad* GetSquad(uint32_t a_ui32Index) const {
        return a_ui32Index < m_Squads.Count() ? m_Squads[a_ui32Index] : nullptr;
    }
    uint32_t GetPointCount() const { return m_Points.Count(); }
    const CVector3* GetPoint(uint32_t a_ui32Index) const {
        return a_ui32Index < m_Points.Count() ? &m_Points[a_ui32Index] : nullptr;
    }
    uint32_t GetCurrentWave() const { return m_ui32CurrentWave; }
    CKY6FightZoneCpnt* GetCpnt() const { return m_pCpnt; }
    const CAxisAlignedBox& GetQueryBox() const { return m_QueryBox; }
    const CAxisAlignedBox& GetActivationBox() const { return m_ActivationBox; }
    uint32_t GetVisualVariant() const { return m_ui32VisualVariant; }

    // ---- loaded
    CKY6FightZoneCpnt* m_pCpnt = nullptr;
    CAxisAlignedBox m_QueryBox{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    CAxisAlignedBox m_ActivationBox{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    uint32_t m_ui32VisualVariant = 0;
    CKArray<CKGrpSquad*> m_Squads;
    CKArray<CKFightZonePool> m_Pools;
    uint32_t m_ui32WaveCount = 0;
    uint32_t m_ui32InitialWave = 0;
    CKArray<CKFightZoneSpawnPoint> m_SpawnPoints;
    CKArray<CKFightZoneTransfer> m_Transfers;
    int32_t m_i32MaxTotalSpawns = -1;  // -1: unlimited
    CKArray<CKFightZoneMove> m_Moves;
    CKArray<CVector3, 5> m_Points;
    uint8_t m_ui8AutoStart = 0;
    CKEventList m_aEvents[EVENT_COUNT];
    // ---- run time
    uint32_t m_ui32CurrentWave = 0;
    int32_t m_i32TotalSpawned = 0;
    CKPooledListBase<uint32_t, 8> m_SpawnCandidates;
    CKPooledList<CKFightZonePendingTransfer> m_PendingTransfers;
    CKPooledListBase<CKFightZoneMoveInProgress, 16> m_MovesInProgress;

private:
    // The squads' preferred spawn points stand for this zone's: a list of another length
    // is reported and not used.
    void CheckSquadSpawnLists();
    // Adds one enemy of the transfer's pool for the squad, or grows the node added just
    // before when it is for the same squad.
    void AddTransferNode(uint8_t a_ui8Transfer, uint8_t a_ui8Pool, CKGrpSquad* a_pSquad);
    void AddMoveNode(uint8_t a_ui8Pool, CKGrpSquad* a_pSource, CKGrpSquad* a_pDestination);
    // One pool's part of a move; a_i32Limit -1 moves all it can.
    void MovePool(uint32_t a_ui32Pool, int32_t a_i32Limit, CKGrpSquad* a_pSource, CKGrpSquad* a_pDestination);
    void SwitchSquads(bool a_bOn);
    // The node the current transfer (move) added last: the next enemy for the same squads
    // joins it.
    CKFightZonePendingTransfer* m_pLastTransferNode = nullptr;
    CKFightZoneMoveInProgress* m_pLastMoveNode = nullptr;
};
