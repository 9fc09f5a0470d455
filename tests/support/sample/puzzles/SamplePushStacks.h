#pragma once
// The sample level's push stacks: a group of three blocks of one cell on the arena floor,
// two side by side and the third stacked on the first. Each block is a crate of one bone
// that rests, bobs while a hero is near and gives under one landing on it, with a moving
// ground on its top that follows it (heroes and blocks stand on it) and height walls round
// its foot. The group runs in a bundle of its own in the life
// service; the blocks sit on the navigation grid and block the cells they stand in.
#include <cstdint>

#include "support/core/KwnWriters.h"

namespace testdata {

// The blocks' cells (their centres on the floor), the third standing on the first.
constexpr float kSamplePushStackCells[2][2] = {{-9.5f, 0.5f}, {-7.5f, 0.5f}};
constexpr uint32_t kSamplePushStackCount = 3;
constexpr float kSamplePushStackHeight = 1.0f;
// Within this of a hero (squared), an idle block counts the hero as near.
constexpr float kSamplePushStackNearSq = 4.0f;

// Adds them to a level that the earlier pieces filled.
void AddSamplePushStacks(LevelFileWriter& a_Level);

}  // namespace testdata
