#pragma once
// The sample level's push course, west of the arena's middle: a raised floor (the dais) a
// block high, reached by a ramp from the east, with a wall half a block high in its
// north-west corner to strain against, the arena floor a block below its other edges to
// push blocks down onto, and a strip of killing ground along its south edge where a block
// pushed in is lost and comes back at its respawn point. On the dais stand six blocks of
// one group: a lone block in line with the wall, a block with another stacked on it, a
// block in line with the west drop and one in front of the killing strip. A tall group
// block that the leader lifts only with a follower's help stands on the arena floor south
// of the ramp, where the followers walk. A sliding block of the same
// group waits on the arena floor north of the dais, in line with the low wall: a hero
// coming at it from the north sends it sliding south, cell after cell, until the low
// wall's side stops it; there it rests a while before it moves again.
//
// Each block is a crate of one bone that rests, bobs while a hero is near and gives under
// one landing on it, with a moving ground on its top that follows it (heroes and blocks
// stand on it) and height walls round its foot. The group holds a rig per hero slot (an
// animated node with the block's, the holder's and the helpers' hot spots), the rig's
// pushing animations and the heroes' holding animations, the prompts and the lift marker;
// it runs in a bundle of its own in the life service. The blocks sit on the navigation
// grid and block the cells they stand in; their event lists each hold one entry, so that
// they fire (no trigger reads them).
#include <array>
#include <cstdint>

#include "writers/core/KwnWriters.h"

namespace testdata {

// A rectangle of the floor plan: x from minX to maxX, z from minZ to maxZ.
struct SamplePushArea {
    float minX, maxX, minZ, maxZ;
};
// The dais, its top kSampleDaisTop above the arena floor.
constexpr SamplePushArea kSampleDais = {-13.0f, -7.0f, -7.0f, -1.0f};
constexpr float kSampleDaisTop = 1.0f;
// The ramp from the arena floor at its east end up to the dais's east edge.
constexpr SamplePushArea kSampleDaisRamp = {-7.0f, -4.0f, -5.0f, -3.0f};
// The low wall on the dais, its top kSampleDaisWallTop high: a step a block cannot be
// pushed up.
constexpr SamplePushArea kSampleDaisWall = {-13.0f, -12.0f, -3.0f, -1.0f};
constexpr float kSampleDaisWallTop = 1.5f;
// The killing ground: a strip of the arena floor along the dais's south edge.
constexpr SamplePushArea kSampleKillStrip = {-13.0f, -7.0f, -8.0f, -7.0f};
// Bit 4 of a ground's flags: what falls on it is lost.
constexpr uint8_t kSampleKillGround = 0x10;

// The blocks, by their place in the group.
enum ESamplePushBlock : uint32_t {
    kSampleStackBase = 0,    // the block under the stacked one
    kSampleLoneBlock = 1,    // in line with the low wall, two free cells east of it
    kSampleStackedBlock = 2, // on the stack's base
    kSampleDropBlock = 3,    // in line with the west drop, a cell from it
    kSampleKillBlock = 4,    // north of the killing strip, at the dais's south edge
    kSampleTallBlock = 5,    // a tall group block
    kSamplePushStackCount
};
// The blocks' cells (their centres).
constexpr float kSamplePushStackCells[kSamplePushStackCount][2] = {
    {-8.5f, -5.5f}, {-9.5f, -2.5f}, {-8.5f, -5.5f}, {-11.5f, -4.5f}, {-10.5f, -6.5f}, {-5.5f, -6.5f}};
constexpr float kSamplePushStackHeight = 1.0f;
// The height each block starts at: the dais's top, the stacked one's on its base, the tall
// one's the arena floor.
constexpr float SamplePushStackBase(uint32_t a_ui32Block) {
    return a_ui32Block == kSampleTallBlock      ? 0.0f
           : a_ui32Block == kSampleStackedBlock ? kSampleDaisTop + kSamplePushStackHeight
                                                : kSampleDaisTop;
}
// The sliding block's cell on the arena floor, the hero's distance that moves it, its
// slide's top speed and acceleration, and how long it rests where it stops.
constexpr float kSampleSlidingCell[2] = {-12.5f, 2.5f};
constexpr float kSampleSlidingFlee = 2.5f;
constexpr float kSampleSlidingSpeed = 4.0f;
constexpr float kSampleSlidingAcceleration = 8.0f;
constexpr float kSampleSlidingRest = 3.0f;
// The crates: the blocks', then the sliding block's.
constexpr uint32_t kSampleSlidingCrate = kSamplePushStackCount;
constexpr uint32_t kSampleCrateCount = kSamplePushStackCount + 1;
// The crates' colours: the blocks' orange, the tall one's red, the sliding one's blue.
constexpr std::array<uint8_t, 4> kSamplePushStackColour = {240, 150, 40, 255};
constexpr std::array<uint8_t, 4> kSampleTallBlockColour = {200, 70, 60, 255};
constexpr std::array<uint8_t, 4> kSampleSlidingBlockColour = {90, 170, 210, 255};
// Within this of a hero (squared), an idle block counts the hero as near.
constexpr float kSamplePushStackNearSq = 4.0f;
// Where the holder stands on its rig, behind the block, and where the helpers of a lift
// stand, beside it (place A to the right of the push, B to the left) and before it (C).
constexpr float kSampleHolderBack = 0.95f;

// Adds them to a level that the earlier pieces filled.
void AddSamplePushStacks(LevelFileWriter& a_Level);

}  // namespace testdata
