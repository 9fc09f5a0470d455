#pragma once
// The sample level's water: a shallow pool in the arena's south-west corner (a flat
// translucent blue slab a little over the floor, clear of the moving platform's track and
// the cut-scene's zone), and the effects a hero plays there: a water splash (a ring and a
// column over its key lists, and bursts of drops and spray), a water wave whose component
// leaves rings while the hero wades, and a puff of golden sparkles played through a
// particles-effect data, as a script plays one at a marker beacon. Their pools join the
// level's effect service. The sample's water demonstration (CKWaterDemo) plays them when
// the leading hero steps into the pool; the hero's own water handling will later.
#include <cstdint>

#include "writers/core/KwnWriters.h"

namespace testdata {

// The pool's middle on its surface and its half sizes across x and z; the demonstration
// in the sample library holds the same (CKWaterDemo::kPoolCentre, kPoolHalf).
constexpr float kSamplePool[3] = {-13.0f, 0.06f, -20.0f};
constexpr float kSamplePoolHalf[2] = {2.5f, 2.0f};
// The splash's length, and the wave's rhythm: a ring every kSampleWaveRest seconds (a
// little more) while the hero stands, every frame from kSampleWaveSpeed units a second.
constexpr float kSampleSplashSeconds = 0.9f;
constexpr float kSampleWaveRest = 0.7f;
constexpr float kSampleWaveSpeed = 6.0f;
// The components the water's nodes fire: the splash's drops and spray, and the wave's rings.
constexpr uint32_t kSampleWaterCpnts = 3;

// Adds them to a level that BuildSampleLevel and AddSampleEffects filled.
void AddSampleWater(LevelFileWriter& a_Level);

}  // namespace testdata
