#pragma once
// The sample level's cameras: the camera service's record with a classic follow camera over
// the whole level, a path camera along the arena's east corridor, a fixed camera at its
// north doorway and a rigid camera looking east over the way out of the arena, each in a
// camera sector of its own; two fog data (the arena's cool haze, the warm one of the
// corridor, the doorway and the way east) and the background
// manager's entries that let the renderer draw that fog in its main pass; a camera beacon on
// the crate; and the quake launcher whose row the crate starts each time it shakes (SampleCrumbly.h).
#include "writers/core/KwnWriters.h"

namespace testdata {

// The camera sectors' boxes: maximum x, y, z then minimum x, y, z.
constexpr float kSampleCorridorBox[6] = {23.5f, 20.0f, 20.0f, 15.0f, -5.0f, -20.0f};
constexpr float kSampleDoorwayBox[6] = {5.0f, 20.0f, 23.5f, -5.0f, -5.0f, 14.0f};
// The path camera's rail beside the corridor, from its south end to its north end (it rides
// it there and back).
constexpr float kSampleCorridorRail[2][3] = {{11.0f, 4.0f, -14.0f}, {11.0f, 4.0f, 14.0f}};
// The fixed camera watching the doorway.
constexpr float kSampleDoorwayCamera[3] = {-7.0f, 5.0f, 8.0f};
// East of the arena's east wall: a rigid camera at this offset from the leader (world axes).
constexpr float kSampleWayEastBox[6] = {400.0f, 60.0f, 60.0f, 23.5f, -20.0f, -60.0f};
constexpr float kSampleWayEastOffset[3] = {-10.0f, 5.0f, 0.0f};
// The crate's beacon: the followed hero within this distance of the crate for this long turns
// the view to it.
constexpr float kSampleBeaconRadius = 6.0f;
constexpr float kSampleBeaconDelay = 0.5f;
// The fog of the arena's cameras and of the sectors' cameras: colour, main distance (percent of
// the far distance) and density.
constexpr uint8_t kSampleArenaFog[3] = {120, 140, 170};
constexpr uint8_t kSampleSectorFog[3] = {170, 130, 90};
constexpr float kSampleArenaFogDensity = 0.012f;
constexpr float kSampleSectorFogDensity = 0.03f;

// Adds them to a level that BuildSampleLevel, AddSampleCollision and AddSampleHeroes filled;
// a_ui32CrateNode is the crate's node, as AddSampleCollision answered it.
void AddSampleCameras(LevelFileWriter& a_Level, uint32_t a_ui32CrateNode);

}  // namespace testdata
