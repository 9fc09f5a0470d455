#pragma once
// The sample level's zones that steer the heroes, in the arena's common sector:
// - a tracker round the lever (SampleEffects.h): while the leader stands in its zone, each
//   follower is sent to one of two markers east of the lever, the free one nearest to the
//   leader, and called back once the leader steps out. The markers are bare nodes, drawn
//   by nothing;
// - a separation manager whose two zones are the arena's west and east ends: with a second
//   player in, hero 0 at the west end and hero 1 at the east end count as separated (the
//   other way round does not: strict);
// - a pass manager whose zone covers the pressure stones (SampleStones.h): a carried enemy
//   is not passed to a partner standing there.
// Each hero has a list of its own that the tracker's zone of that hero watches; the lists
// join the detect service's, the zones stay out of the common sector's detectors (the hooks
// run them). The three hooks form a group of their own in the life service.
#include <cstdint>

#include "writers/core/KwnWriters.h"

namespace testdata {

// Zones as boxes: maximum corner, then minimum corner.
constexpr float kSampleTrackerZone[6] = {-2.1f, 4.0f, 9.5f, -6.5f, -1.0f, 4.0f};
// The markers the followers are sent to (x, z), east of the lever, outside the zone and
// west of the navigation areas' seam (blocked but at the door).
constexpr uint32_t kSampleTrackerMarkerCount = 2;
constexpr float kSampleTrackerMarkers[kSampleTrackerMarkerCount][2] = {{-1.6f, 6.0f}, {-1.6f, 8.0f}};
constexpr float kSampleSeparationZones[2][6] = {{-14.0f, 6.0f, 23.5f, -23.5f, -1.0f, -23.5f},
                                                {23.5f, 6.0f, 23.5f, 14.0f, -1.0f, -23.5f}};
constexpr float kSamplePassZone[6] = {18.0f, 4.0f, -5.0f, 12.0f, -1.0f, -8.0f};

// Adds them to a level that AddSampleHeroes and AddSampleScripts filled (the heroes are the
// level's first three; the detect service's first list holds them all).
void AddSampleHeroZones(LevelFileWriter& a_Level);

}  // namespace testdata
