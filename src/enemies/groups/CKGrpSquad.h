#pragma once
// A squad: a formation of enemies inside a fight zone (its parent group). The current
// formation names a choreography whose current key holds the slots enemies stand on, each
// with a kind (the zone's pool it is meant for) and a priority (lower is better); the
// squad gives each enemy the best free slot of its kind and the slot's place in the world.
// Its frame may follow a hero or an object and turn to face one.
//
// Enemies come asleep from the zone's pool squads when the squad has pending requests
// (from messages, from the zone, or from the formation's schedule, one delay per wave),
// and go back to their pool when beaten or released.
#include <cstdint>
#include <vector>

#include "core/math/CMatrix.h"
#include "core/memory/CKArray.h"
#include "core/memory/CKPooledList.h"
#include "core/objects/CKEventList.h"
#include "core/objects/CKGroup.h"
#include "enemies/EnemiesClassIds.h"

class CKChoreoKey;
class CKChoreography;
class CKGrpFightZone;
class CKHkY6Enemy;
class CKTimer;

// One pool's enemies as the squad counts them; the total is the four added as a byte.
struct CKSquadPoolCounter {
    uint8_t m_ui8Placed;    // standing in the squad
    uint8_t m_ui8Pending;   // requested, not yet taken from the pool
    uint8_t m_ui8Incoming;  // of a transfer, still to arrive
    uint8_t m_ui8Balance;   // moves between squads: planned, not yet done
};

// What a formation's schedule asks of one pool.
struct CKSquadScheduleEntry {
    uint8_t m_ui8Kind = 0;  // 1 fill, 2 one more, others nothing
    uint8_t m_ui8Limit = 0;
    std::vector<float> m_Delays;  // seconds, one per wave; 3600 never
};
// One entry per pool index.
using CKSquadSchedule = std::vector<CKSquadScheduleEntry>;

// A request that waits for its delay.
struct CKSquadRequest {
    uint8_t m_ui8Kind;
    uint8_t m_ui8Pool;
    float m_fDelay;
};

struct CKSquadFormation {
    CMatrix m_Frame;
    uint8_t m_ui8Follow = 0;
    CKObject* m_pTarget = nullptr;  // followed; null: the hero of the target kind
    uint8_t m_ui8TargetKind = 0;    // of the enemy group's GetTargetFrame
    uint8_t m_ui8Proximity = 0;
    float m_fProximityThreshold = 0.0f;  // a squared distance
    int8_t m_i8Schedule = -1;           // -1: none
    // 1 the first hero, 2 the point, 3 the object, 4 the camera, 5 the target's frame,
    // 6 the nearest hero; others leave the orientation alone.
    uint32_t m_ui32Orientation = 0;
    CVector3 m_Point{0.0f, 0.0f, 0.0f};
    CKObject* m_pFaceObject = nullptr;
    uint8_t m_ui8FirstAnimation = 0;  // 1: the enemies stand with their first idle
    CKChoreography* m_pChoreography = nullptr;
    uint8_t m_ui8FaceHero = 0;  // slots face the first hero
};

class CKGrpSquad : public CKGroup {
    K_DECLARE_GROUP_CLASS(CKGrpSquad)
public:
    // After the enemy group and the fight zones.
    static constexpr uint32_t kEntityPriority = 0x80000013;
    // A delay that never comes.
    static constexpr float kNeverDelay = 3600.0f;
    // Far above any level's formations and schedules, low enough that a damaged record
    // cannot ask for unbounded arrays.
    static constexpr uint32_t kMaxFormations = 256;
    static constexpr uint32_t kMaxPools = 255;
    static constexpr uint32_t kMaxSpawnPoints = 4096;

    enum EMessage : uint16_t {
        MSG_SELECT_FORMATION = 0x0D00,  // the byte
        MSG_REQUEST_FILL = 0x0D02,      // the pool, 32-bit
        MSG_SPAWN_ALL = 0x0D03,
        MSG_SWITCH_OFF = 0x0D04,
        MSG_RELEASE_ALL = 0x0D07,
        MSG_INITIAL_FORMATION = 0x0D0F,  // the byte, when below the formation count
    };
    enum EQuery : uint32_t {
        QUERY_FORMATION_CURRENT = 0,
        QUERY_POOL_TOTAL = 1,
        QUERY_TOTAL = 2,
        QUERY_SLOT_COUNT = 3,
        QUERY_HERO_DISTANCE = 4,
        QUERY_POINT_DISTANCE = 13,
    };
    enum EEvent : uint32_t {
        EVENT_ENEMY_LOST = 0,
        EVENT_BEAT = 1,
        EVENT_LOOPED = 2,  // the choreography came back to its first key
        EVENT_COUNT = 3,
    };
    enum ERequest : uint8_t { REQUEST_FILL = 1, REQUEST_ONE = 2 };
    // The squad's entries in the enemy's tuning flags (its slot's style word).
    static constexpr uint32_t kStyleGiven = 1u << 0;
    static constexpr uint32_t kStyleTaken = 1u << 1;
    // Enemy flags the squad reads and sets.
    static constexpr uint32_t kEnemyBeaten = 1u << 3;
    static constexpr uint32_t kEnemyCounted = 1u << 4;
    static constexpr uint32_t kEnemyHandled = 1u << 5;
    // The command that sets the initial formation.
    struct Command {
        int32_t m_i32Kind;
        int32_t m_i32Value;
    };
    static constexpr int32_t kInitialFormationCommand = 9;

