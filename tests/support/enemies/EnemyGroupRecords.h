#pragma once
// Level records of the enemy group, the fight zone's component and the fight zone.
// Counts may be set to lie (a count of -1 writes the real one).
#include <array>
#include <cstdint>
#include <vector>

#include "support/gameplay/LifeRecords.h"
#include "support/platform/ByteWriter.h"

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
    std::vector<FightZonePoolSpec> pools;
    int64_t poolCount = -1;
    uint32_t waveCount = 1, initialWave = 0;
    std::vector<FightZoneSpawnPointSpec> spawnPoints;
    int64_t spawnPointCount = -1;
    std::vector<FightZoneTransferSpec> transfers;
    int32_t maxTotalSpawns = -1;
    std::vector<FightZoneMoveSpec> moves;
    std::vector<std::array<float, 3>> points;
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

}  // namespace testdata
