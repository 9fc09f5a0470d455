#pragma once
// Two pylons in the arena's south-west, their tops the ends of the level's bolts: an
// electric arc that the sample's demonstration (CKArcDemo) keeps between them, a fire ball
// that follows a small marker the demonstration sends round them, and a lightning strike
// between them each time a hero walks up to them (a short cut-scene of its own, whose
// lightning bloc aims at two beacons on the pylons' tops; the strike slows time a while
// when AddSampleScreenFx gave the level its slow motion first). The effect service pools one
// arc node, two lightning nodes (a strike that ends early strikes again on the other) and
// one fire-ball node.
//
// Without the level's beacons the bloc has nowhere to strike (AddSampleBonuses makes them);
// without the script's lists (AddSampleScripts) there is no scene.
#include <cstdint>

#include "sample/runtime/CKArcDemo.h"
#include "writers/core/KwnWriters.h"

namespace testdata {

inline constexpr const float (&kSamplePylonFeet)[2][3] = CKArcDemo::kPylonFeet;
inline constexpr const float (&kSamplePylonTops)[2][3] = CKArcDemo::kPylonTops;
// The beacons on the tops: a set of the beacon service's container at this kind-map index,
// with records of the bonuses' kind that no kind of the service names.
constexpr uint16_t kSamplePylonBeaconSet = 3;
constexpr uint8_t kSamplePylonBeaconKind = 5;
constexpr uint32_t kSamplePylonBeaconCount = 2;
// The zone a hero walks into to bring the lightning: maximum corner, then minimum corner.
constexpr float kSamplePylonZone[6] = {-9.0f, 4.0f, -16.0f, -20.0f, -1.0f, -22.5f};
// The arc node's ribbon and the lightning's strikes.
constexpr uint8_t kSampleArcSegments = 12;
constexpr uint8_t kSampleArcBranchSegments = 4;
constexpr float kSampleLightningSeconds = 2.5f;  // the bloc strikes again and again this long
constexpr float kSampleStrikeSeconds = 0.35f;    // each strike
constexpr uint32_t kSampleLightningNodes = 2;

// Adds them to a level that the other sample writers filled (the scene needs the script's
// lists; the effect service's pools are added to).
void AddSamplePylons(LevelFileWriter& a_Level);

}  // namespace testdata
