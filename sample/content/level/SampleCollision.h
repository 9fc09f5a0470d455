#pragma once
// What the sample level's characters stand on and bump into, and what moves in it: grounds
// matching the drawn arena floor (free edges along its four walls, open at the east wall's
// doorway, height walls round the stone columns), the way out and its course
// (SampleCourse.h) and the floor of each streamed sector; a moving platform, a drawn
// slab carried back and forth by a shuttle hook with a moving ground on it; a shuttle
// hook in each streamed sector; a crate with the quake it shakes on as a crumbly tile
// (SampleCrumbly.h); a post that a dynamic object hook slides to and fro, turning; the life
// service, bundle and mechanism group that run the hooks; and the collision service in
// the service list.
#include <array>
#include <cstdint>
#include <vector>

#include "writers/collision/CollisionRecords.h"
#include "writers/core/KwnWriters.h"
#include "writers/gameplay/LifeRecords.h"

namespace testdata {

// The arena floor is the plane y = 0 inside the walls' inner faces, |x|, |z| <= this.
constexpr float kSampleArenaInner = 23.5f;
// The stone columns stand at (+-kSampleColumnAt, +-kSampleColumnAt), kSampleColumnHalf
// either side, kSampleColumnHeight high.
constexpr float kSampleColumnAt = 10.0f;
constexpr float kSampleColumnHalf = 1.0f;
constexpr float kSampleColumnHeight = 6.0f;
// The platform: a slab with these half extents whose node shuttles from the start to the
// end and back once every kSamplePlatformPeriod seconds; its top is kSamplePlatformTop
// above the node.
constexpr float kSamplePlatformHalf[3] = {1.5f, 0.15f, 1.5f};
constexpr float kSamplePlatformStart[3] = {-16.0f, 0.85f, -14.0f};
constexpr float kSamplePlatformEnd[3] = {-4.0f, 0.85f, -14.0f};
constexpr float kSamplePlatformPeriod = 8.0f;
// One shuttle in each streamed sector, at sector k's centre, kSampleSectorShuttleReach
// either way along x.
constexpr float kSampleSectorShuttleReach = 5.0f;
constexpr float kSampleSectorShuttlePeriod = 4.0f;
// A streamed sector's floor is the plane y = 0 within this of its centre (x = 100 k, z = 0).
constexpr float kSampleSectorFloorHalf = 40.0f;

// A shuttle hook's record: the hook's, the line's two ends, the period and the ground it
// carries.
struct ShuttleSpec {
    HookSpec hook;
    float start[3] = {0, 0, 0};
    float end[3] = {0, 0, 0};
    float period = 1.0f;
    int32_t ground = kNoRef;
};
Record ShuttleRecord(const ShuttleSpec& a_Spec);

// The crate on the arena floor at (x, z), half kSampleCrateHalf wide; its quake (quake
// updater 0) sways and rocks it for kSampleCrateShake seconds when it is hit.
constexpr float kSampleCrateAt[2] = {6.0f, 4.0f};
constexpr float kSampleCrateHalf = 0.6f;
constexpr float kSampleCrateShake = 1.2f;

// The post that a dynamic object hook slides kSamplePostTravel along +z from (x, z) and
// back, at kSamplePostSpeed, turning kSamplePostSpin degrees a second about its upright axis.
constexpr float kSamplePostAt[2] = {-6.0f, 2.0f};
constexpr float kSamplePostHalf[3] = {0.25f, 0.9f, 0.25f};
constexpr float kSamplePostTravel = 6.0f;
constexpr float kSamplePostSpeed = 2.0f;
constexpr float kSamplePostSpin = 60.0f;

// Adds the collision, the course's drawn pieces and the mechanisms to a level that
// BuildSampleLevel filled; answers the crate's node (a CNode instance).
uint32_t AddSampleCollision(LevelFileWriter& a_Level);
// A box's top in its node's frame, a_fHeight over its foot, with its free edges round it
// and height walls round its foot: heroes stand on it and walk round it. a_At is the node's
// place, where the ground's world box lies.
DynamicGroundSpec SampleBoxTop(int32_t a_i32Node, const std::array<float, 3>& a_At, float a_fHalfX, float a_fHalfZ,
                               float a_fHeight);
// Lists more grounds (dynamic grounds of later pieces) in the common sector's collision
// cell, after those it lists already.
void AddSampleCommonGrounds(LevelFileWriter& a_Level, const std::vector<int32_t>& a_Grounds);
// Adds a component to the mechanism group's, ticked by it after those added before.
void AddSampleMecaComponent(LevelFileWriter& a_Level, int32_t a_i32Cpnt);
// Adds pairs to the contact pass the collision service's record holds (its pool's spheres
// and whatever pairs earlier pieces added), linked one after another in the order added.
void AddSampleContactPairs(LevelFileWriter& a_Level, const std::vector<ContactPairSpec>& a_Pairs);
// Adds a listener (an object told of its pairs' contacts) to that contact pass: its index,
// for the pairs' listener fields.
uint16_t AddSampleContactListener(LevelFileWriter& a_Level, int32_t a_i32Listener);
// Adds streamed sector a_iSector's ground (CGround instance SampleSectorGround(k)) to its
// sector file; for SampleSectorFile.
void AddSampleSectorCollision(SectorFileWriter& a_Sector, int a_iSector);

}  // namespace testdata
