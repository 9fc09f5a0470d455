/*
 * Builds animation test data at two levels: records written through a ByteWriter (animation banks,
 * dictionaries, controllers, animated nodes) and complete byte chunks for key frames and bone
 * chains. The chunk builders return finished Bytes, which the bank and node records embed
 * unchanged. ChainSkeletonFrames is the common base of both skeleton chunks; one uses its frames
 * as they are, the other removes the top frame and renumbers the rest.
 */
#include "writers/graphics/AnimationRecords.h"

#include <cmath>

#include "writers/formats/PluginChunks.h"
#include "writers/formats/SceneChunks.h"

namespace testdata {

// The closure copies the vector behind the reference, so the caller's list may be gone when the
// record runs. A count override changes the first word only.
Record SectorAnimationRecord(const std::vector<BankAnimationSpec>& animations, std::optional<uint32_t> count) {
    return [=](ByteWriter& out) {
        out.U32(count.value_or(static_cast<uint32_t>(animations.size())));
        for (const BankAnimationSpec& a : animations) {
            out.Raw(a.chunk);
            out.F32(a.radius).F32(a.centre[0]).F32(a.centre[1]).F32(a.centre[2]);
            for (float f : a.rest) out.F32(f);
        }
    };
}

Bytes TwoKeyAnimationChunk(uint32_t a_ui32Bones, float a_fDuration, float a_fFromDegrees, float a_fToDegrees,
                           float a_fMove) {
    // Quaternions take half the angle, hence pi / 360 instead of pi / 180. A turn of 90 degrees
    // becomes 0.785 radians, and sine and cosine are both about 0.707, a rotation about z.
    constexpr float kHalfRadians = 3.14159265358979f / 360.0f;
    const float fFrom = a_fFromDegrees * kHalfRadians, fTo = a_fToDegrees * kHalfRadians;
    std::vector<AnimKeyStandard> keys;
    // The first keys of all bones come before any second key. Each has -1 as its link because no
    // earlier key exists for the bone.
    for (uint32_t i = 0; i < a_ui32Bones; ++i)
        keys.push_back({0.0f, {0, 0, std::sin(fFrom), std::cos(fFrom)}, {0, 0, 0}, -1});
    // The link to the bone's first key is a byte offset: a key has nine four-byte values, 36
    // bytes, so bone 2 points to 72. This holds only while the first keys lie at the front in bone
    // order.
    for (uint32_t i = 0; i < a_ui32Bones; ++i)
        keys.push_back(
            {a_fDuration, {0, 0, std::sin(fTo), std::cos(fTo)}, {a_fMove, 0, 0}, static_cast<int32_t>(36 * i)});
    return AnimationChunk(keys, a_fDuration);
}

Record AnimationManagerRecord(const std::vector<int32_t>& banks, std::optional<uint32_t> count) {
    return [=](ByteWriter& out) {
        out.U32(count.value_or(static_cast<uint32_t>(banks.size())));
        for (int32_t ref : banks) out.Ref(ref);
    };
}

Record AnimationDictionaryRecord(AnimationDictionarySpec spec) {
    return [=](ByteWriter& out) {
        out.U32(spec.rows).U32(spec.columns);
        // Without rows the record ends after the two sizes; handles, value and byte are all left
        // out.
        if (spec.rows == 0) return;
        for (uint32_t h : spec.handles) out.U32(h);
        out.U32(spec.value).U8(spec.byte);
    };
}

namespace {
void WriteController(ByteWriter& out, const ControllerSpec& spec) {
    out.U32(spec.flags).Ref(spec.node).Ref(spec.parent);
    for (uint32_t w : spec.mask) out.U32(w);
    out.U8(spec.firstBone).U8(spec.boneCount);
}
}  // namespace

Record KeyFrameControllerRecord(ControllerSpec spec) {
    return [=](ByteWriter& out) { WriteController(out, spec); };
}

Record BlenderControllerRecord(ControllerSpec spec, int32_t sourceA, int32_t sourceB, float weight) {
    return [=](ByteWriter& out) {
        WriteController(out, spec);
        out.Ref(sourceA).Ref(sourceB).F32(weight);
    };
}

Record CrossFadeRecord(int32_t blender) {
    return [=](ByteWriter& out) { out.Ref(blender); };
}

namespace {
// The chain's hierarchy: bone k under bone k - 1, the last one popping.
HAnimSpec ChainHierarchy(uint32_t a_ui32Bones) {
    HAnimSpec hierarchy;
    // Three bones get the flags 0, 0, 1: only the end of the chain pops.
    for (uint32_t b = 0; b < a_ui32Bones; ++b)
        hierarchy.m_Nodes.push_back({int32_t(b), int32_t(b), b + 1 == a_ui32Bones ? 1u : 0u});
    return hierarchy;
}
}  // namespace

void ChainSkeletonFrames(uint32_t a_ui32Bones, int32_t a_i32StoredCount, std::vector<SceneFrame>* a_pFrames,
                         std::vector<Bytes>* a_pExtensions) {
    std::vector<SceneFrame>& frames = *a_pFrames;
    std::vector<Bytes>& extensions = *a_pExtensions;
    // One frame more than there are bones: frame 0 stands above them and carries the hierarchy.
    // Extensions are pushed in the same order, one for each frame.
    frames.assign(1 + a_ui32Bones, SceneFrame{});
    extensions.clear();
    HAnimSpec hierarchy = ChainHierarchy(a_ui32Bones);
    hierarchy.m_i32Count = a_i32StoredCount;
    extensions.push_back(Extension({HAnimChunk(hierarchy)}));
    for (uint32_t b = 0; b < a_ui32Bones; ++b) {
        // Bone b lives in frame b + 1, so its parent index is b. Bone 0 hangs from frame 0, and
        // bone 2 is frame 3 under frame 2.
        frames[1 + b].m_i32Parent = int32_t(b);
        HAnimSpec node;
        node.m_i32Id = int32_t(b);
        extensions.push_back(Extension({HAnimChunk(node)}));
    }
}

Bytes ChainSkeletonChunk(uint32_t a_ui32Bones, int32_t a_i32StoredCount) {
    std::vector<SceneFrame> frames;
    std::vector<Bytes> extensions;
    ChainSkeletonFrames(a_ui32Bones, a_i32StoredCount, &frames, &extensions);
    return FrameListChunk(frames, extensions);
}

Bytes RootBoneChainSkeletonChunk(uint32_t a_ui32Bones, const SceneFrame& a_Root) {
    std::vector<SceneFrame> frames;
    std::vector<Bytes> extensions;
    ChainSkeletonFrames(a_ui32Bones, -1, &frames, &extensions);
    // The hierarchy moves from the frame above the bones onto the first bone.
    frames.erase(frames.begin());
    // Both lists lose their first element so that frame and extension indexes still match. At
    // least one bone is required, since index 0 is used next.
    extensions.erase(extensions.begin());
    frames[0] = a_Root;
    // Overrides whatever parent the caller's frame had, as this frame is now the top.
    frames[0].m_i32Parent = -1;
    // Removing a frame moved every index down by one, so the parents are set again: bone b is now
    // frame b under b - 1.
    for (size_t f = 1; f < frames.size(); ++f) frames[f].m_i32Parent = int32_t(f - 1);
    HAnimSpec hierarchy = ChainHierarchy(a_ui32Bones);
    // The first bone's node data and the hierarchy now share one chunk, which therefore carries
    // bone id 0.
    hierarchy.m_i32Id = 0;
    extensions[0] = Extension({HAnimChunk(hierarchy)});
    return FrameListChunk(frames, extensions);
}

Record AnimatedNodeRecord(AnimatedNodeSpec spec) {
    return [=](ByteWriter& out) {
        NodeRecord(spec.node)(out);
        out.Ref(spec.firstBoneChild);
        if (spec.node.flags & 1) out.U32(spec.animation);
        out.I32(spec.skeletonCount);
        // A zero or negative count is still written, but no skeleton follows it. A positive count
        // writes the chunk once, whatever its value.
        if (spec.skeletonCount > 0) out.Raw(spec.skeleton);
        for (uint32_t w : spec.mask) out.U32(w);
        out.Ref(spec.controller);
        // Bits 9 and 10 form a two-bit value that must be exactly 2: flags 0x400 write the blender
        // reference, 0x600 gives 3 and does not.
        if (((spec.node.flags >> 9) & 3) == 2) out.Ref(spec.playerBlender);
        out.F32(spec.speed);
    };
}

}  // namespace testdata
