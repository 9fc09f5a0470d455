#pragma once
// The sample level's movable characters, in the arena's common sector: one wanders inside
// its area, one walks a closed path and halts at its stops until released, one walks a
// straight path back and forth, and two flee from the camera target when it comes close
// (they watch a bare node that the game manager keeps there). Each is the sample's skinned
// figure in a shirt of its own colour on an animated node, hung under a bare holder first
// under scene root A, which stands and walks (and runs, faster) with the figure's
// animations from one animation list, as the character's own behaviour asks for them. Their
// group's bundle joins the life service. The wanderer keeps the signpost (SampleSpeech.h): it
// names the signpost's sequence launcher, made here empty, which the level's speech fills.
#include <array>
#include <cstdint>
#include <memory>

#include "writers/core/KwnWriters.h"

namespace testdata {

enum SampleCharacter : uint32_t {
    kSampleWanderer,
    kSamplePathWalker,
    kSamplePacer,
    kSampleFirstFleer,
    kSampleSecondFleer,
    kSampleCharacterCount
};

// The wanderer's area and the fleers' (x0, z0, x1, z1), and where each starts: clear of
// the arena's props, the wanderer's in the -x, +z corner, the fleers' between the gallows
// and the +x wall.
constexpr float kSampleWanderArea[4] = {-19.0f, 10.0f, -12.0f, 18.0f};
constexpr float kSampleFleeArea[4] = {9.5f, 0.5f, 17.0f, 7.0f};
constexpr float kSampleWandererStart[2] = {-15.5f, 14.0f};
constexpr float kSampleFleerStarts[2][2] = {{12.0f, 3.0f}, {15.0f, 5.0f}};
// The fleers run from the watched node when it comes within this distance: from the
// arena's centre, where the camera target rests, it reaches the near side of their area.
constexpr float kSampleFleeAlert = 12.0f;
constexpr float kSampleFleeRun = 5.0f;
constexpr float kSampleWalkSpeed = 1.5f;
// A hero this near the path walker sees the button prompt over it.
constexpr float kSamplePromptDistance = 3.0f;
// The walker's closed path, a lap round the rectangle x in [-8, 8], z in [14, 18] from
// (-8, 18), and the distances along it of its two stops.
constexpr float kSampleLapCorners[4][2] = {{-8.0f, 18.0f}, {8.0f, 18.0f}, {8.0f, 14.0f}, {-8.0f, 14.0f}};
constexpr float kSampleLapLength = 40.0f;
constexpr float kSampleLapStops[2] = {6.0f, 26.0f};
// The pacer's straight path along the -z wall, walked there and back.
constexpr float kSamplePaceZ = -20.0f;
constexpr float kSamplePaceX[2] = {-2.0f, 8.0f};

// Adds them to a level that BuildSampleLevel and AddSampleCollision filled.
void AddSampleCharacters(LevelFileWriter& a_Level);

// A character's record keeps its spec, which later pieces of the sample may change.
struct MovableCharacterSpec;
struct SampleCharacterRecord {
    std::shared_ptr<MovableCharacterSpec> spec;
    void operator()(ByteWriter& out) const;
};
// Gives every sample character the explosion data its death plays.
void SetSampleCharacterExplosion(LevelFileWriter& a_Level, int32_t a_i32Explosion);

}  // namespace testdata
