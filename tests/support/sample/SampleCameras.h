#pragma once
// The sample level's cameras: the camera service's record with a classic follow camera over
// the whole level, a path camera along the corridor of streamed sector 1 and a fixed camera
// at the doorway of streamed sector 2, each in a camera sector of its own; two fog data (the
// arena's cool haze, the sectors' warm one) and the background manager's entries that let
// the renderer draw that fog in its main pass; a camera beacon on the crate; and the quake
// launcher whose row the crate's shaker starts each time it rattles.
#include "support/core/KwnWriters.h"

namespace testdata {

// The camera sectors' boxes: maximum x, y, z then minimum x, y, z.
constexpr float kSampleCorridorBox[6] = {120.0f, 30.0f, 12.0f, 80.0f, -10.0f, -12.0f};
constexpr float kSampleDoorwayBox[6] = {215.0f, 30.0f, 12.0f, 185.0f, -10.0f, -12.0f};
// The path camera's rail along the corridor, from its west end to its east end.
constexpr float kSampleCorridorRail[2][3] = {{84.0f, 5.0f, -9.0f}, {116.0f, 5.0f, -9.0f}};
// The fixed camera at the doorway.
constexpr float kSampleDoorwayCamera[3] = {200.0f, 6.0f, -11.0f};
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
