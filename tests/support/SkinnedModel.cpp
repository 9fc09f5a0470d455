/*
 * Models a square column standing on the origin along z, with a chain of bones up its middle, and
 * the animations that bend it. ColumnVertices makes the mesh and its weights, ColumnGeometry wraps
 * them with a material, and ColumnSkin adds the bone data when a skin is wanted. SkinnedBarClump
 * packs that into a clump with its own frames, while ColumnAtomic gives a lone atomic with the
 * geometry inside. The mesh, the inverse matrices and the animation keys each place bone b at b
 * bone lengths above the foot, so a change to one must be made in the others.
 */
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

// The four slots match the skin chunk's layout; ColumnBonesAt fills at most two of them, and the
// weights add up to one.
struct BarVertex {
    float position[3];
    float normal[3];
    std::array<uint8_t, 4> bones;
    std::array<float, 4> weights;
};

// The bones of ring a_ui32Ring of a column (one ring every half bone): whole on a bone's
// middle, the foot and the top, half and half on a joint.
void ColumnBonesAt(uint32_t a_ui32Ring, uint32_t a_ui32Bones, BarVertex* a_pVertex) {
    // With three bones there are rings 0 to 6. Ring 3 is the middle of bone 1 and gives 1 and 1;
    // ring 4 is the joint of bones 1 and 2. Ring 6, the top, would give 2 and 3, and is brought
    // back to bone 2 because there is no bone 3.
    uint32_t ui32First = a_ui32Ring / 2, ui32Second = ui32First;
    if (a_ui32Ring % 2 == 0 && a_ui32Ring > 0) ui32First = ui32Second - 1;
    if (ui32Second >= a_ui32Bones) ui32Second = ui32First = a_ui32Bones - 1;
    bool bJoint = ui32First != ui32Second;
    // Off a joint both indices name the same bone and the second weight is zero, so the bone is
    // not counted twice.
    a_pVertex->bones = {uint8_t(ui32First), uint8_t(ui32Second), 0, 0};
    a_pVertex->weights = {bJoint ? 0.5f : 1.0f, bJoint ? 0.5f : 0.0f, 0.0f, 0.0f};
}

std::vector<BarVertex> ColumnVertices(uint32_t a_ui32Bones, float a_fBoneLength, float a_fHalfWidth,
                                      std::vector<SceneTriangle>* a_pTriangles) {
    // Two rings per bone and one more to close the top: three bones make seven rings.
    const uint32_t ui32Rings = 2 * a_ui32Bones + 1;
    std::vector<BarVertex> vertices;
    const float kNormals[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    // Each side has its own vertices, even along the shared edges, so its normal stays flat.
    for (const auto& n : kNormals) {
        // The side's direction is its normal turned a quarter: the normal (1, 0) gives (0, 1), and
        // so the corners (1, -1) and (1, 1) times the half width.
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
            // a and b lie on this ring, c and d above them on the next. Both triangles run
            // counterclockwise seen from outside; another order would turn the face inward.
            uint16_t a = uint16_t(ui16First + 2 * ring), b = uint16_t(a + 1), c = uint16_t(a + 2), d = uint16_t(a + 3);
            a_pTriangles->push_back({{a, b, d}, 0});
            a_pTriangles->push_back({{a, d, c}, 0});
        }
    }
    // The top gets four vertices of its own because its normal points up. The foot is left open.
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

// The vertices must be the ones the geometry is written from, in the same order, since the skin
// refers to them by position only. Bone indices and the bone count take one byte each, which
// limits a skinned column to 255 bones.
Bytes ColumnSkin(const std::vector<BarVertex>& a_Vertices, uint32_t a_ui32Bones, float a_fBoneLength) {
    ByteWriter w;
    w.U8(uint8_t(a_ui32Bones)).U8(uint8_t(a_ui32Bones)).U8(2).U8(0);
    for (uint32_t b = 0; b < a_ui32Bones; ++b) w.U8(uint8_t(b));
    // Two separate blocks: the indices of the whole mesh first, then its weights, not one vertex
    // after another.
    for (const BarVertex& v : a_Vertices)
        for (uint8_t bone : v.bones) w.U8(bone);
    for (const BarVertex& v : a_Vertices)
        for (float f : v.weights) w.F32(f);
    // The inverse of each bone's rest pose: no turn, only a shift down by its height. With bones
    // one unit long, bone 2 gets -2, which brings a vertex at height 2 to the bone's origin.
    for (uint32_t b = 0; b < a_ui32Bones; ++b) {
        w.F32(1).F32(0).F32(0).U32(3);
        w.F32(0).F32(1).F32(0).U32(0);
        w.F32(0).F32(0).F32(1).U32(0);
        w.F32(0).F32(0).F32(-float(b) * a_fBoneLength).U32(0);
    }
    w.I32(0).I32(0).I32(0);
    return Chunk(0x116, w.bytes);
}

}  // namespace

