#pragma once
// The sample level's pressure stones, in the arena's +x, -z quarter: two floor plates
// side by side, each a bright plate set in a dark base, that sink while a hero stands on
// them and rise when it steps off, and keep the path cells under them blocked. A stone
// group in escort mode watches them: once the leader stands on one, the group walks a
// follower onto the other and keeps it there; when both are pressed the puzzle is solved
// for good (the stones stay down), the follower is let go and the group's list opens a
// gate beyond the stones (-z), a slab in a frame that rises out of the way (drawn only, as
// the lever's gate is). The stones, the group and the gate's hook form a group of their
// own in the life service and start with the common sector.
//
// Without the level's sounds (AddSampleSounds) the stones are silent; without the script's
// lists (AddSampleScripts) nothing opens the gate.
#include <cstdint>

#include "writers/core/KwnWriters.h"

namespace testdata {

constexpr uint32_t kSampleStoneCount = 2;
// Each stone's middle on the floor (x, z): cell centres, three cells apart.
constexpr float kSampleStones[kSampleStoneCount][2] = {{13.5f, -6.5f}, {16.5f, -6.5f}};
// The plate: its half side, its top above the floor while up, how far it sinks and how
// fast it sinks and rises. Even down its top stays above the floor, so that whoever
// stands on it stands on the plate.
constexpr float kSampleStonePlateHalf = 0.5f;
constexpr float kSampleStonePlateTop = 0.2f;
constexpr float kSampleStoneDepth = -0.12f;
constexpr float kSampleStoneSinkSpeed = 0.6f;
constexpr float kSampleStoneRiseSpeed = 0.6f;
// The blocked box's size (its half side is 0.75 of it).
constexpr float kSampleStonePathSize = 1.0f;
// The base under the plate: its half side and height.
constexpr float kSampleStoneBaseHalf = 0.7f;
constexpr float kSampleStoneBaseHeight = 0.06f;
// The gate: the middle of its foot (x, z), the slab's half sizes, how far it rises and
// how fast.
constexpr float kSampleStoneGate[2] = {15.0f, -9.5f};
constexpr float kSampleStoneGateHalf[3] = {1.2f, 1.0f, 0.12f};
constexpr float kSampleStoneGateRise = 2.0f;
constexpr float kSampleStoneGateSpeed = 1.0f;

// Adds them to a level that AddSampleCollision and AddSampleHeroes filled (the heroes are
// the level's first three), after the script's lists when it has them.
void AddSampleStones(LevelFileWriter& a_Level);

}  // namespace testdata
