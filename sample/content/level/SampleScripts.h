#pragma once
// The sample level's script: detectors that see the heroes and two characters, triggers
// that send what they saw on, a short cinematic scene by the arena's north doorway, the
// music detectors and the level's exit.
//
// - By the doorway: a hero entering the zone while the scene does not play plays it. The
//   scene's bands fade in, a camera bloc has a fixed camera show the doorway for a while,
//   the heroes are held; the camera bloc and a pause join at a logical And, and the end
//   door ends the scene, whose bands fade out.
// - In the south-west, the second cut-scene (SampleCutScene.h), played the same way.
// - The path walker halts at each stop of its lap until the pacer, walking to and fro
//   along the -z wall, crosses the gate at its middle while the walker stands in the zone
//   of a stop: the walker is released. Crossing the gate at the end of its lap starts its
//   stops over.
// - In the arena and on the way east the level's music plays; in the second streamed
//   sector it stops.
// - A hero entering the exit zone at the end of the east corridor finishes the level.
#include <cstdint>

#include "writers/core/EngineRecords.h"
#include "writers/core/KwnWriters.h"

namespace testdata {

// Zones as boxes: maximum corner, then minimum corner.
constexpr float kSampleSceneZone[6] = {3.0f, 4.0f, 21.0f, -3.0f, -1.0f, 15.0f};
constexpr float kSampleExitZone[6] = {22.0f, 4.0f, 18.0f, 16.0f, -1.0f, 12.0f};
// The zones of the walker's stops: each begins where the walker halts and goes on along
// its way, so that it is not in one while it comes up to the stop.
constexpr float kSampleStopZones[2][6] = {{-1.5f, 3.0f, 18.5f, -2.05f, -1.0f, 17.5f},
                                          {2.05f, 3.0f, 14.5f, 1.5f, -1.0f, 13.5f}};
// The pacer's gate across its walk, and the walker's gate just before its lap's start.
constexpr float kSamplePacerGate[3] = {3.0f, 1.0f, -20.0f};
constexpr float kSampleLapGate[3] = {-8.0f, 1.0f, 17.5f};
// Where the scene's fixed camera stands, and what the scene lasts.
constexpr float kSampleSceneCamera[3] = {9.0f, 5.0f, 11.0f};
constexpr float kSampleSceneViewSeconds = 2.5f;
constexpr float kSampleSceneWaitSeconds = 1.5f;
constexpr float kSampleSceneFadeSeconds = 0.8f;
constexpr float kSampleSceneBandSize = 0.12f;
// The streamed sector in which the music stops.
constexpr int kSampleQuietSector = 2;
// Where the music plays: the arena and the way east, up to a unit short of the middle of
// the bridge into the quiet sector.
BoxSpec SampleMusicHomeBox();
// The game manager's message that finishes the level.
constexpr uint16_t kSampleLevelFinishedMessage = 9984;

// Adds them to a level that the other sample writers filled (characters, heroes, cameras;
// the music detectors only when the level has its sounds). Without a_bToGameManager (a
// level read with no game file) the exit's trigger sends nothing.
void AddSampleScripts(LevelFileWriter& a_Level, bool a_bToGameManager = true);

}  // namespace testdata
