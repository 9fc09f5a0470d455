#pragma once
// Records of the spawn classes as level files carry them: pools, their shake and render
// parameters, the spawn manager, the two spawn nodes, and the quake description and
// updater that move the shake instances. Counts may be set to lie.
#include <array>
#include <optional>
#include <vector>

#include "writers/graphics/AnimationRecords.h"
#include "writers/graphics/GraphicsRecords.h"

namespace testdata {

struct SpawnAnimatedInstanceSpec {
    int32_t skeletonCount = 0;  // 0 or less: no skeleton bytes follow
    Bytes skeleton;
    int32_t controller = kNoRef;
    float time = 0.0f;
};
struct SpawnPoolSpec {
    std::vector<int32_t> params;
    std::vector<int32_t> renderParams;
    uint32_t flags = 0;
    int32_t templateController = kNoRef;
    std::vector<SpawnAnimatedInstanceSpec> instances;
    std::optional<int32_t> instanceCount;  // written instead of the real count
    std::optional<int32_t> paramsCount;
};
Record SpawnPoolRecord(SpawnPoolSpec spec);

struct SpawnPoolParamsSpec {
    int32_t owner = kNoRef;
    uint32_t flags = 1;
    std::vector<int32_t> updaters;
    std::optional<int32_t> count;
};
Record SpawnPoolParamsRecord(SpawnPoolParamsSpec spec);
Record SpawnPoolRenderParamRecord(float nearSq, float farSq);

struct SpawnManagerSpec {
    uint32_t rendableFlags = 0;
    std::vector<int32_t> pools;
    std::vector<int32_t> firstList;
    std::vector<int32_t> secondList;
    std::vector<int32_t> spawnPoints;
    std::optional<int32_t> spawnPointCount;
};
Record SpawnManagerRecord(SpawnManagerSpec spec);

struct SpawnRecordSpec {
    int32_t pool = kNoRef;
    int32_t entry = 0;
    std::array<float, 4> worldSphere{0, 0, 0, 1};
    std::array<float, 4> localSphere{0, 0, 0, 1};
    std::array<float, 3> boxMax{0, 0, 0};
    std::array<float, 3> boxMin{0, 0, 0};
};
Record SpawnNodeRecord(NodeSpec node, SpawnRecordSpec spawn);
Record SpawnAnimatedNodeRecord(AnimatedNodeSpec node, SpawnRecordSpec spawn);

struct QuakeChannelSpec {
    int32_t curve = kNoRef;
    uint32_t mask = 0;
    std::array<float, 4> weights{0, 0, 0, 0};  // per group of three outputs
};
// A quake of the given duration and channels; the count may be set to lie.
Record QuakeRecord(float duration, std::vector<QuakeChannelSpec> channels = {},
                   std::optional<int32_t> channelCount = std::nullopt);
Record QuakeUpdaterRecord(int32_t quake);

}  // namespace testdata
