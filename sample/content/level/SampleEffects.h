#pragma once
// The sample level's effects: the effect service with its pools (two button prompts, one
// aim cursor) and the torch's spark component; the prompts' and the cursor's data; a lever
// and a torch on posts in the arena's west half, the torch's flame and its sparks, the
// bonuses' sparkles and a golden cloud beside the fountain (particle nodes), and a window
// frame with two fog boxes drifting under it. The stand-ins' places
// are those the sample's effects demonstration uses (CKFxDemo).
#include <cstdint>

#include <vector>

#include "writers/core/KwnWriters.h"
#include "writers/effects/FxServiceRecords.h"

namespace testdata {

constexpr float kSampleLever[3] = {-4.0f, 0.0f, 7.0f};
constexpr float kSampleTorchFlame[3] = {-8.0f, 2.6f, 9.0f};
// The window's middle, and the fog boxes' half sizes and centres below it.
constexpr float kSampleWindow[3] = {7.0f, 3.6f, 20.0f};
constexpr float kSampleFogHalf[3] = {1.1f, 0.7f, 0.6f};
constexpr float kSampleFogBoxes[2][3] = {{5.8f, 1.1f, 20.0f}, {8.2f, 1.1f, 20.0f}};
constexpr uint32_t kSampleFogParticles = 28;
// The particle nodes, in the order the level makes them: the flame, the torch's sparks,
// the bonuses' trail and vanishing sparkles (the bonus pool names these two), and the
// golden cloud beside the fountain.
constexpr uint32_t kSampleFlameNode = 0, kSampleSparksNode = 1, kSampleBonusTrailNode = 2, kSampleBonusVanishNode = 3,
                   kSampleCloudNode = 4;
constexpr float kSampleCloud[3] = {12.5f, 2.0f, -3.5f};
constexpr uint32_t kSamplePromptNodes = 2;
// The prompt's data, which the lever and the path walker (when a hero comes near) show.
constexpr uint32_t kSamplePromptData = 0;
// The aim ring's data and its nodes: the effect demonstration shows one, and a ball lined up
// on a target marks it with another.
constexpr uint32_t kSampleCursorData = 0;
constexpr uint32_t kSampleCursorNodes = 2;

// Adds them to a level that BuildSampleLevel filled and that has no particle node yet;
// the service joins the service list.
void AddSampleEffects(LevelFileWriter& a_Level);

// Adds pools (a node class's nodes by variant) and global nodes to the level's effect
// service record: pools of a class already listed join its entry, a variant already
// listed gains the nodes. Makes the record, and lists the service, when the level has none.
void AddSampleFxPools(LevelFileWriter& a_Level, const std::vector<FxClassSpec>& a_Classes,
                      const std::vector<int32_t>& a_Globals = {});
// Adds particle components to those the level's effect service drives each frame (their
// queued bursts play only then).
void AddSampleFxParticleCpnts(LevelFileWriter& a_Level, const std::vector<int32_t>& a_Cpnts);
// The level's effect service record as built so far (empty when none).
FxServiceSpec SampleFxService(LevelFileWriter& a_Level);

}  // namespace testdata
