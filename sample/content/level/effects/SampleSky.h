#pragma once
// The sample level's sky: a weather centre with two presets, clear (a light blue screen, a
// few white clouds drifting slowly) and storm (a dark screen, many grey clouds low and
// fast), the cloud layer that follows the camera over the arena, and three pairs of glows
// floating over a patch of the arena's west side. When the leader walks onto the patch a
// hero activator's trigger tells the centre that the level's weather is the storm (message
// 0x73 with preset 1), and when it walks off, clear again (preset 0). The centre and the
// activator are the members of the level's manager group, whose bundle joins the life
// service; the triggers hang in a domain of their own under the script's root domain.
#include <cstdint>

#include "writers/core/KwnWriters.h"

namespace testdata {

// The patch (x0, z0, x1, z1) and the height of its box's middle above the floor.
constexpr float kSampleStormPatch[4] = {-22.5f, -5.0f, -18.5f, 1.0f};
constexpr float kSampleStormPatchY = 1.0f;
constexpr uint8_t kSampleClearPreset = 0, kSampleStormPreset = 1;
// The clear colour of each preset (red in the low byte).
constexpr uint32_t kSampleClearSky = 0xE0B070, kSampleStormSky = 0x302828;
constexpr uint32_t kSampleClearClouds = 12, kSampleStormClouds = 70;
constexpr uint32_t kSampleGlowNodes = 3;

// Adds them to a level that the other sample writers filled, AddSampleScripts included.
void AddSampleSky(LevelFileWriter& a_Level);

}  // namespace testdata
