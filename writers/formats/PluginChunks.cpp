/*
 * Builds the payloads of skin, hierarchy, material effect and rights plugins, and wraps them in
 * chunks. The Data functions return the bare payload, and their Chunk partners add the header.
 * Effect materials are put together from slots the caller builds first. Counts come from the spec
 * and are not checked against the lists, so the two can disagree.
 */
#include "writers/formats/PluginChunks.h"

namespace testdata {

// Gives each bone a matrix that can be told apart: identity axes and a last row of b, 2b, 3b, so
// bone 2 gets 2, 4, 6. Each row ends in an integer word, 64 bytes in all.
Bytes SkinMatrix(uint32_t a_ui32Bone) {
    float f = static_cast<float>(a_ui32Bone);
    ByteWriter w;
    w.F32(1).F32(0).F32(0).U32(3);
    w.F32(0).F32(1).F32(0).U32(0);
    w.F32(0).F32(0).F32(1).U32(0);
    w.F32(f).F32(2 * f).F32(3 * f).U32(0);
    return w.bytes;
}

namespace {

void IndicesAndWeights(ByteWriter& a_Out, const std::vector<std::array<uint8_t, 4>>& a_Indices,
                       const std::vector<std::array<float, 4>>& a_Weights) {
    // All indices precede all weights: two vertices give 8 bytes, then 32.
    for (const auto& indices : a_Indices)
        for (uint8_t i : indices) a_Out.U8(i);
    for (const auto& weights : a_Weights)
        for (float f : weights) a_Out.F32(f);
}

}  // namespace

Bytes SkinData(const SkinSpec& a_Spec) {
    ByteWriter w;
    w.U8(a_Spec.m_ui8Bones).U8(a_Spec.m_ui8UsedCount).U8(a_Spec.m_ui8MaxWeights).U8(0).Raw(a_Spec.m_UsedBones);
    IndicesAndWeights(w, a_Spec.m_Indices, a_Spec.m_Weights);
    // The matrices follow m_ui8Bones, not the length of the used-bone list.
    for (uint32_t b = 0; b < a_Spec.m_ui8Bones; ++b) w.Raw(SkinMatrix(b));
    w.I32(a_Spec.m_ai32Split[0]).I32(a_Spec.m_ai32Split[1]).I32(a_Spec.m_ai32Split[2]).Raw(a_Spec.m_SplitData);
    return w.bytes;
}

Bytes SkinChunk(const SkinSpec& a_Spec) { return Chunk(0x116, SkinData(a_Spec)); }

Bytes OldSkinChunk(uint32_t a_ui32Bones, const std::vector<std::array<uint8_t, 4>>& a_Indices,
                   const std::vector<std::array<float, 4>>& a_Weights) {
    ByteWriter w;
    w.U32(a_ui32Bones).U32(0);
    IndicesAndWeights(w, a_Indices, a_Weights);
    // Here 12 zero bytes precede each matrix, making 76 bytes per bone, and there is no used-bone
    // list or split data.
    for (uint32_t b = 0; b < a_ui32Bones; ++b) w.Zeros(12).Raw(SkinMatrix(b));
    return Chunk(0x116, w.bytes);
}

Bytes HAnimData(const HAnimSpec& a_Spec) {
    ByteWriter w;
    int32_t i32Count = a_Spec.m_i32Count >= 0 ? a_Spec.m_i32Count : static_cast<int32_t>(a_Spec.m_Nodes.size());
    w.I32(a_Spec.m_i32Version).I32(a_Spec.m_i32Id).I32(i32Count);
    // Without nodes the data ends after three words, but a forced count, even 0, still writes the
    // flags and key frame size.
    if (a_Spec.m_Nodes.empty() && a_Spec.m_i32Count < 0) return w.bytes;
    w.U32(a_Spec.m_ui32Flags).I32(a_Spec.m_i32KeyFrameSize);
    for (const HAnimNodeSpec& node : a_Spec.m_Nodes) w.I32(node.m_i32Id).I32(node.m_i32Index).U32(node.m_ui32Flags);
    return w.bytes;
}

Bytes HAnimChunk(const HAnimSpec& a_Spec) { return Chunk(0x11E, HAnimData(a_Spec)); }

namespace {

Bytes MatFxTexture(const std::string& a_Name) {
    // A leading word of 1 or 0 tells whether a texture chunk follows.
    return a_Name.empty() ? Words({0}) : Cat({Words({1}), TextureChunk(a_Name)});
}

}  // namespace

Bytes MatFxSlotNone(int32_t a_i32Kind) { return Words({static_cast<uint32_t>(a_i32Kind)}); }

Bytes MatFxSlotBump(float a_fCoefficient, const std::string& a_Bumped, const std::string& a_Bump) {
    return Cat({Words({1}), Reals({a_fCoefficient}), MatFxTexture(a_Bumped), MatFxTexture(a_Bump)});
}

Bytes MatFxSlotEnv(float a_fCoefficient, int32_t a_i32FrameBufferAlpha, const std::string& a_Texture) {
    return Cat({Words({2}), Reals({a_fCoefficient}), Words({static_cast<uint32_t>(a_i32FrameBufferAlpha)}),
                MatFxTexture(a_Texture)});
}

Bytes MatFxSlotDual(int32_t a_i32Src, int32_t a_i32Dst, const std::string& a_Texture) {
    return Cat({Words({4, static_cast<uint32_t>(a_i32Src), static_cast<uint32_t>(a_i32Dst)}), MatFxTexture(a_Texture)});
}

// The type is not compared with the slots, so the caller must pass slots that suit it.
Bytes MatFxMaterialData(int32_t a_i32Type, const Bytes& a_Slot0, const Bytes& a_Slot1) {
    return Cat({Words({static_cast<uint32_t>(a_i32Type)}), a_Slot0, a_Slot1});
}

Bytes MatFxMaterialChunk(int32_t a_i32Type, const Bytes& a_Slot0, const Bytes& a_Slot1) {
    return Chunk(0x120, MatFxMaterialData(a_i32Type, a_Slot0, a_Slot1));
}

// Shares the id 0x120 with the material chunk, though its payload is a single word.
Bytes MatFxAtomicChunk(int32_t a_i32Enabled) { return Chunk(0x120, Words({static_cast<uint32_t>(a_i32Enabled)})); }

Bytes RightToRenderChunk(uint32_t a_ui32Plugin, uint32_t a_ui32Data) {
    return Chunk(0x1F, Words({a_ui32Plugin, a_ui32Data}));
}

}  // namespace testdata
