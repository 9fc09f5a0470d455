#pragma once
// Records of crowds as level files carry them: the clone nodes, the animated clones and
// the clone manager with its team dictionary and team chunks.
#include <array>
#include <cstdint>
#include <vector>

#include "writers/graphics/AnimationRecords.h"
#include "writers/graphics/GraphicsRecords.h"

namespace testdata {

// A node's record, then the kept value and the instance index.
Record CloneRecord(NodeSpec node, uint16_t value, uint16_t instanceIndex);

struct AnimatedCloneSpec {
    NodeSpec node;  // flags bit 0: a stored animation identifier follows
    uint32_t animation = 0xFFFFFFFFu;
    int32_t firstBoneChild = kNoRef;
    uint16_t value = 0;
    uint16_t instanceIndex = 0;
    int32_t controller = kNoRef;
    std::array<uint32_t, 4> mask{0, 0, 0, 0};
    int32_t playerBlender = kNoRef;  // written in animation mode 2 (flags bits 9-10)
    float speed = 1.0f;
};
Record AnimatedCloneRecord(AnimatedCloneSpec spec);

struct CloneManagerSpec {
    uint32_t flags = 6;  // the renderable's flag word
    int32_t cloneCount = -1;  // -1: the clones'
    std::array<uint8_t, 16> crowd{};
    int32_t lightSet = kNoRef;
    std::vector<int32_t> clones;
    Bytes dictionary;  // chunks written as given (none: no team)
    Bytes team;
    std::vector<std::array<float, 4>> spheres;  // written after the chunks
};
Record CloneManagerRecord(CloneManagerSpec spec);

// A crowd player whose root frame carries a chain of a_ui32Bones bones (node ids 0 on).
SceneTeamPlayer BonedTeamPlayer(std::vector<int32_t> elements, uint32_t a_ui32Bones);

}  // namespace testdata
