#pragma once
// The sample level's fight over the legionnaires' ground: the six wait asleep in two pools
// (four bare-handed, two shielded) until the leader walks into the zone's box. Then the
// front squad stands at once on its three places; the first enemy lost moves the zone to
// its second wave, in which the back squad takes its places and fills them from the pool
// at spawn points the camera does not see, and a transfer brings the second shielded one
// from the west. When the last of the six is beaten the zone ends and a gate to the south
// of the ground rises.
#include <cstdint>
#include <vector>

#include "writers/core/KwnWriters.h"

namespace testdata {

// The squads' places (x, z): the front row, then the back row; the middle of each row is
// for a shielded one.
constexpr uint32_t kSampleSquadCount = 2;
constexpr uint32_t kSampleSquadPlaces = 3;
constexpr float kSampleSquadFrames[kSampleSquadCount][2] = {{4.5f, -9.25f}, {4.5f, -12.5f}};
constexpr float kSampleSquadOffsets[kSampleSquadPlaces] = {-2.5f, 0.0f, 2.5f};
// Where enemies appear: the four corners of the ground, and the transfer's point.
constexpr uint32_t kSampleSpawnPoints = 4;
constexpr float kSampleSpawnAt[kSampleSpawnPoints][2] = {{2.0f, -16.5f}, {8.0f, -16.5f}, {2.0f, -7.5f}, {8.0f, -7.5f}};
constexpr float kSampleTransferAt[2] = {2.0f, -14.5f};
// The pools' sizes: bare-handed (pool 0) and shielded (pool 1).
constexpr int16_t kSamplePoolSizes[2] = {4, 2};
// The gate the zone's end raises, and how far.
constexpr float kSampleFightGate[2] = {4.5f, -18.75f};
constexpr float kSampleFightGateHalf[3] = {1.5f, 0.9f, 0.12f};
constexpr float kSampleFightGateRise = 1.9f;

struct SampleFightRefs {
    std::vector<int32_t> hooks;  // the enemies, by number
    std::vector<bool> shielded;  // which of them go to pool 1
    int32_t bareTuning = kNoRef, shieldTuning = kNoRef;
    uint32_t firstPoolSquad = 0;  // the instance the first pool squad gets
};
// The pool squad of enemy i.
inline int32_t SamplePoolOf(const SampleFightRefs& a_Refs, uint32_t a_ui32Enemy) {
    return static_cast<int32_t>(a_Refs.firstPoolSquad + (a_Refs.shielded[a_ui32Enemy] ? 1u : 0u));
}
// The next enemy of the same pool after enemy i, or kNoRef.
int32_t SampleNextInPool(const SampleFightRefs& a_Refs, uint32_t a_ui32Enemy);

// Writes the pools (whose members the enemies' records chain), the squads with their
// formations, the zone with its rules, its sector root, the wave's and the end's scripts
// and the gate; the enemies must be written with SamplePoolOf as their owner and asleep.
void AddSampleFightZone(LevelFileWriter& a_Level, const SampleFightRefs& a_Refs);

}  // namespace testdata