Bytes SkinnedBarClump(const uint8_t a_aui8Colour[4]) {
    SceneGeometry geometry = ColumnGeometry(kSkinnedBarBones, 1.0f, kHalfWidth, a_aui8Colour, true);
    // Replaces the sphere around the foot with a tighter one round the middle. It fits a bar three
    // units high: a corner is about 1.54 from the centre.
    geometry.m_afSphere = {0, 0, 1.5f, 1.6f};

    // The root carries the hierarchy; one frame per bone, each a unit above its parent.
    std::vector<SceneFrame> frames(1 + kSkinnedBarBones);
    std::vector<Bytes> extensions;
    HAnimSpec hierarchy;
    // The bones form one chain, so only the last node carries the flag that ends the branch.
    for (uint32_t b = 0; b < kSkinnedBarBones; ++b)
        hierarchy.m_Nodes.push_back({int32_t(b), int32_t(b), b + 1 == kSkinnedBarBones ? 1u : 0u});
    // Extensions go by frame index: the root's comes first, then bone b's at 1 + b, in step with
    // the frames.
    extensions.push_back(Extension({HAnimChunk(hierarchy)}));
    for (uint32_t b = 0; b < kSkinnedBarBones; ++b) {
        // Frame 0 is the root, so bone b is frame 1 + b and its parent is frame b. Bone 0 sits on
        // the root itself; the others are one unit up, as the skin's matrices expect.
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

// Two poses, straight and bent, with a key per bone in each. Turns are relative to the parent, so
// they add up along the chain: three bones at 30 degrees leave the last one at 60, as bone 0 stays
// still.
Bytes SkinnedBarBendAnimation(uint32_t a_ui32Bones, float a_fDegrees, float a_fDuration) {
    std::vector<AnimKeyStandard> keys;
    for (int end = 0; end < 2; ++end)
        for (uint32_t b = 0; b < a_ui32Bones; ++b) {
            // A quaternion takes half the angle, hence 360 and not 180: 90 degrees gives 0.785
            // radians, with sine and cosine both 0.707.
            float fHalf = b && end ? a_fDegrees * 3.14159265f / 360.0f : 0.0f;
            AnimKeyStandard key{end ? a_fDuration : 0.0f,
                                {std::sin(fHalf), 0, 0, std::cos(fHalf)},
                                {0, 0, b ? 1.0f : 0.0f},
                                end ? int32_t(b * 36) : -1};
            keys.push_back(key);
        }
    return AnimationChunk(keys, a_fDuration);
}


// Eight vertices per ring, two on each of four sides, and four for the top: 60 for three bones.
// Must agree with ColumnVertices.
uint32_t ColumnVertexCount(uint32_t a_ui32Bones) { return 8 * (2 * a_ui32Bones + 1) + 4; }

SceneGeometry ColumnGeometry(uint32_t a_ui32Bones, float a_fBoneLength, float a_fHalfWidth,
                             const uint8_t a_aui8Colour[4], bool a_bSkinned) {
    std::vector<SceneTriangle> triangles;
    std::vector<BarVertex> vertices = ColumnVertices(a_ui32Bones, a_fBoneLength, a_fHalfWidth, &triangles);
    SceneGeometry geometry;
    geometry.m_ui32Format = 0x72;  // positions, normals, lit, modulated by the material
    geometry.m_ui32Vertices = uint32_t(vertices.size());
    geometry.m_Triangles = triangles;
    for (const BarVertex& v : vertices) {
        // Kept in the order of the vertex list, which ColumnSkin below also follows.
        geometry.m_Positions.insert(geometry.m_Positions.end(), v.position, v.position + 3);
        geometry.m_Normals.insert(geometry.m_Normals.end(), v.normal, v.normal + 3);
    }
    // Round the foot: however the joints bend, no vertex gets farther than the length.
    geometry.m_afSphere = {0, 0, 0, a_fBoneLength * float(a_ui32Bones) + 2.0f * a_fHalfWidth};
    SceneMaterial material;
    for (int c = 0; c < 4; ++c) material.m_aui8Colour[c] = a_aui8Colour[c];
    geometry.m_Materials = {material};
    if (a_bSkinned) geometry.m_ExtensionChildren = {ColumnSkin(vertices, a_ui32Bones, a_fBoneLength)};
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
    // Times and phases divide by the number of keys less one, so a single key would divide by
    // zero.
    if (a_ui32Keys < 2) a_ui32Keys = 2;
    // Key k of bone b is key k * bones + b: every bone's first keys, then every bone's
    // second, and so on, each later key needed when its predecessor's time is passed.
    std::vector<AnimKeyStandard> keys;
    for (uint32_t k = 0; k < a_ui32Keys; ++k)
        for (uint32_t b = 0; b < a_ui32Bones; ++b) {
            // The phase makes one full turn from first key to last, so both poses are the same and
            // the sway loops without a jump. Each bone lags 0.3 radians behind the one below,
            // which sends a wave up the column.
            const float fPhase = 2.0f * kPi * float(k) / float(a_ui32Keys - 1) - 0.3f * float(b);
            // Sine about x and cosine about z make the lean circle round instead of swinging in
            // one plane; a_fDegrees is the peak for each axis.
            const float fHalfX = 0.5f * a_fDegrees * kPi / 180.0f * std::sin(fPhase);
            const float fHalfZ = 0.5f * a_fDegrees * kPi / 180.0f * std::cos(fPhase);
            // About x, then about z.
            const float sx = std::sin(fHalfX), cx = std::cos(fHalfX), sz = std::sin(fHalfZ), cz = std::cos(fHalfZ);
            // The product of the z turn and the x turn. The last field links to the same bone's
            // previous key: with three bones, key 2 of bone 1 points to key 4, at byte 144.
            AnimKeyStandard key{a_fDuration * float(k) / float(a_ui32Keys - 1),
                                {cz * sx, sz * sx, sz * cx, cz * cx},
                                {0, 0, b ? a_fBoneLength : 0.0f},
                                k ? int32_t(((k - 1) * a_ui32Bones + b) * kKeyBytes) : -1};
            keys.push_back(key);
        }
    return AnimationChunk(keys, a_fDuration);
}

}  // namespace testdata
