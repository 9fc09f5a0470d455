#include "support/SkinnedModel.h"

#include <array>
#include <cmath>
#include <vector>

#include "support/ByteWriter.h"
#include "support/PluginChunks.h"
#include "support/TextureChunks.h"

namespace testdata {

namespace {

constexpr float kHalfWidth = 0.25f;
constexpr int kRings = 7;  // every half unit from 0 to 3

struct BarVertex {
    float position[3];
    float normal[3];
    std::array<uint8_t, 4> bones;
    std::array<float, 4> weights;
};

// The bones of a height: whole on a bone's middle and end, half and half on a joint.
void BonesAt(int a_iRing, BarVertex* a_pVertex) {
    static const uint8_t kFirst[kRings] = {0, 0, 0, 1, 1, 2, 2};
    static const uint8_t kSecond[kRings] = {0, 0, 1, 1, 2, 2, 2};
    bool bJoint = kFirst[a_iRing] != kSecond[a_iRing];
    a_pVertex->bones = {kFirst[a_iRing], kSecond[a_iRing], 0, 0};
    a_pVertex->weights = {bJoint ? 0.5f : 1.0f, bJoint ? 0.5f : 0.0f, 0.0f, 0.0f};
}

std::vector<BarVertex> BarVertices(std::vector<SceneTriangle>* a_pTriangles) {
    std::vector<BarVertex> vertices;
    // Four sides, each a strip of quads up the rings; outward normal n, across t = z x n.
    const float kNormals[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (const auto& n : kNormals) {
        float t[2] = {-n[1], n[0]};
        uint16_t ui16First = uint16_t(vertices.size());
        for (int ring = 0; ring < kRings; ++ring)
            for (float side : {-1.0f, 1.0f}) {
                BarVertex v{};
                v.position[0] = (n[0] + side * t[0]) * kHalfWidth;
                v.position[1] = (n[1] + side * t[1]) * kHalfWidth;
                v.position[2] = 0.5f * float(ring);
                v.normal[0] = n[0];
                v.normal[1] = n[1];
                BonesAt(ring, &v);
                vertices.push_back(v);
            }
        for (int ring = 0; ring + 1 < kRings; ++ring) {
            uint16_t a = uint16_t(ui16First + 2 * ring), b = uint16_t(a + 1), c = uint16_t(a + 2), d = uint16_t(a + 3);
            a_pTriangles->push_back({{a, b, d}, 0});
            a_pTriangles->push_back({{a, d, c}, 0});
        }
    }
    // The top cap on the last bone.
    uint16_t ui16Top = uint16_t(vertices.size());
    const float kCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& corner : kCorners) {
        BarVertex v{};
        v.position[0] = corner[0] * kHalfWidth;
        v.position[1] = corner[1] * kHalfWidth;
        v.position[2] = 0.5f * float(kRings - 1);
        v.normal[2] = 1;
        BonesAt(kRings - 1, &v);
        vertices.push_back(v);
    }
    a_pTriangles->push_back({{ui16Top, uint16_t(ui16Top + 1), uint16_t(ui16Top + 2)}, 0});
    a_pTriangles->push_back({{ui16Top, uint16_t(ui16Top + 2), uint16_t(ui16Top + 3)}, 0});
    return vertices;
}

// Bone b stands at (0, 0, b) in the bind pose: its inverse moves down by b.
Bytes InverseBind(uint32_t a_ui32Bone) {
    ByteWriter w;
    w.F32(1).F32(0).F32(0).U32(3);
    w.F32(0).F32(1).F32(0).U32(0);
    w.F32(0).F32(0).F32(1).U32(0);
    w.F32(0).F32(0).F32(-float(a_ui32Bone)).U32(0);
    return w.bytes;
}

Bytes BarSkin(const std::vector<BarVertex>& a_Vertices) {
    ByteWriter w;
    w.U8(uint8_t(kSkinnedBarBones)).U8(uint8_t(kSkinnedBarBones)).U8(2).U8(0);
    for (uint8_t b = 0; b < kSkinnedBarBones; ++b) w.U8(b);
    for (const BarVertex& v : a_Vertices)
        for (uint8_t bone : v.bones) w.U8(bone);
    for (const BarVertex& v : a_Vertices)
        for (float f : v.weights) w.F32(f);
    for (uint32_t b = 0; b < kSkinnedBarBones; ++b) w.Raw(InverseBind(b));
    w.I32(0).I32(0).I32(0);
    return Chunk(0x116, w.bytes);
}

}  // namespace

Bytes SkinnedBarClump(const uint8_t a_aui8Colour[4]) {
    std::vector<SceneTriangle> triangles;
    std::vector<BarVertex> vertices = BarVertices(&triangles);
    SceneGeometry geometry;
    geometry.m_ui32Format = 0x72;  // positions, normals, lit, modulated by the material
    geometry.m_ui32Vertices = uint32_t(vertices.size());
    geometry.m_Triangles = triangles;
    for (const BarVertex& v : vertices) {
        geometry.m_Positions.insert(geometry.m_Positions.end(), v.position, v.position + 3);
        geometry.m_Normals.insert(geometry.m_Normals.end(), v.normal, v.normal + 3);
    }
    geometry.m_afSphere = {0, 0, 1.5f, 1.6f};
    SceneMaterial material;
    for (int c = 0; c < 4; ++c) material.m_aui8Colour[c] = a_aui8Colour[c];
    geometry.m_Materials = {material};
    geometry.m_ExtensionChildren = {BarSkin(vertices)};

    // The root carries the hierarchy; one frame per bone, each a unit above its parent.
    std::vector<SceneFrame> frames(1 + kSkinnedBarBones);
    std::vector<Bytes> extensions;
    HAnimSpec hierarchy;
    for (uint32_t b = 0; b < kSkinnedBarBones; ++b)
        hierarchy.m_Nodes.push_back({int32_t(b), int32_t(b), b + 1 == kSkinnedBarBones ? 1u : 0u});
    extensions.push_back(Extension({HAnimChunk(hierarchy)}));
    for (uint32_t b = 0; b < kSkinnedBarBones; ++b) {
        frames[1 + b].m_i32Parent = int32_t(b);
        frames[1 + b].m_afPos[2] = b ? 1.0f : 0.0f;
        HAnimSpec node;
        node.m_i32Id = int32_t(b);
        extensions.push_back(Extension({HAnimChunk(node)}));
    }

    ByteWriter counts;
    counts.U32(1).U32(0).U32(0);
    Bytes geometries = Chunk(0x1A, Cat({Struct(Words({1})), GeometryChunk(geometry)}));
    return Chunk(0x10, Cat({Struct(counts.bytes), FrameListChunk(frames, extensions), geometries,
                            AtomicChunk(0, 0, 5, {}, Extension({RightToRenderChunk(0x116, 1)})), Extension()}));
}

Bytes SkinnedBarBendAnimation(uint32_t a_ui32Bones, float a_fDegrees, float a_fDuration) {
    std::vector<AnimKeyStandard> keys;
    for (int end = 0; end < 2; ++end)
        for (uint32_t b = 0; b < a_ui32Bones; ++b) {
            float fHalf = b && end ? a_fDegrees * 3.14159265f / 360.0f : 0.0f;
            AnimKeyStandard key{end ? a_fDuration : 0.0f,
                                {std::sin(fHalf), 0, 0, std::cos(fHalf)},
                                {0, 0, b ? 1.0f : 0.0f},
                                end ? int32_t(b * 36) : -1};
            keys.push_back(key);
        }
    return AnimationChunk(keys, a_fDuration);
}

}  // namespace testdata
