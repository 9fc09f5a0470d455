#pragma once
// The sample level's crumbly zones, with the component they share:
// - the crate (SampleCollision.h) is a crumbly tile: each time a hero runs into it (a
//   second apart) it shakes on its quake and the view shakes with it; the third time it
//   crumbles into a heap;
// - in the arena's north-west corner a crumbly floor spans the gap between two stone
//   plinths, a step high: heroes landing on it three times make it shake and crumble, and
//   whoever stands on it drops to the arena floor; its rubble keeps the cells under it out
//   of the followers' routes;
// - south of it three floor tiles in a row, linked: a hero's press shakes them all, and the
//   second crumbles them together (one of them is the animated kind).
// Whatever crumbled comes back kSampleCrumblyReturn seconds after the last crumbling, as
// the level's script restores the crumbly zones through their component.
//
// The heroes (AddSampleHeroes) carry a press volume at their feet, which the contact pass
// tests against each zone's volume (SampleHeroes.h). Without the heroes the zones are there but nothing
// presses them; without the script's lists (AddSampleScripts) nothing brings them back and
// the view does not shake with the crate.
#include <cstdint>

#include "writers/core/KwnWriters.h"

namespace testdata {

// The crumbly floor: its middle (x, z), its half sizes along x and z, its top; the plinths
// stand west and east of it, kSampleCrumblyPlinthHalf wide along x, as deep and as high.
constexpr float kSampleCrumblyFloor[2] = {-20.5f, 21.0f};
constexpr float kSampleCrumblyFloorHalf[2] = {1.0f, 1.0f};
constexpr float kSampleCrumblyFloorTop = 0.35f;
constexpr float kSampleCrumblyPlinthHalf = 0.5f;
constexpr uint16_t kSampleCrumblyFloorLife = 3;
// How long the floor's quake shakes it after each landing.
constexpr float kSampleCrumblyFloorShake = 0.6f;
// The linked tiles' middles (x, z), their half side; their life.
constexpr uint32_t kSampleCrumblyTileCount = 3;
constexpr float kSampleCrumblyTiles[kSampleCrumblyTileCount][2] = {{-22.0f, 18.0f}, {-21.0f, 18.0f}, {-20.0f, 18.0f}};
constexpr float kSampleCrumblyTileHalf = 0.45f;
constexpr uint16_t kSampleCrumblyTileLife = 2;
// The crate's life.
constexpr uint16_t kSampleCrateLife = 3;
// Seconds from a crumbling to the return of what crumbled.
constexpr float kSampleCrumblyReturn = 6.0f;

// The crumbly zones' instances (CKHkCrumblyZone, then the animated tile).
enum ESampleCrumblyZone : uint32_t { kSampleCrumblyCrate = 0, kSampleCrumblyFloorZone = 1, kSampleCrumblyFirstTile = 2 };

// Adds them to a level that AddSampleCollision filled (a_ui32CrateNode is the crate's node
// as it answered), after the heroes, the enemies (whose contact pass it extends), the
// cameras (whose quake launcher the crate starts) and the script, when there are.
void AddSampleCrumbly(LevelFileWriter& a_Level, uint32_t a_ui32CrateNode);

}  // namespace testdata
