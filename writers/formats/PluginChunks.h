#pragma once
// Kit plugin chunks built byte by byte: skin (0x116, geometry and old atomic forms),
// animation hierarchy (0x11E) and material effects (0x120), each a whole child chunk of an
// extension. Headers, extensions and texture chunks are SceneChunks'.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "writers/formats/SceneChunks.h"

namespace testdata {

// Geometry form. Bone b's inverse matrix is the identity moved to (b, 2b, 3b), flag word 3.
struct SkinSpec {
    uint8_t m_ui8Bones = 2;
    uint8_t m_ui8UsedCount = 0;  // the header byte; m_UsedBones is written as it is
    uint8_t m_ui8MaxWeights = 0;
    Bytes m_UsedBones;
    std::vector<std::array<uint8_t, 4>> m_Indices;  // one per vertex
    std::vector<std::array<float, 4>> m_Weights;    // one per vertex
    int32_t m_ai32Split[3] = {0, 0, 0};              // bone limit, meshes, runs
    Bytes m_SplitData;
};
Bytes SkinData(const SkinSpec& a_Spec);
Bytes SkinChunk(const SkinSpec& a_Spec);
// Old form for an atomic's extension: the bone count, indices, weights, and per bone 12
// bytes before its matrix.
Bytes OldSkinChunk(uint32_t a_ui32Bones, const std::vector<std::array<uint8_t, 4>>& a_Indices,
                   const std::vector<std::array<float, 4>>& a_Weights);
// The matrix SkinSpec writes for bone b, as 16 words.
Bytes SkinMatrix(uint32_t a_ui32Bone);

struct HAnimNodeSpec {
    int32_t m_i32Id;
    int32_t m_i32Index;
    uint32_t m_ui32Flags;
};
struct HAnimSpec {
    int32_t m_i32Version = 0x100;
    int32_t m_i32Id = -1;
    std::vector<HAnimNodeSpec> m_Nodes;  // none: a tagged frame of 12 bytes
    int32_t m_i32Count = -1;             // the stored count; -1 the nodes' count
    uint32_t m_ui32Flags = 0;
    int32_t m_i32KeyFrameSize = 36;
};
Bytes HAnimData(const HAnimSpec& a_Spec);
Bytes HAnimChunk(const HAnimSpec& a_Spec);

// Material effects: the type, then two slots of fields, each made by the functions
// below. An empty texture name writes a has-flag of 0.
Bytes MatFxSlotNone(int32_t a_i32Kind = 0);
Bytes MatFxSlotBump(float a_fCoefficient, const std::string& a_Bumped, const std::string& a_Bump);
Bytes MatFxSlotEnv(float a_fCoefficient, int32_t a_i32FrameBufferAlpha, const std::string& a_Texture);
Bytes MatFxSlotDual(int32_t a_i32Src, int32_t a_i32Dst, const std::string& a_Texture);
Bytes MatFxMaterialData(int32_t a_i32Type, const Bytes& a_Slot0, const Bytes& a_Slot1);
Bytes MatFxMaterialChunk(int32_t a_i32Type, const Bytes& a_Slot0, const Bytes& a_Slot1);
Bytes MatFxAtomicChunk(int32_t a_i32Enabled);
// Right-to-render child (0x1F): the plugin identifier and its data.
Bytes RightToRenderChunk(uint32_t a_ui32Plugin, uint32_t a_ui32Data);

}  // namespace testdata
