#pragma once
// The sample level's potion: the level potion group, a sub-group of the level's manager
// group with a bundle of its own in the life service, that the game manager starts when a
// hero takes the potion bonus (AddSampleBonuses places it) and that gives the heroes the
// special mode for kSamplePotionSeconds, with a violet flare on the screen as it starts.
// The sample has no particles, sounds, volume, vibration, quake, hero animation, distortion
// screen or weather preset for it: those stay empty.
#include <cstdint>

#include "writers/core/KwnWriters.h"

namespace testdata {

constexpr float kSamplePotionSeconds = 25.0f;

// Adds it to a level that AddSampleSky filled (the manager group); answers the potion, for
// the game manager's level record (its level potion).
int32_t AddSampleLevelPotion(LevelFileWriter& a_Level);

}  // namespace testdata
