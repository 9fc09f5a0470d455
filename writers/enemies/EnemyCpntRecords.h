#pragma once
// The level records of the enemies' parameter components, byte by byte: the movement
// parameters (116 bytes), an enemy's parameters and full tuning with its 45-byte attack
// entries, and a visual set's counted reference lists. Counts may be set to lie and
// records cut short, to build damaged records.
#include <array>
#include <cstdint>
#include <vector>

#include "writers/platform/ByteWriter.h"

namespace testdata {

// The 29 movement parameters in record order.
enum MoveValue : int {
    kMvBodyRadius, kMvAvoidanceRadius, kMvWalkRefSpeed, kMvRunRefSpeed, kMvStrafeRefSpeed, kMvFastSpeed,
    kMvNormalSpeed, kMvSlowSpeed, kMvFastAccel, kMvNormalAccel, kMvSlowAccel, kMvFastTurnRate, kMvNormalTurnRate,
    kMvSlowTurnRate, kMvMoveThreshold, kMvFullSpeedThreshold, kMvForwardTurnLimit, kMvStrafeTurnLimit,
    kMvArrivalRadius, kMvRunDistance, kMvRepathDistance, kMvWallWeight, kMvSeparationWeight, kMvSeekWeight,
    kMvTakeOffTime, kMvRecoveryTime, kMvFlightTimeScale, kMvLeapHeight, kMvLandingFraction, kMvValueCount
};

struct MoveCpntSpec {
    std::array<float, kMvValueCount> values = {
        0.4f, 0.6f, 1.5f, 4.0f, 1.2f,   // radii, walk, run and strafe reference speeds
        5.0f, 2.5f, 1.0f,               // fast, normal, slow speeds
        8.0f, 5.0f, 3.0f,               // accelerations
        6.0f, 4.0f, 2.5f,               // turn rates
        0.1f, 0.6f, 1.0f, 1.5f,         // move and full-speed thresholds, forward and strafe turn limits
        1.0f, 4.0f, 3.0f,               // arrival radius, run and re-path distances
        1.0f, 1.0f, 1.0f,               // wall, separation and seek weights
        0.2f, 0.3f, 0.1f, 1.0f, 0.8f};  // take-off, recovery, flight scale, leap height, landing fraction
    // Bytes left out at the end (a record cut short).
    uint32_t missingBytes = 0;
};
void WriteMoveCpntRecord(ByteWriter& a_Out, const MoveCpntSpec& a_Spec);

// The parameters alone (CKEnemyCpnt): the unread value, then the movement record.
struct EnemyBaseCpntSpec {
    uint32_t value = 0;
    MoveCpntSpec move;
};
void WriteEnemyBaseCpntRecord(ByteWriter& a_Out, const EnemyBaseCpntSpec& a_Spec);

// Six floats: acceleration time, hold time, deceleration time, start speed, acceleration,
// deceleration.
using SpeedProfileSpec = std::array<float, 6>;

struct EnemyAttackSpec {
    uint8_t level = 0;
    float coolDown = 2.0f;
    int32_t memberRecord = -1;
    uint32_t animSlot = 20;
    SpeedProfileSpec dash = {0.1f, 0.2f, 0.1f, 1.0f, 10.0f, 10.0f};
    int32_t launcher = kNoRef;
    uint32_t projectileKind = 0;
};

// The full tuning (CKY6EnemyCpnt) in record order.
struct EnemyCpntSpec {
    EnemyBaseCpntSpec base;
    uint32_t type = 0;
    uint32_t behaviour = 0;
    float thinkPeriod = 0.5f;
    float lowPitch = 0.9f, highPitch = 1.1f;
    float trailLengthFactor = 1.0f, trailPeriod = 0.05f;
    int32_t hitPoints = 10;
    float stunDuration = 1.5f, stunThreshold = 3.0f, knockBackFactor = 1.0f;
    int32_t shieldPoints = 0;
    std::array<float, 3> approachRanges = {2.0f, 4.0f, 8.0f};
    std::array<float, 3> strikeDistances = {1.0f, 2.0f, 6.0f};
    float attackPause = 1.0f;
    std::vector<EnemyAttackSpec> attacks;
    int64_t attackCount = -1;  // written instead of the real count when not negative
    std::array<int32_t, 5> effects = {kNoRef, kNoRef, kNoRef, kNoRef, kNoRef};  // hit, knock-out, landing, shield break, gone
    std::array<float, 3> catchCurve = {1.0f, 2.0f, 0.5f};                       // height, reach, duration
    float thrownSpeed = 12.0f;
    float dropSlideSpeed = 3.0f, dropSlideDecel = 6.0f;
    std::array<float, 3> droppedKnockBack = {1.0f, 2.0f, 3.0f};
    float maxFallHeight = 4.0f, fallSpeed = 9.0f;
    std::array<float, 3> toss = {0.5f, 2.0f, 8.0f};       // overshoot, peak height, speed
    std::array<float, 3> tossCurve = {2.0f, 10.0f, 0.5f};  // near distance, far distance, near factor
    SpeedProfileSpec forwardRoll = {0.1f, 0.3f, 0.2f, 2.0f, 5.0f, 8.0f};
    SpeedProfileSpec backwardRoll = {0.1f, 0.2f, 0.2f, 1.5f, 4.0f, 6.0f};
    int32_t bonusDistributor = kNoRef;
    int32_t sequenceLauncher = kNoRef;
    // Bytes left out at the end (a record cut short).
    uint32_t missingBytes = 0;
};
void WriteEnemyCpntRecord(ByteWriter& a_Out, const EnemyCpntSpec& a_Spec);

// A visual set (CKEnemySectorCpnt). The parts' three lists are written with the parts'
// count; a count of -1 writes the list's own size, any other value is written as given.
struct EnemySectorCpntSpec {
    std::vector<int32_t> parts, animSets, animChains;
    std::vector<int32_t> extraNodes, anchorNodes, followers;
    int32_t soundList = kNoRef;
    std::vector<int32_t> pairedA, pairedB;
    int64_t partCount = -1, extraCount = -1, anchorCount = -1, followerCount = -1, pairedCount = -1;
    uint32_t missingBytes = 0;
};
void WriteEnemySectorCpntRecord(ByteWriter& a_Out, const EnemySectorCpntSpec& a_Spec);

Record MoveCpntRecord(MoveCpntSpec a_Spec);
Record EnemyBaseCpntRecord(EnemyBaseCpntSpec a_Spec);
Record EnemyCpntRecord(EnemyCpntSpec a_Spec);
Record EnemySectorCpntRecord(EnemySectorCpntSpec a_Spec);

}  // namespace testdata
