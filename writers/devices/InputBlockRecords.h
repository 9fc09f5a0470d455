#pragma once
// Records of the input-block graph as level files carry them: anchors, logical blocks,
// the input service, the action, position and sequential blocks. Counts may be set to
// lie.
#include <cstdint>
#include <optional>
#include <vector>

#include "writers/platform/ByteWriter.h"

namespace testdata {

struct InputNodeSpec {
    uint16_t id = 0;
    int32_t parent = kNoRef;
};
struct InputBlockSpec {
    InputNodeSpec node;
    uint8_t player = 0;
    int32_t start = kNoRef;
    int32_t stop = kNoRef;
};

// A link count other than the real one is written when linkCount is given.
Record InputAnchorRecord(int32_t owner, uint8_t value, std::vector<int32_t> links,
                         std::optional<uint32_t> linkCount = std::nullopt);

Record LogicalBlockRecord(InputNodeSpec node, int32_t inputA, int32_t inputB, int32_t output);

Record SrvInputRecord(uint32_t reserved, uint32_t links, std::vector<int32_t> roots, float promptScale = 1.0f,
                      std::optional<uint32_t> rootCount = std::nullopt);

// What the action and sequential records share after the block record.
struct InputTimedSpec {
    InputBlockSpec block;
    int32_t promptCode = -1;
    int32_t stepIndex = -1;
    uint8_t flags = 0;
    std::vector<int32_t> forbidden;
    std::optional<uint32_t> forbiddenCount;
};

struct InputActionSpec : InputTimedSpec {
    float startDelay = 0.0f, window = 1.0f, holdTime = 0.0f, successHold = 0.0f;
    int32_t success = kNoRef;
    int32_t failure = kNoRef;
};
Record SingleActionRecord(InputActionSpec spec, int32_t action, uint8_t minState, uint8_t maxState);
Record DoubleActionRecord(InputActionSpec spec, int32_t first, int32_t second, uint8_t minState, uint8_t maxState);
Record StickCircleRecord(InputActionSpec spec, int32_t stick, int32_t direction, uint8_t turns);

Record Ps2PositionRecord(InputBlockSpec block, float speed);
Record Win32PositionRecord(InputBlockSpec block, float speed, uint8_t usePointer);
Record RevPositionRecord(InputBlockSpec block);

struct SequentialBlockSpec : InputTimedSpec {
    int32_t stepCount = 0;  // written between the step index and the flags
    std::vector<int32_t> children;
    std::optional<uint32_t> childCount;
    float rateFactor = 1.0f, startDelay = 0.0f, successHold = 0.0f;
    int32_t started = kNoRef, stopped = kNoRef, childSuccess = kNoRef, childFailure = kNoRef;
    int32_t success = kNoRef, failure = kNoRef;
};
Record SequentialBlockRecord(SequentialBlockSpec spec);

}  // namespace testdata
