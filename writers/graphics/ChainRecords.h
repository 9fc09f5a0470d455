#pragma once
// Records of the chains that bend an animated node's bones: IK chains with their limit
// sets and animated chains with their keys. Counts may be set to lie.
#include <array>
#include <optional>
#include <vector>

#include "writers/platform/ByteWriter.h"

namespace testdata {

struct JointLimitSpec {
    std::array<uint8_t, 3> limited{0, 0, 0};
    std::array<float, 6> angles{0, 0, 0, 0, 0, 0};  // x min, x max, y min, y max, z min, z max
};

struct LimitSetSpec {
    std::vector<JointLimitSpec> limits;  // one per link
    uint8_t firstLink = 0;
    uint8_t lastLink = 0;
    float effectorOffset = 0.1f;
    std::array<float, 3> offset{0, 0, 0};
};

struct IKChainSpec {
    int32_t linked = kNoRef;
    int32_t node = kNoRef;
    uint32_t rootBone = 0;
    std::vector<LimitSetSpec> sets;
    std::vector<uint32_t> bones;
    uint8_t maxIterations = 10;
    std::optional<uint8_t> linkCount;  // the bones' count unless set
    std::optional<uint8_t> setCount;   // the sets' count unless set
};
Record IKChainRecord(IKChainSpec spec);

struct AnimatedChainSpec {
    int32_t linked = kNoRef;
    int32_t node = kNoRef;
    std::vector<uint32_t> bones;
    std::vector<float> yawKeys;
    std::vector<float> pitchKeys;  // written as they are, whatever the key count says
    std::optional<uint8_t> linkCount;
    std::optional<uint8_t> keyCount;  // the yaw keys' count unless set
};
Record AnimatedChainRecord(AnimatedChainSpec spec);

}  // namespace testdata
