#pragma once
// The sample level's push obstacle: a heavy stone slab two cells wide on the dais's north
// edge, east of the low wall, that the leader pushes north from its one handle (the
// followers do not find the way up onto the dais). Ahead of it the dais drops a block to the arena floor: pushed over the edge the
// slab settles into the drop (a settled slab standing on the floor, its top flush with the
// dais), and the heroes walk over it. Both slabs carry a moving ground of their own with
// walls round their feet; the obstacle offers its side to the heroes with the button
// prompt and runs in a bundle of its own in the life service.
#include <cstdint>

#include "writers/core/KwnWriters.h"

namespace testdata {

// Where the obstacle starts (the middle of its foot, on the dais's top): its foot overhangs
// the dais's north edge a little, so that the drop is met half a cell ahead of it.
constexpr float kSampleObstacle[3] = {-11.0f, 1.0f, -1.45f};
// Its half sizes along x, y and z.
constexpr float kSampleObstacleHalf[3] = {1.0f, 0.5f, 0.5f};
// The settled slab's foot, a cell north on the arena floor.
constexpr float kSampleObstacleSettled[3] = {-11.0f, 0.0f, -0.45f};

// Adds it to a level that AddSamplePushStacks filled (the dais) after AddSampleEffects (the
// prompt's data).
void AddSampleObstacle(LevelFileWriter& a_Level);

}  // namespace testdata
