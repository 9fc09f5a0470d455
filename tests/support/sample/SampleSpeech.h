#pragma once
// The sample level's speech: its sequences (the signpost's, said when a hero comes near,
// and the cut-scene's), the subtitle line they show their texts on, the sequence service's
// records and the speech banks they stream from.
#include <cstdint>
#include <string>

#include "support/core/KwnWriters.h"

namespace testdata {

// The sequences, in the order the level makes them and the sequence service lists them:
// instance i of the sequence class is entry i of the service's array.
enum SampleSekens : uint32_t { kSampleSignpostSekens, kSampleSceneSekens, kSampleSekensCount };
// The subtitle line: entry 0 of the 2D manager's subtitle scene, which every level's
// interface makes.
constexpr int32_t kSampleSubtitleObject = 0;

// Adds the sequences, their items and the signpost's launcher to a level; the sequence
// service takes them.
void AddSampleSpeech(LevelFileWriter& a_Level);

}  // namespace testdata
