#pragma once
// A scene of the sample's script that plays in the background, round and round from the
// level's start: turn after turn a start-event bloc has a trigger send the turn's messages
// (to effect data, mostly), then a pause holds the turn for its seconds. It holds no hero,
// takes no view and shows no bands; a trigger walked every frame plays it again whenever
// it does not play.
#include <cstdint>
#include <vector>

#include "writers/core/KwnWriters.h"
#include "writers/scripting/TriggerRecords.h"

namespace testdata {

struct SampleShowTurn {
    std::vector<TriggerActionSpec> actions;
    float seconds = 1.0f;
};

// A message with a float parameter (blend times, fade times).
TriggerActionSpec SampleShowMessage(int32_t a_i32Target, uint16_t a_ui16Message, float a_fParam);
// A message without a parameter.
TriggerActionSpec SampleShowMessage(int32_t a_i32Target, uint16_t a_ui16Message);

// Adds the show to a level that AddSampleScripts filled; answers the scene's reference.
int32_t AddSampleShow(LevelFileWriter& a_Level, const std::vector<SampleShowTurn>& a_Turns);

}  // namespace testdata