    CKGrpSquad();
    ~CKGrpSquad() override;

    // Clears the member lists.
    void Release() override;
    // Answers 0 when handled, 1 when not, 2 for a message without its parameter.
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    // The members; for code 0 every formation's choreography and the saving manager too.
    int Notify(int a_iCode) override;
    int Save(CKStream*, int) override { return 1; }
    // Kind 0: the group record, then the squad's. A bad record is refused and nothing of it
    // is kept.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // The entity's, then the squad is switched off with its initial formation 0.
    int AfterLoad(int a_iKind) override;
    void Restart(int a_iArgument) override;
    int OnCommand(void* a_pCommand) override;
    int BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) override;
    void Update(CKTimer* a_pFrame) override;
    // Both select the initial formation and empty every counter and timed request; Sleep
    // first sends every enemy back to its pool.
    void Wake() override;
    void Sleep() override;
    // Enemy hooks only.
    bool CanAccept(CKObject* a_pMember) override;
    // Every member switched on (off) through the core manager.
    void RegisterMembers();
    void UnregisterMembers();

    // ---- what the fight zone asks
    // The parent group, when it is a fight zone.
    CKGrpFightZone* GetFightZone() const;
    // The zone's pools the squad counts (those it has counters for).
    uint32_t GetPoolCount() const;
    // Pending grows to fill (by one toward) the current key's slots of the pool.
    void RequestFill(uint32_t a_ui32Pool);
    void RequestOne(uint32_t a_ui32Pool);
    // Spawns at once as many enemies of each pool as the current key has slots for it.
    void SpawnAllNow();
    // The current formation's schedule for the zone's current wave, as requests.
    void ScheduleRequests();
    // 0 for a pool beyond the counters.
    uint32_t GetTotal(uint32_t a_ui32Pool) const;
    uint32_t GetFreePlaces(uint32_t a_ui32Pool) const;
    // Slots of the pool's kind in the current key; 0 without one.
    uint32_t CountSlots(uint32_t a_ui32Pool) const;
    bool HasPending() const;
    bool HasTimedRequests() const { return !m_Requests.IsEmpty(); }
    CKSquadPoolCounter* GetCounter(uint32_t a_ui32Pool) {
        return a_ui32Pool < m_PoolCounters.Count() ? &m_PoolCounters[a_ui32Pool] : nullptr;
    }
    // The spawn point is preferred for the squad's enemies (false past the squad's list).
    bool PrefersSpawnPoint(uint32_t a_ui32Point) const {
        return a_ui32Point < m_PreferredSpawns.Count() && m_PreferredSpawns[a_ui32Point] == 1;
    }

    // ---- enemies
    // An enemy of the pool, taken and woken in the squad; null when the pool has none.
    CKHkY6Enemy* SpawnFromPool(uint32_t a_ui32Pool);
    // Gives the enemy its slot and puts it there.
    void PlaceMember(CKHkY6Enemy* a_pEnemy);
    // Where the enemy stands: the best free slot of its pool's kind that beats its own.
    void AssignSlot(CKHkY6Enemy* a_pEnemy);
    void AssignSlots();
    void ReturnToPool(uint32_t a_ui32Pool, CKHkY6Enemy* a_pEnemy);
    void ReleaseMember(CKHkY6Enemy* a_pEnemy);
    void ReleaseAllMembers();
    // Counts the beaten enemies once and sends them back to their pool the frame after.
    void ProcessBeaten();
    // Frees the enemy's slot in the current key, when it has one.
    void FreeSlot(CKHkY6Enemy* a_pEnemy);

    // ---- the frame
    void SelectFormation(uint32_t a_ui32Index);
    const CKSquadFormation* GetCurrentFormation() const {
        return m_ui8CurrentFormation < m_Formations.size() ? &m_Formations[m_ui8CurrentFormation] : nullptr;
    }
    CKChoreoKey* GetCurrentKey() const;
    void UpdateChoreography(CKTimer* a_pFrame);
    void UpdateFrame(CKTimer* a_pFrame);
    void SpawnPending();
    void UpdateRequests(CKTimer* a_pFrame);
    const CMatrix& GetFrame() const { return m_Frame; }
    uint32_t CountMembers() const;

    // ---- loaded
    CKArray<CKSquadPoolCounter> m_PoolCounters;
    CKArray<uint8_t> m_PreferredSpawns;  // by the zone's spawn points: 1 preferred
    std::vector<CKSquadSchedule> m_Schedules;
    uint8_t m_ui8InitialFormation = 0;
    uint8_t m_ui8CurrentFormation = 0;
    std::vector<CKSquadFormation> m_Formations;
    CMatrix m_Frame;
    CKEventList m_aEvents[EVENT_COUNT];
    // ---- run time
    CKPooledList<CKSquadRequest> m_Requests;

private:
    void EmptyCounters();
    void SetBeatFlags(uint8_t a_ui8Beat);
};
