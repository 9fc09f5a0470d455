#pragma once
// The sample level's beacons and bonuses: the beacon service with one container of two
// sets, a ring of bonus beacons and a line of marker beacons; the beacon markers' item
// group placing its markers on the marker beacons; the bonus group with one pool of
// bonus hooks (small nodes with a geometry each) sharing a bonus component, which places
// bonuses on the ring's beacons and lends them to the bonus service's bursts; the bonus
// service with a star and a cone, and two bonus data naming them (the star's first); the
// avoidance service; and one potion bonus, in a bonus group and a pool of the game's class of
// their own, on a beacon of its own by the legionnaires' ground (the game manager starts the
// level's potion when a hero takes it). The new services join the service list, the three
// groups' bundles the life service.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "writers/gameplay/BonusRecords.h"
#include "writers/graphics/GraphicsRecords.h"
#include "writers/core/KwnWriters.h"

namespace testdata {

// The pool's bonus kind, and the beacon kinds of the bonuses and of the markers (two kinds
// whose records the beacon service reads itself).
constexpr int32_t kSampleBonusKind = 1;
constexpr uint8_t kSampleBonusBeaconKind = 5;
constexpr uint8_t kSampleMarkerBeaconKind = 39;
constexpr uint32_t kSampleBonuses = 40;
constexpr uint32_t kSampleMarkers = 6;
// The ring of bonus beacons: kSampleBonusBeacons round (x, z) at this radius, on the floor.
constexpr uint32_t kSampleBonusBeacons = 8;
constexpr float kSampleBonusRing[2] = {14.0f, -15.0f};
constexpr float kSampleBonusRingRadius = 3.0f;
// The marker beacons stand along x = kSampleMarkerLineX, from z = -8 to 8.
constexpr uint32_t kSampleMarkerBeacons = 9;
constexpr float kSampleMarkerLineX = 20.0f;
// The potion bonus: the game's potion kind on the one beacon of its kind, at (x, z) a step
// west of the way from the start down to the legionnaires' ground (clear of the leader that
// walks straight down from the start, at x = 0); taken within kSamplePotionPickup. Its
// beacon keeps it taken. The set is the container's fifth, after the pylons' tops.
constexpr int32_t kSamplePotionBonusKind = 6;
constexpr uint8_t kSamplePotionBeaconKind = 6;
constexpr uint16_t kSamplePotionBeaconSet = 4;
constexpr float kSamplePotionSpot[2] = {-1.5f, -11.0f};
constexpr float kSamplePotionPickup = 1.0f;
// What the bonus component says: pick-up within this distance, rest this high above the
// floor (half height, scale 1), and a thrown bonus's life.
constexpr float kSampleBonusPickup = 2.0f;
constexpr float kSampleBonusRest = 0.3f;
constexpr float kSampleBonusLifetime = 9.0f;
// The bursts: the star throws kSampleStarBonuses over three arms between these distances
// of the spot, the cone kSampleConeBonuses.
constexpr int32_t kSampleStarBonuses = 7;
constexpr int32_t kSampleConeBonuses = 5;
constexpr float kSampleBurstNear = 1.5f;
constexpr float kSampleBurstFar = 4.0f;

// The bonus component's values: the bonuses spin and settle on the floor, and fly home to
// the hero who walks through them.
BonusCpntSpec SampleBonusCpnt();
// A node to hang under a bare holder, with a box drawn untextured in its colour or none.
struct HeldNode {
    NodeMatrix matrix;
    uint32_t flags = 0;
    std::optional<SceneGeometry> box;
    std::array<uint8_t, 4> colour = {255, 255, 255, 255};
    float maxDistanceSq = 1.0f;
};
// Hangs a bare holder node first under scene root A (so that the game manager takes none
// of what it holds for a prop casting a shadow) and the nodes under it, in order; answers
// the holder's instance, the nodes' come next. a_i32FirstHeld, when given, is the first of
// other nodes the holder holds before these, whose chain of siblings leads to the first
// of a_Nodes.
uint32_t AddHeldNodes(LevelFileWriter& a_Level, const std::vector<HeldNode>& a_Nodes, int32_t a_i32FirstHeld = kNoRef);
// Adds a bundle of a group and its first member, first in the life service's list before
// those it had, so that the life service updates the group and its members; members that
// start asleep are chained from a_i32FirstAsleep.
void AddLifeBundle(LevelFileWriter& a_Level, int32_t a_i32Group, int32_t a_i32FirstMember,
                   int32_t a_i32FirstAsleep = kNoRef);
// Adds them to a level that BuildSampleLevel and AddSampleCollision filled.
void AddSampleBonuses(LevelFileWriter& a_Level);

}  // namespace testdata
