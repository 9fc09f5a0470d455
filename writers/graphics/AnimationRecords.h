#pragma once
// Records of the animation classes as level files carry them: animation banks (kit
// animation chunks, each with its bounds), the animation manager's bank table, animation
// dictionaries, key-frame and blender controllers and the cross-fade's blender. Counts
// may be set to lie.
#include <array>
#include <optional>
#include <vector>

#include "writers/graphics/GraphicsRecords.h"
#include "writers/formats/TextureChunks.h"

namespace testdata {

// One animation of a bank: its chunk and the bounds written after it.
struct BankAnimationSpec {
    Bytes chunk;
    float radius = 1.0f;
    std::array<float, 3> centre{0, 0, 0};
    std::array<float, 4> rest{0, 0, 0, 0};  // the 16 bytes the scene does not read
};
Record SectorAnimationRecord(const std::vector<BankAnimationSpec>& animations,
                             std::optional<uint32_t> count = std::nullopt);
// Standard key frames for a_ui32Bones bones: two keys each, at times 0 and a_fDuration,
// rotating about z from a_fFromDegrees to a_fToDegrees and moving along x from 0 to
// a_fMove.
Bytes TwoKeyAnimationChunk(uint32_t a_ui32Bones, float a_fDuration, float a_fFromDegrees, float a_fToDegrees,
                           float a_fMove);

Record AnimationManagerRecord(const std::vector<int32_t>& banks, std::optional<uint32_t> count = std::nullopt);

struct AnimationDictionarySpec {
    uint32_t rows = 1;
    uint32_t columns = 1;
    std::vector<uint32_t> handles;  // written as they are, whatever rows x columns says
    uint32_t value = 0;
    uint8_t byte = 0;
};
Record AnimationDictionaryRecord(AnimationDictionarySpec spec);

struct ControllerSpec {
    uint32_t flags = 0x20;  // enabled
    int32_t node = kNoRef;
    int32_t parent = kNoRef;
    std::array<uint32_t, 4> mask{0, 0, 0, 0};
    uint8_t firstBone = 0;
    uint8_t boneCount = 0;
};
Record KeyFrameControllerRecord(ControllerSpec spec);
Record BlenderControllerRecord(ControllerSpec spec, int32_t sourceA, int32_t sourceB, float weight);
Record CrossFadeRecord(int32_t blender);

// A skeleton of a_ui32Bones bones in a chain (bone k under bone k - 1, the last one
// popping): a frame list whose first frame carries the hierarchy. a_i32StoredCount is
// the node count written (-1: the bones').
Bytes ChainSkeletonChunk(uint32_t a_ui32Bones, int32_t a_i32StoredCount = -1);
// The chain with its first frame as bone 0 (carrying the hierarchy and bone 0's
// identifier), standing where a_Root's matrix puts it, as exporters write a root bone.
Bytes RootBoneChainSkeletonChunk(uint32_t a_ui32Bones, const SceneFrame& a_Root);
// The same skeleton's frames and their extensions, for a clump of one's own.
void ChainSkeletonFrames(uint32_t a_ui32Bones, int32_t a_i32StoredCount, std::vector<SceneFrame>* a_pFrames,
                         std::vector<Bytes>* a_pExtensions);

struct AnimatedNodeSpec {
    NodeSpec node;  // flags bit 0: a stored animation identifier follows
    int32_t firstBoneChild = kNoRef;
    uint32_t animation = 0xFFFFFFFFu;
    int32_t skeletonCount = 1;  // 0 or less: no skeleton bytes follow
    Bytes skeleton;             // the frame list written after a positive count
    std::array<uint32_t, 4> mask{0, 0, 0, 0};
    int32_t controller = kNoRef;
    int32_t playerBlender = kNoRef;  // written in animation mode 2 (flags bits 9-10)
    float speed = 1.0f;
};
Record AnimatedNodeRecord(AnimatedNodeSpec spec);

}  // namespace testdata
