#include "writers/graphics/SkinnedModel.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "writers/platform/ByteWriter.h"
#include "writers/formats/PluginChunks.h"
#include "writers/formats/TextureChunks.h"

namespace testdata {

namespace {

constexpr float kHalfWidth = 0.25f;

struct BarVertex {
    float position[3];
    float normal[3];
    std::array<uint8_t, 4> bones;
    std::array<float, 4> weights;
};

// The bones of ring a_ui32Ring of a column (one ring every half bone): whole on a bone's
// middle, the foot and the top, half and half on a joint.
void ColumnBonesAt(uint32_t a_ui32Ring, uint32_t a_ui32Bones, BarVertex* a_pVertex) {
    uint32_t ui32First = a_ui32Ring / 2, ui32Second = ui32First;
    if (a_ui32Ring % 2 == 0 && a_ui32Ring > 0) ui32First = ui32Second - 1;
    if (ui32Second >= a_ui32Bones) ui32Second = ui32First = a_ui32Bones - 1;
    bool bJoint = ui32First != ui32Second;
    a_pVertex->bones = {uint8_t(ui32First), uint8_t(ui32Second), 0, 0};
    a_pVertex->weights = {bJoint ? 0.5f : 1.0f, bJoint ? 0.5f : 0.0f, 0.0f, 0.0f};
}

std::vector<BarVertex> ColumnVertices(uint32_t a_ui32Bones, float a_fBoneLength, float a_fHalfWidth,
                                      std::vector<SceneTriangle>* a_pTriangles) {
    const uint32_t ui32Rings = 2 * a_ui32Bones + 1;
    std::vector<BarVertex> vertices;
    const float kNormals[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (const auto& n : kNormals) {
        float t[2] = {-n[1], n[0]};
        uint16_t ui16First = uint16_t(vertices.size());
        for (uint32_t ring = 0; ring < ui32Rings; ++ring)
            for (float side : {-1.0f, 1.0f}) {
                BarVertex v{};
                v.position[0] = (n[0] + side * t[0]) * a_fHalfWidth;
                v.position[1] = (n[1] + side * t[1]) * a_fHalfWidth;
                v.position[2] = 0.5f * a_fBoneLength * float(ring);
                v.normal[0] = n[0];
                v.normal[1] = n[1];
                ColumnBonesAt(ring, a_ui32Bones, &v);
                vertices.push_back(v);
            }
        for (uint32_t ring = 0; ring + 1 < ui32Rings; ++ring) {
            uint16_t a = uint16_t(ui16First + 2 * ring), b = uint16_t(a + 1), c = uint16_t(a + 2), d = uint16_t(a + 3);
            a_pTriangles->push_back({{a, b, d}, 0});
            a_pTriangles->push_back({{a, d, c}, 0});
        }
    }
    uint16_t ui16Top = uint16_t(vertices.size());
    const float kCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& corner : kCorners) {
        BarVertex v{};
        v.position[0] = corner[0] * a_fHalfWidth;
        v.position[1] = corner[1] * a_fHalfWidth;
        v.position[2] = 0.5f * a_fBoneLength * float(ui32Rings - 1);
        v.normal[2] = 1;
        ColumnBonesAt(ui32Rings - 1, a_ui32Bones, &v);
        vertices.push_back(v);
    }
    a_pTriangles->push_back({{ui16Top, uint16_t(ui16Top + 1), uint16_t(ui16Top + 2)}, 0});
    a_pTriangles->push_back({{ui16Top, uint16_t(ui16Top + 2), uint16_t(ui16Top + 3)}, 0});
    return vertices;
}

// The skin of a column whose bone b has its inverse bind matrix a pure move by
// a_InverseBindMoves[b].
Bytes ColumnSkin(const std::vector<BarVertex>& a_Vertices, const std::vector<std::array<float, 3>>& a_InverseBindMoves) {
    const uint32_t ui32Bones = uint32_t(a_InverseBindMoves.size());
    ByteWriter w;
    w.U8(uint8_t(ui32Bones)).U8(uint8_t(ui32Bones)).U8(2).U8(0);
    for (uint32_t b = 0; b < ui32Bones; ++b) w.U8(uint8_t(b));
    for (const BarVertex& v : a_Vertices)
        for (uint8_t bone : v.bones) w.U8(bone);
    for (const BarVertex& v : a_Vertices)
        for (float f : v.weights) w.F32(f);
    for (const std::array<float, 3>& move : a_InverseBindMoves) {
        w.F32(1).F32(0).F32(0).U32(3);
        w.F32(0).F32(1).F32(0).U32(0);
        w.F32(0).F32(0).F32(1).U32(0);
        w.F32(move[0]).F32(move[1]).F32(move[2]).U32(0);
    }
    w.I32(0).I32(0).I32(0);
    return Chunk(0x116, w.bytes);
}

SceneGeometry GeometryOf(const std::vector<BarVertex>& a_Vertices, const std::vector<SceneTriangle>& a_Triangles,
                         const uint8_t a_aui8Colour[4]) {
    SceneGeometry geometry;
    geometry.m_ui32Format = 0x72;  // positions, normals, lit, modulated by the material
    geometry.m_ui32Vertices = uint32_t(a_Vertices.size());
    geometry.m_Triangles = a_Triangles;
    for (const BarVertex& v : a_Vertices) {
        geometry.m_Positions.insert(geometry.m_Positions.end(), v.position, v.position + 3);
        geometry.m_Normals.insert(geometry.m_Normals.end(), v.normal, v.normal + 3);
    }
    SceneMaterial material;
    for (int c = 0; c < 4; ++c) material.m_aui8Colour[c] = a_aui8Colour[c];
    geometry.m_Materials = {material};
    return geometry;
}

// The turned root's matrix: a quarter turn about x that stands the bar's own y on the
// world's z (and turns its z to the world's -y).
constexpr float kTurnUp[3] = {0, 0, 1};
constexpr float kTurnAt[3] = {0, -1, 0};

// A bending key of bone b > 0: about x, one unit up the bone's parent along axis a_iUp.
AnimKeyStandard BendKey(uint32_t a_ui32Bone, bool a_bEnd, float a_fDegrees, float a_fDuration, int a_iUp) {
    const float fHalf = a_bEnd ? a_fDegrees * 3.14159265f / 360.0f : 0.0f;
    AnimKeyStandard key{a_bEnd ? a_fDuration : 0.0f, {std::sin(fHalf), 0, 0, std::cos(fHalf)}, {0, 0, 0},
                        a_bEnd ? int32_t(a_ui32Bone * 36) : -1};
    key.m_afTranslation[a_iUp] = 1.0f;
    return key;
}

// The bar's three bones in a chain, the last one popping.
HAnimSpec BarHierarchy() {
    HAnimSpec hierarchy;
    for (uint32_t b = 0; b < kSkinnedBarBones; ++b)
        hierarchy.m_Nodes.push_back({int32_t(b), int32_t(b), b + 1 == kSkinnedBarBones ? 1u : 0u});
    return hierarchy;
}

// A clump of the frames and one skinned atomic of the geometry on frame 0.
Bytes BarClumpOf(const std::vector<SceneFrame>& a_Frames, const std::vector<Bytes>& a_Extensions,
                 const SceneGeometry& a_Geometry) {
    ByteWriter counts;
    counts.U32(1).U32(0).U32(0);
    Bytes geometries = Chunk(0x1A, Cat({Struct(Words({1})), GeometryChunk(a_Geometry)}));
    return Chunk(0x10, Cat({Struct(counts.bytes), FrameListChunk(a_Frames, a_Extensions), geometries,
                            AtomicChunk(0, 0, 5, {}, Extension({RightToRenderChunk(0x116, 1)})), Extension()}));
}

}  // namespace

Bytes SkinnedBarClump(const uint8_t a_aui8Colour[4]) {
    SceneGeometry geometry = ColumnGeometry(kSkinnedBarBones, 1.0f, kHalfWidth, a_aui8Colour, true);
    geometry.m_afSphere = {0, 0, 1.5f, 1.6f};

    // The root carries the hierarchy; one frame per bone, each a unit above its parent.
    std::vector<SceneFrame> frames(1 + kSkinnedBarBones);
    std::vector<Bytes> extensions;
    HAnimSpec hierarchy = BarHierarchy();
    extensions.push_back(Extension({HAnimChunk(hierarchy)}));
    for (uint32_t b = 0; b < kSkinnedBarBones; ++b) {
        frames[1 + b].m_i32Parent = int32_t(b);
        frames[1 + b].m_afPos[2] = b ? 1.0f : 0.0f;
        HAnimSpec node;
        node.m_i32Id = int32_t(b);
        extensions.push_back(Extension({HAnimChunk(node)}));
    }

    return BarClumpOf(frames, extensions, geometry);
}

Bytes SkinnedBarBendAnimation(uint32_t a_ui32Bones, float a_fDegrees, float a_fDuration) {
    std::vector<AnimKeyStandard> keys;
    for (bool bEnd : {false, true}) {
        keys.push_back({bEnd ? a_fDuration : 0.0f, {0, 0, 0, 1}, {0, 0, 0}, bEnd ? 0 : -1});
        for (uint32_t b = 1; b < a_ui32Bones; ++b) keys.push_back(BendKey(b, bEnd, a_fDegrees, a_fDuration, 2));
    }
    return AnimationChunk(keys, a_fDuration);
}

float TurnedBarRise(TurnedBarLayout a_eLayout) { return a_eLayout == TurnedBarLayout::RaisedFirstBone ? 0.5f : 0.0f; }

Bytes TurnedBarClump(const uint8_t a_aui8Colour[4], TurnedBarLayout a_eLayout) {
    const float fRise = TurnedBarRise(a_eLayout);
    std::vector<SceneTriangle> triangles;
    std::vector<BarVertex> vertices = ColumnVertices(kSkinnedBarBones, 1.0f, kHalfWidth, &triangles);
    // Into the root's space: the world's z (raised) becomes its y, the world's y its -z.
    for (BarVertex& v : vertices) {
        const float afPos[3] = {v.position[0], v.position[1], v.position[2] + fRise};
        const float afNormal[3] = {v.normal[0], v.normal[1], v.normal[2]};
        v.position[1] = afPos[2], v.position[2] = -afPos[1];
        v.normal[1] = afNormal[2], v.normal[2] = -afNormal[1];
    }
    // The bones stand along the root's y, the atomic on the root: each inverse bind matrix
    // moves back down the bone's height.
    std::vector<std::array<float, 3>> inverseBind;
    for (uint32_t b = 0; b < kSkinnedBarBones; ++b) inverseBind.push_back({0, -(float(b) + fRise), 0});
    SceneGeometry geometry = GeometryOf(vertices, triangles, a_aui8Colour);
    geometry.m_afSphere = {0, 1.5f + fRise, 0, 1.6f};
    geometry.m_ExtensionChildren = {ColumnSkin(vertices, inverseBind)};

    // Frame 0 is the turned root. Each bone is a frame one unit up its parent's y; the
    // first bone is the root itself, a frame under it, or a raised frame under it.
    const bool bRootIsBone = a_eLayout == TurnedBarLayout::RootIsFirstBone;
    std::vector<SceneFrame> frames(bRootIsBone ? kSkinnedBarBones : 1 + kSkinnedBarBones);
    std::memcpy(frames[0].m_afUp, kTurnUp, sizeof(kTurnUp));
    std::memcpy(frames[0].m_afAt, kTurnAt, sizeof(kTurnAt));
    const uint32_t ui32FirstBone = bRootIsBone ? 0 : 1;
    HAnimSpec hierarchy = BarHierarchy();
    std::vector<Bytes> extensions(frames.size());
    for (uint32_t b = 0; b < kSkinnedBarBones; ++b) {
        SceneFrame& frame = frames[ui32FirstBone + b];
        if (ui32FirstBone + b > 0) frame.m_i32Parent = int32_t(ui32FirstBone + b - 1);
        frame.m_afPos[1] = b ? 1.0f : fRise;
    }
    const bool bHierarchyOnFirstBone = a_eLayout != TurnedBarLayout::RootAboveBones;
    for (uint32_t f = 0; f < frames.size(); ++f) {
        HAnimSpec spec = (bHierarchyOnFirstBone ? f == ui32FirstBone : f == 0) ? hierarchy : HAnimSpec{};
        if (f >= ui32FirstBone) spec.m_i32Id = int32_t(f - ui32FirstBone);
        extensions[f] = spec.m_Nodes.empty() && spec.m_i32Id < 0 ? Extension() : Extension({HAnimChunk(spec)});
    }

    return BarClumpOf(frames, extensions, geometry);
}

Bytes TurnedBarBendAnimation(TurnedBarLayout a_eLayout, float a_fDegrees, float a_fDuration) {
    // The first bone's keys give its place under its parent: the turn itself when it is the
    // root, else where its frame stands.
    const float fS45 = std::sqrt(0.5f);
    const bool bTurned = a_eLayout == TurnedBarLayout::RootIsFirstBone;
    std::vector<AnimKeyStandard> keys;
    for (bool bEnd : {false, true}) {
        keys.push_back({bEnd ? a_fDuration : 0.0f,
                        {bTurned ? fS45 : 0.0f, 0, 0, bTurned ? fS45 : 1.0f},
                        {0, TurnedBarRise(a_eLayout), 0},
                        bEnd ? 0 : -1});
        for (uint32_t b = 1; b < kSkinnedBarBones; ++b) keys.push_back(BendKey(b, bEnd, a_fDegrees, a_fDuration, 1));
    }
    return AnimationChunk(keys, a_fDuration);
}

uint32_t ColumnVertexCount(uint32_t a_ui32Bones) { return 8 * (2 * a_ui32Bones + 1) + 4; }

SceneGeometry ColumnGeometry(uint32_t a_ui32Bones, float a_fBoneLength, float a_fHalfWidth,
                             const uint8_t a_aui8Colour[4], bool a_bSkinned) {
    std::vector<SceneTriangle> triangles;
    std::vector<BarVertex> vertices = ColumnVertices(a_ui32Bones, a_fBoneLength, a_fHalfWidth, &triangles);
    SceneGeometry geometry = GeometryOf(vertices, triangles, a_aui8Colour);
    // Round the foot: however the joints bend, no vertex gets farther than the length.
    geometry.m_afSphere = {0, 0, 0, a_fBoneLength * float(a_ui32Bones) + 2.0f * a_fHalfWidth};
    std::vector<std::array<float, 3>> inverseBind;
    for (uint32_t b = 0; b < a_ui32Bones; ++b) inverseBind.push_back({0, 0, -float(b) * a_fBoneLength});
    if (a_bSkinned) geometry.m_ExtensionChildren = {ColumnSkin(vertices, inverseBind)};
    return geometry;
}

Bytes ColumnAtomic(uint32_t a_ui32Bones, float a_fBoneLength, float a_fHalfWidth, const uint8_t a_aui8Colour[4],
                   bool a_bSkinned) {
    SceneGeometry geometry = ColumnGeometry(a_ui32Bones, a_fBoneLength, a_fHalfWidth, a_aui8Colour, a_bSkinned);
    return AtomicChunk(0, 0, 5, GeometryChunk(geometry),
                       a_bSkinned ? Extension({RightToRenderChunk(0x116, 1)}) : Extension());
}

Bytes ColumnSwayAnimation(uint32_t a_ui32Bones, float a_fBoneLength, uint32_t a_ui32Keys, float a_fDuration,
                          float a_fDegrees) {
    constexpr float kPi = 3.14159265f;
    constexpr int32_t kKeyBytes = 36;  // a key's size in the chunk: links are byte offsets
    if (a_ui32Keys < 2) a_ui32Keys = 2;
    // Key k of bone b is key k * bones + b: every bone's first keys, then every bone's
    // second, and so on, each later key needed when its predecessor's time is passed.
    std::vector<AnimKeyStandard> keys;
    for (uint32_t k = 0; k < a_ui32Keys; ++k)
        for (uint32_t b = 0; b < a_ui32Bones; ++b) {
            const float fPhase = 2.0f * kPi * float(k) / float(a_ui32Keys - 1) - 0.3f * float(b);
            const float fHalfX = 0.5f * a_fDegrees * kPi / 180.0f * std::sin(fPhase);
            const float fHalfZ = 0.5f * a_fDegrees * kPi / 180.0f * std::cos(fPhase);
            // About x, then about z.
            const float sx = std::sin(fHalfX), cx = std::cos(fHalfX), sz = std::sin(fHalfZ), cz = std::cos(fHalfZ);
            AnimKeyStandard key{a_fDuration * float(k) / float(a_ui32Keys - 1),
                                {cz * sx, sz * sx, sz * cx, cz * cx},
                                {0, 0, b ? a_fBoneLength : 0.0f},
                                k ? int32_t(((k - 1) * a_ui32Bones + b) * kKeyBytes) : -1};
            keys.push_back(key);
        }
    return AnimationChunk(keys, a_fDuration);
}

}  // namespace testdata
