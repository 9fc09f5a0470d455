#pragma once
// The sample level's explosive pot, north-east of the heroes' start: a squat red pot that
// bursts the first time the leader steps up to it. A hero activator watches a box round
// it; its one shot fires a trigger that plays the blast data on the pot (a shock wave
// spreading on the floor, a single burst of sparks, and debris that no projectile type
// throws yet) and sinks the pot's dynamic object out of sight under the floor. The effect
// service pools one explosion node, one shock wave over a flat disc and one spark node
// over a particle tank. The movable characters die in the same blast.
#include <cstdint>

#include "writers/core/KwnWriters.h"

namespace testdata {

// The pot's foot, its half sizes, and the box round it the leader steps into.
constexpr float kSamplePot[3] = {5.0f, 0.0f, 9.0f};
constexpr float kSamplePotHalf[3] = {0.35f, 0.4f, 0.35f};
constexpr float kSamplePotZoneHalf[3] = {1.2f, 1.5f, 1.2f};
// The sparks a spark node owns, and the blast's data (the first explosion data of the level).
constexpr uint32_t kSampleBlastSparks = 24;
constexpr uint32_t kSampleBlastData = 0;

// Adds them to a level that AddSampleScripts, AddSampleEffects and AddSampleCharacters
// filled (the trigger joins the script's lists, the pools the effect service's).
void AddSampleBlasts(LevelFileWriter& a_Level);

}  // namespace testdata
