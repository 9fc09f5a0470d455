#pragma once
// The sample hero group's twister: three levels of a whirlwind that grows faster and wider
// with each level of presses, catches up to four enemies and sweeps the fight's reserve.
// Its whirlwind is two funnels, an inner and an outer one, hidden until the move starts.
#include <cstdint>

#include "writers/core/KwnWriters.h"

namespace testdata {

// Adds it to the level; answers the reference the hero group's record names it by.
int32_t AddSampleTwister(LevelFileWriter& a_Level);

}  // namespace testdata
