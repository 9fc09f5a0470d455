#pragma once
// The sample level's second cut-scene, in the arena's south-west, south of the moss: a hero
// entering its zone while it does not play plays it, once per level start. It shows every
// kind of cinematic bloc but the lightning at work, and ends by itself:
//
// - The wanderer (the movable character of the north-west corner) is the scene's actor:
//   a lock-unlock bloc takes it over from its own behaviour, a teleport puts it on the
//   scene's first beacon, it waves a while (timed play-animation), walks a flagged path
//   north carrying the lantern (an attach bloc takes the lantern from the figure that
//   carries it and gives it back when the walk is over); the path's flag halts it a
//   moment (its trigger sends the path bloc gait 0); then it finds its way home to the
//   second beacon, in its own corner, over the level's navigation grid.
// - Meanwhile a camera bloc hands the view to a fixed camera that follows the wanderer,
//   a play-sound bloc rings the chimes in a loop, and a group bloc fires a burst of the
//   torch's sparks, shows a picture that glides and fades in and out over the game, and
//   has the scene's sequence said (a sequence bloc).
// - Then an interface bloc (with no interface: the sample has no movie to show over the
//   game) runs its phases, a start-event bloc signals the trigger that stops the chimes, a
//   pause waits, and a video bloc plays the scene's video with the scene's sequence
//   following it; the end door ends the scene. The scene holds the heroes, lets their
//   pads go and takes the view while it plays, and hands them back with its bands' fade.
//
// Without the level's sounds, effects, beacons or navigation the blocs that need them
// have none (no sound, no sparks, no beacon: the actor stays), and without a game file
// (AddSampleScripts' a_bToGameManager false) the video bloc names no video.
#include <cstdint>
#include <vector>

#include "writers/core/KwnWriters.h"

namespace testdata {

// The zone, as a box: maximum corner, then minimum corner. No other detector's zone of the
// level's script covers it (the music's covers the whole arena).
constexpr float kSampleCutSceneZone[6] = {-12.0f, 4.0f, -6.0f, -18.0f, -1.0f, -10.0f};
// The scene's beacons (x, z and heading byte, 256 a turn from +z toward +x): where the
// wanderer is put, facing north, and where it walks home to. They are a set of the beacon
// service's container with records the service reads itself, those of the bonuses' kind,
// at a kind-map index that the service's kinds do not name, so that no pool places its
// items on them.
constexpr uint8_t kSampleSceneBeaconKind = 5;
constexpr uint32_t kSampleSceneBeaconCount = 2;
enum ESampleSceneBeacon : uint32_t { kSampleSceneStartBeacon, kSampleSceneHomeBeacon };
constexpr float kSampleSceneBeacons[kSampleSceneBeaconCount][3] = {{-15.0f, -3.0f, 0.0f}, {-15.5f, 12.0f, 128.0f}};
// The kind-map index of their set in the beacon service's container.
constexpr uint16_t kSampleSceneBeaconSet = 2;
// The flagged path: north from the first beacon, its flag half-way.
constexpr float kSampleScenePathEnd[2] = {-15.0f, 5.0f};
constexpr float kSampleScenePathFlag = 4.0f;
constexpr float kSampleSceneWalkSpeed = 1.5f;
constexpr float kSampleSceneFlagWait = 1.0f;
// How close to the home beacon the path finding counts as arrived.
constexpr float kSampleSceneArrival = 0.3f;
// The fixed camera, and how long its bloc holds the view.
constexpr float kSampleCutSceneCamera[3] = {-7.0f, 4.5f, -6.0f};
constexpr float kSampleCutSceneViewSeconds = 14.0f;
// The wave, the pause before the video.
constexpr float kSampleSceneWaveSeconds = 2.0f;
constexpr float kSampleScenePauseSeconds = 1.0f;
// The scene's video, a file of the data folder that the game file names, and the picture's
// fade (in and out together), hold and glide.
constexpr const char* kSampleSceneVideoFile = "SCENE.MKV";
constexpr float kSampleScenePictureFade = 2.0f;
constexpr float kSampleScenePictureHold = 1.0f;
constexpr float kSampleScenePictureGlide = 2.0f;

// What AddSampleScripts made that the cut-scene needs: the heroes' list of the detectors,
// the instance of the common sector's detector list, and the wanderer.
struct SampleScriptLists {
    int32_t heroes = kNoRef;
    uint32_t sectorDetector = 0;
    int32_t wanderer = kNoRef;
    bool toGameManager = true;  // a game file names the scene's video
};

// Adds the scene to a level that AddSampleScripts filled, and joins its detector, its
// triggers and the scene to the lists as the level's records hold them (whatever else
// joined them): the common sector's detectors, the root domain's triggers, the trigger
// service's totals and the cinematic service's scenes.
void AddSampleCutScene(LevelFileWriter& a_Level, const SampleScriptLists& a_Lists);

// The game file's video object that the scene's video bloc plays (the first video of
// the game file): every game file whose levels carry the sample's script has it.
void AddSampleCutSceneVideo(GameFileWriter& a_Game);

}  // namespace testdata
