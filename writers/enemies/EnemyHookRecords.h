#pragma once
// The enemy hook's level record, byte by byte: the hook fields, the body (visual sets,
// attach codes, volumes and their groups, strike spheres, emitters, trails, linked
// objects), type, squad, position, the path client's record, the avoidance values, the
// parameter component, the volume offsets and the squad slot. Counts may be set to lie and
// the record cut short, to build damaged records.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "writers/platform/ByteWriter.h"

namespace testdata {

struct EnemyStrikeSphereSpec {
    uint16_t hitFlags = 0x20;
    uint8_t hitKind = 4;
    uint8_t attachKind = 1;
    uint8_t attachIndex = 0;
    float radius = 0.3f;
    std::array<float, 3> offset = {0.0f, 1.0f, 0.5f};
};

struct EnemyAttachedRefSpec {
    int32_t ref = kNoRef;
    uint16_t code = 0;
};

struct EnemyHookSpec {
    // The hook fields.
    uint32_t flags = 0;
    int32_t activation = 0;
    int32_t nextMember = kNoRef, nextInGroup = kNoRef, owner = kNoRef, node = kNoRef;
    std::vector<int32_t> visualSets;
    std::vector<uint16_t> partCodes, extraCodes, followerCodes;
    std::vector<int32_t> volumes;
    // One attach code per volume; missing ones are written as 0.
    std::vector<uint16_t> volumeCodes;
    std::vector<uint8_t> groupSizes, groupStarts;
    std::vector<EnemyStrikeSphereSpec> spheres;
    std::vector<EnemyAttachedRefSpec> emitters;
    std::vector<int32_t> trails;
    std::vector<EnemyAttachedRefSpec> linked;
    uint8_t type = 0;
    int32_t squad = kNoRef, squadExtra = kNoRef;
    std::array<float, 3> position = {1.0f, 0.0f, 2.0f};
    // The path client's record: tolerance, mover flags, size, height tolerance, maximum
    // climb, flags.
    float pathTolerance = 0.2f;
    uint32_t pathMoverFlags = 1031;
    float pathSize = 0.4f, pathHeightTolerance = 1.0f, pathMaxClimb = 0.5f;
    uint32_t pathFlags = 0;
    std::array<uint32_t, 2> avoidance = {0x3F000000u, 0x3F800000u};  // 0.5 and 1.0
    int32_t cpnt = kNoRef, shadowNode = kNoRef;
    // Written after the count; one per volume by default.
    std::vector<std::array<float, 3>> volumeOffsets;
    int32_t quake = kNoRef, beacon = kNoRef;
    std::array<float, 3> postPosition = {4.0f, 0.0f, 6.0f};
    std::array<float, 3> postDirection = {0.0f, 0.0f, 2.0f};
    std::array<uint8_t, 12> slotExtra = {};
    uint32_t style = 0x6;
    std::string tintTexture;
    int32_t beatenLauncher = kNoRef;
    // Counts written instead of the real ones when not negative.
    int64_t visualSetCount = -1, volumeCount = -1, groupCount = -1, sphereCount = -1, offsetCount = -1;
    // Bytes left out at the end (a record cut short).
    uint32_t missingBytes = 0;
};
void WriteEnemyHookRecord(ByteWriter& a_Out, const EnemyHookSpec& a_Spec);
Record EnemyHookRecord(EnemyHookSpec a_Spec);

}  // namespace testdata
