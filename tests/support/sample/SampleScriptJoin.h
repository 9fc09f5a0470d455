#pragma once
// Pieces of the sample's script added after AddSampleScripts join its lists as the level's
// records hold them (whatever joined them before): the common sector's detectors, the root
// trigger domain's triggers with the trigger service's totals, and the cinematic service's
// scenes.
#include <cstdint>
#include <vector>

#include "support/core/KwnWriters.h"

namespace testdata {

struct SampleScriptJoin {
    std::vector<int32_t> detectors;
    std::vector<int32_t> triggers;
    // What the triggers take of the service's pools: their actions, and the entries of
    // every event list that raises their operands.
    uint32_t actions = 0;
    uint32_t references = 0;
    std::vector<int32_t> scenes;
    // The instances of the common sector's detector list (AddSampleScripts makes the
    // level's first).
    uint32_t sectorDetector = 0;
};

// The level must hold AddSampleScripts' lists (the common sector's detector list, the
// trigger service and its root domain, the cinematic service).
void JoinSampleScript(LevelFileWriter& a_Level, const SampleScriptJoin& a_Join);

// The 32-bit words a record writes; references among them read back as int32_t.
std::vector<uint32_t> SampleRecordWords(const Record& a_Record);

}  // namespace testdata
