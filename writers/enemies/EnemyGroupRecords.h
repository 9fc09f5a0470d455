#pragma once
// Level records of the enemy group, the fight zone's component, the fight zone, its sector
// root, its squads and its pool squads. Counts may be set to lie (a count of -1 writes the
// real one).
#include <array>
#include <cstdint>
#include <vector>

#include "writers/gameplay/LifeRecords.h"
#include "writers/platform/ByteWriter.h"

namespace testdata {

struct EnemyMemberRecordSpec {
    float knockBack[3] = {0.0f, 0.0f, 0.0f};
    uint8_t damage = 0;
    uint32_t extra = 0;  // the game's group adds it
};

struct EnemyGroupSpec {
    GroupSpec group;
    std::vector<EnemyMemberRecordSpec> records;
    int64_t recordCount = -1;
    int32_t ref = kNoRef;
    std::vector<int32_t> hooks;
    int64_t hookCount = -1;
    std::vector<int32_t> parkingNodes;
    int64_t parkingNodeCount = -1;
    int32_t spareRef = kNoRef;
    std::array<std::vector<int32_t>, 8> events;
    std::array<int64_t, 8> eventCounts = {-1, -1, -1, -1, -1, -1, -1, -1};
};

// The game's enemy group: the group record, the member records with their extra value,
// a reference, the member hooks, the parking nodes, a reference and eight event lists.
Record EnemyGroupRecord(EnemyGroupSpec a_Spec);

struct FightZoneSquadEntrySpec {
    int32_t squad = kNoRef;
    uint8_t rolePercent[5] = {0, 0, 0, 0, 0};
};

struct FightZoneCpntSpec {
    uint32_t mode = 0;
    float lingerTime = 0.0f;
    uint8_t flag = 0;
    int32_t target = kNoRef, targetGroup = kNoRef, discarded = kNoRef, kept = kNoRef, afterLoad = kNoRef;
    uint32_t value = 0;
    float handOverDelay = 0.0f;
    uint32_t values[2] = {0, 0};
    int32_t counter = kNoRef, designatedSquad = kNoRef, counterFx = kNoRef;
    float alarmRange = 0.0f, alarmAngle = 0.0f, idlePeriod = 0.0f, goalDuration = 0.0f;
    uint8_t roleFlag = 0, roleSharing = 0;
    uint8_t rolePercent[5] = {0, 0, 0, 0, 0};
    std::vector<FightZoneSquadEntrySpec> squads;
    int64_t squadCount = -1;
    int32_t arena = kNoRef;
    float attackInterval = 0.0f;
    uint32_t maxAttackers = 0;
    uint32_t maxPerLevel[3] = {0, 0, 0};
};

Record FightZoneCpntRecord(FightZoneCpntSpec a_Spec);

struct FightZonePoolSpec {
    int32_t poolSquad = kNoRef;
    uint8_t cpntIndex = 0;
    int16_t maximum = -1;
};

struct FightZoneSpawnPointSpec {
    float position[3] = {0.0f, 0.0f, 0.0f};
    float direction[3] = {0.0f, 0.0f, 1.0f};
    uint8_t flags = 0;
};

struct FightZoneTransferSpec {
    float position[3] = {0.0f, 0.0f, 0.0f};
    float direction[3] = {0.0f, 0.0f, 1.0f};
    uint8_t spawnKind = 0, pool = 0, count = 0, placed = 0;
    int32_t squad = kNoRef;
};

struct FightZoneMoveSpec {
    uint8_t kind = 0, pool = 0, count = 0;
    int32_t source = kNoRef, destination = kNoRef;
};

// Boxes as centre and half extents.
struct FightZoneSpec {
    GroupSpec group;
    float queryCentre[3] = {0.0f, 0.0f, 0.0f}, queryHalf[3] = {1.0f, 1.0f, 1.0f};
    float activationCentre[3] = {0.0f, 0.0f, 0.0f}, activationHalf[3] = {1.0f, 1.0f, 1.0f};
    uint32_t visualVariant = 0;
    std::vector<int32_t> squads;
    int64_t squadCount = -1;
    std::vector<FightZonePoolSpec> pools;
    int64_t poolCount = -1;
    uint32_t waveCount = 1, initialWave = 0;
    std::vector<FightZoneSpawnPointSpec> spawnPoints;
    int64_t spawnPointCount = -1;
    std::vector<FightZoneTransferSpec> transfers;
    int64_t transferCount = -1;
    int32_t maxTotalSpawns = -1;
    std::vector<FightZoneMoveSpec> moves;
    int64_t moveCount = -1;
    std::vector<std::array<float, 3>> points;
    int64_t pointCount = -1;
    uint8_t autoStart = 0;
    std::array<std::vector<int32_t>, 5> events;
    int32_t component = kNoRef;
};

// The fight zone: the group record, the boxes, the visual variant, the squads, pools,
// waves, spawn points, transfers, spawn limit, moves, points, auto-start, five event lists
// and the component.
Record FightZoneRecord(FightZoneSpec a_Spec);

// The fight zones' sector root: the group record alone (its sub-groups are the zones).
inline Record FightZoneSectorRootRecord(GroupSpec a_Spec) { return GroupFieldsRecord(a_Spec); }

// A squad's frame (for its formations): rotation rows and position.
struct SquadFrameSpec {
    std::array<float, 3> right{1, 0, 0};
    std::array<float, 3> up{0, 1, 0};
    std::array<float, 3> at{0, 0, 1};
    std::array<float, 3> position{0, 0, 0};
};

struct SquadFormationSpec {
    SquadFrameSpec frame;
    uint8_t follow = 0;
    int32_t target = kNoRef;
    uint8_t targetKind = 0;
    uint8_t faceHero = 0;
    int8_t schedule = -1;
    uint32_t orientation = 0;
    std::array<float, 3> point{0, 0, 0};
    int32_t faceObject = kNoRef;
    uint8_t firstAnimation = 0;
    int32_t choreography = kNoRef;
    uint8_t proximity = 0;
    float proximityThreshold = 0.0f;
};

// What a schedule asks of one pool: kind 1 fill, 2 one more; one delay per wave.
struct SquadScheduleEntrySpec {
    uint8_t kind = 1;
    uint8_t limit = 0;
    std::vector<float> delays;
    int64_t delayCount = -1;
};

struct SquadSpec {
    GroupSpec group;  // its parent is its fight zone
    std::vector<SquadFormationSpec> formations;
    int64_t formationCount = -1;
    std::vector<std::vector<SquadScheduleEntrySpec>> schedules;  // one entry per pool
    int64_t scheduleCount = -1;
    std::vector<uint8_t> preferredSpawns;  // one byte per spawn point of its zone
    int64_t preferredCount = -1;
    uint32_t poolCount = 1;  // the zone's
    std::array<std::vector<int32_t>, 3> events;
};

// The squad: the group record, the formations, the schedules, the preferred spawn
// points, the pool count and three event lists.
Record SquadRecord(SquadSpec a_Spec);

struct PoolSquadSpec {
    GroupSpec group;  // its members are the pool's sleeping enemies
    std::vector<int32_t> cpnts;
    int64_t cpntCount = -1;
    uint8_t unused = 0;
};

// The pool squad: the group record, the parameter components and a byte.
Record PoolSquadRecord(PoolSquadSpec a_Spec);

}  // namespace testdata
