#pragma once
// The sample level's movable characters, in the arena's common sector: one wanders inside
// its area, one walks a closed path and halts at its stops until released, one walks a
// straight path back and forth, and two flee from the camera target when it comes close
// (they watch a bare node that the game manager keeps there). Each is a coloured box
// standing on its node, hung under a bare holder first under scene root A (so that the
// game manager takes none of them for a still prop casting a shadow). Their group's bundle
// joins the life service.
#include <array>
#include <cstdint>

#include "support/KwnWriters.h"

namespace testdata {

enum SampleCharacter : uint32_t {
    kSampleWanderer,
    kSamplePathWalker,
    kSamplePacer,
    kSampleFirstFleer,
    kSampleSecondFleer,
    kSampleCharacterCount
};

// The wanderer's area and the fleers' (x0, z0, x1, z1), and where each starts.
constexpr float kSampleWanderArea[4] = {-20.0f, 2.0f, -12.0f, 12.0f};
constexpr float kSampleFleeArea[4] = {3.0f, -8.5f, 8.5f, -3.0f};
constexpr float kSampleWandererStart[2] = {-16.0f, 7.0f};
constexpr float kSampleFleerStarts[2][2] = {{5.0f, -5.0f}, {7.0f, -7.0f}};
// The fleers run from the watched node when it comes within this distance.
constexpr float kSampleFleeAlert = 5.0f;
constexpr float kSampleFleeRun = 5.0f;
constexpr float kSampleWalkSpeed = 1.5f;
// The walker's closed path, a lap round the rectangle x in [-15, 15], z in [14, 18] from
// (-15, 18), and the distances along it of its two stops.
constexpr float kSampleLapCorners[4][2] = {{-15.0f, 18.0f}, {15.0f, 18.0f}, {15.0f, 14.0f}, {-15.0f, 14.0f}};
constexpr float kSampleLapLength = 68.0f;
constexpr float kSampleLapStops[2] = {10.0f, 44.0f};
// The pacer's straight path, walked there and back.
constexpr float kSamplePaceFrom[2] = {16.0f, -6.0f};
constexpr float kSamplePaceTo[2] = {16.0f, 8.0f};

// Adds them to a level that BuildSampleLevel and AddSampleCollision filled.
void AddSampleCharacters(LevelFileWriter& a_Level);

}  // namespace testdata
