#pragma once
// The sample level's particle show: three braziers on stone plinths by the arena's -z wall,
// west of the pacer's line, and a crown of sparks above the middle one, played in turn by
// a particle sequencer whose hook starts its one looping sequence when the common sector
// comes in. Its group's bundle joins the life service, which runs the show every frame.
#include <cstdint>

#include "writers/core/KwnWriters.h"

namespace testdata {

// Where the show stands (its sequence's place), and its nodes' places from there: the
// three braziers on their plinths, then the crown above the middle one.
constexpr float kSampleShow[3] = {-14.0f, 0.0f, -20.0f};
constexpr uint32_t kSampleShowNodes = 4;
constexpr float kSampleShowNodeOffsets[kSampleShowNodes][3] = {
    {-2.5f, 0.7f, 0.0f}, {0.0f, 0.7f, 0.0f}, {2.5f, 0.7f, 0.0f}, {0.0f, 2.8f, 0.0f}};
// The loop: its length, and its steps' times. The braziers take turns (first, second, third),
// burn together, then all go out as the crown bursts; a quiet second follows.
constexpr float kSampleShowLoop = 4.4f;
constexpr uint32_t kSampleShowSteps = 5;
constexpr float kSampleShowStepTimes[kSampleShowSteps] = {0.0f, 0.8f, 1.6f, 2.4f, 3.4f};
// Whether each brazier burns after each step.
constexpr bool kSampleShowBurning[kSampleShowSteps][3] = {
    {true, false, false}, {false, true, false}, {false, false, true}, {true, true, true}, {false, false, false}};

// Adds them to a level that BuildSampleLevel filled (after AddSampleEffects when the level
// has its effects: the show's particle nodes come after theirs).
void AddSampleSequencer(LevelFileWriter& a_Level);

}  // namespace testdata
