/*
 * Generates jointed figures made of boxes, as chunks of bytes: skeletons, skinned meshes and
 * key-frame animations. A Figure lists bones, colours and a bounding sphere; Skeleton turns the
 * bones into frames, while Atomic takes the mesh from Geometry and adds the skin that binds each
 * vertex to a bone. Animations come from SampledAnimation, which asks a pose function for every
 * bone at evenly spaced times. The bone order is the link between the three: frame, skin and key
 * have to mean the same bone by the same number.
 */
#include "sample/content/graphics/SampleCharacter.h"

#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "writers/formats/PluginChunks.h"
#include "writers/formats/SceneChunks.h"
#include "writers/formats/TextureChunks.h"

namespace testdata {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegrees = kPi / 180.0f;

using Vec3 = std::array<float, 3>;

// One bone of a figure: its parent (-1 for the root), where it stands in its parent's
// space in the rest pose, its hierarchy flags (push 2, pop 1), and its box, in the bone's
// own space, painted with one of the figure's materials.
struct FigureBone {
    // Has to be the index of an earlier bone, because RestPositions adds up the positions in one
    // pass.
    int32_t parent;
    Vec3 offset;
    uint32_t flags;
    Vec3 boxCentre;
    Vec3 boxHalf;
    uint32_t material;
};

// The colours become materials in the same order, so a bone's material is an index into them. The
// sphere is not worked out from the boxes: whoever changes the bones has to keep it large enough.
struct Figure {
    std::vector<FigureBone> bones;
    std::vector<std::array<uint8_t, 4>> colours;
    std::array<float, 4> sphere;  // centre and radius of the whole figure at rest
};

// Where each bone stands in the figure's space at rest (the rest pose has no rotation).
std::vector<Vec3> RestPositions(const Figure& a_Figure) {
    std::vector<Vec3> out;
    for (const FigureBone& bone : a_Figure.bones) {
        // The parent's sum is already complete, so one addition is enough: the head's y is 1.0 +
        // 0.14 + 0.56 = 1.7 through pelvis and spine.
        Vec3 p = bone.offset;
        if (bone.parent >= 0)
            for (int k = 0; k < 3; ++k) p[k] += out[size_t(bone.parent)][k];
        out.push_back(p);
    }
    return out;
}

Bytes Skeleton(const Figure& a_Figure) {
    const uint32_t n = uint32_t(a_Figure.bones.size());
    // Frame 0 is no bone: it is the parent of the root bone, and its extension carries the whole
    // hierarchy. Bone b is frame b + 1, and the extensions are pushed in the same order as the
    // frames.
    std::vector<SceneFrame> frames(1 + n);
    std::vector<Bytes> extensions;
    HAnimSpec hierarchy;
    for (uint32_t b = 0; b < n; ++b) hierarchy.m_Nodes.push_back({int32_t(b), int32_t(b), a_Figure.bones[b].flags});
    extensions.push_back(Extension({HAnimChunk(hierarchy)}));
    for (uint32_t b = 0; b < n; ++b) {
        const FigureBone& bone = a_Figure.bones[b];
        // The root's -1 becomes frame 0, and parent p becomes frame p + 1: the spine, whose parent
        // is bone 0, hangs on frame 1.
        frames[1 + b].m_i32Parent = bone.parent < 0 ? 0 : bone.parent + 1;
        for (int k = 0; k < 3; ++k) frames[1 + b].m_afPos[k] = bone.offset[k];
        HAnimSpec node;
        node.m_i32Id = int32_t(b);
        extensions.push_back(Extension({HAnimChunk(node)}));
    }
    return FrameListChunk(frames, extensions);
}

// Builds one box for each bone, in the figure's space at rest, and notes in a_pBoneOfVertex the
// bone of each vertex. That list must not be null and must arrive empty, since its final size is
// taken as the vertex count. A box has 24 vertices and 12 triangles, so the character's 11 bones
// give 264 and 132.
SceneGeometry Geometry(const Figure& a_Figure, std::vector<uint8_t>* a_pBoneOfVertex) {
    const std::vector<Vec3> rest = RestPositions(a_Figure);
    const uint32_t n = uint32_t(a_Figure.bones.size());
    SceneGeometry geometry;
    geometry.m_ui32Format = 0x72;  // positions, normals, lit, modulated by the material
    geometry.m_Triangles.clear();
    std::vector<uint8_t>& boneOfVertex = *a_pBoneOfVertex;
    for (uint32_t b = 0; b < n; ++b) {
        const FigureBone& bone = a_Figure.bones[b];
        // Six faces of four corners each: normal axis a, the face's two other axes u and v.
        for (int a = 0; a < 3; ++a)
            for (float side : {-1.0f, 1.0f}) {
                // The axes follow each other in the cycle x, y, z, so that u cross v points along
                // +a: for a = 1 they are z and x. The winding below depends on it.
                const int u = (a + 1) % 3, v = (a + 2) % 3;
                // Faces share no corners, as each needs its own normal. The indices have 16 bits,
                // which limits a figure to 65536 vertices.
                const uint16_t first = uint16_t(geometry.m_Positions.size() / 3);
                const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
                for (const auto& c : corners) {
                    Vec3 p{}, normal{};
                    p[a] = side;
                    p[u] = c[0];
                    p[v] = c[1];
                    normal[a] = side;
                    for (int k = 0; k < 3; ++k) {
                        // A corner of -1 or 1 on each axis is scaled to the box and moved to its
                        // place: the top of the pelvis is at 1.0 + 0.04 + 0.1 = 1.14.
                        geometry.m_Positions.push_back(rest[b][k] + bone.boxCentre[k] + p[k] * bone.boxHalf[k]);
                        geometry.m_Normals.push_back(normal[k]);
                    }
                    boneOfVertex.push_back(uint8_t(b));
                }
                // Counter-clockwise seen from outside.
                const bool flip = side < 0;
                const uint16_t q1 = uint16_t(first + 1), q2 = uint16_t(first + 2), q3 = uint16_t(first + 3);
                // With first = 0, the positive side gives 0, 1, 2 and 0, 2, 3. On the negative
                // side the same corners run clockwise seen from outside, so the order is turned to
                // 0, 2, 1 and 0, 3, 2.
                geometry.m_Triangles.push_back({{first, flip ? q2 : q1, flip ? q1 : q2}, uint16_t(bone.material)});
                geometry.m_Triangles.push_back({{first, flip ? q3 : q2, flip ? q2 : q3}, uint16_t(bone.material)});
            }
    }
    geometry.m_ui32Vertices = uint32_t(boneOfVertex.size());
    geometry.m_afSphere = {a_Figure.sphere[0], a_Figure.sphere[1], a_Figure.sphere[2], a_Figure.sphere[3]};
    geometry.m_Materials.clear();
    geometry.m_MaterialEntries.clear();
    for (const auto& colour : a_Figure.colours) {
        SceneMaterial material;
        for (int c = 0; c < 4; ++c) material.m_aui8Colour[c] = colour[c];
        geometry.m_Materials.push_back(material);
        geometry.m_MaterialEntries.push_back(-1);
    }
    return geometry;
}

Bytes Atomic(const Figure& a_Figure) {
    const std::vector<Vec3> rest = RestPositions(a_Figure);
    const uint32_t n = uint32_t(a_Figure.bones.size());
    std::vector<uint8_t> boneOfVertex;
    SceneGeometry geometry = Geometry(a_Figure, &boneOfVertex);

    // The skin: every vertex whole on its bone; a bone's inverse rest matrix moves its
    // rest position back to the origin.
    ByteWriter skin;
    // The bone count is written as a byte, so a figure can have 255 bones at most.
    skin.U8(uint8_t(n)).U8(uint8_t(n)).U8(1).U8(0);
    for (uint32_t b = 0; b < n; ++b) skin.U8(uint8_t(b));
    // Four bone numbers for each vertex, of which the first gets the full weight in the next loop.
    // The numbers of all vertices come before all the weights, hence two loops.
    for (uint8_t bone : boneOfVertex) skin.U8(bone).U8(0).U8(0).U8(0);
    for (size_t i = 0; i < boneOfVertex.size(); ++i) skin.F32(1).F32(0).F32(0).F32(0);
    for (uint32_t b = 0; b < n; ++b) {
        // As no bone is rotated at rest, the axes stay those of the identity and the inverse only
        // negates the position: the head, at y = 1.7, gets -1.7.
        skin.F32(1).F32(0).F32(0).U32(3);
        skin.F32(0).F32(1).F32(0).U32(0);
        skin.F32(0).F32(0).F32(1).U32(0);
        skin.F32(-rest[b][0]).F32(-rest[b][1]).F32(-rest[b][2]).U32(0);
    }
    skin.I32(0).I32(0).I32(0);
    geometry.m_ExtensionChildren = {Chunk(0x116, skin.bytes)};
    // The right to render has to name the same id, 0x116, as the skin's chunk in the geometry.
    return AtomicChunk(0, 0, 5, GeometryChunk(geometry), Extension({RightToRenderChunk(0x116, 1)}));
}

// A rotation about a unit axis, as the key frames store it (x, y, z, w).
std::array<float, 4> AxisAngle(const Vec3& a_Axis, float a_fDegrees) {
    // A quaternion holds half the angle: 90 degrees about y gives about (0, 0.707, 0, 0.707). An
    // axis that is not of length 1 would not give a unit quaternion.
    const float h = 0.5f * a_fDegrees * kDegrees;
    const float s = std::sin(h);
    return {a_Axis[0] * s, a_Axis[1] * s, a_Axis[2] * s, std::cos(h)};
}

// Pose of one bone at a time: its rotation and the translation from its parent.
struct BonePose {
    std::array<float, 4> rotation{0, 0, 0, 1};
    // Replaces the bone's rest offset and is not added to it. The poses of the character and the
    // chain therefore start from the bone's offset; left at zero, a bone would sit on its parent's
    // origin.
    Vec3 translation{0, 0, 0};
};
using PoseFunction = std::function<BonePose(uint32_t a_ui32Bone, float a_fTime)>;

// Keys of every bone at a_ui32Steps + 1 evenly spaced times: all bones' keys of one time
// come together, each linked to the same bone's key of the time before.
Bytes SampledAnimation(uint32_t a_ui32Bones, float a_fDuration, uint32_t a_ui32Steps, const PoseFunction& a_Pose) {
    std::vector<AnimKeyStandard> keys;
    for (uint32_t step = 0; step <= a_ui32Steps; ++step) {
        // Both ends get a key, so 16 steps make 17 times, and a motion that loops needs the same
        // pose at both. a_ui32Steps must be at least 1, as it divides here.
        const float t = a_fDuration * float(step) / float(a_ui32Steps);
        for (uint32_t b = 0; b < a_ui32Bones; ++b) {
            const BonePose pose = a_Pose(b, t);
            // A byte offset, at 36 bytes a key: the time, four rotation values, three translation
            // values and this link, four bytes each. With 11 bones, bone 3 at step 2 links to 36 *
            // (1 * 11 + 3) = 504. The first keys have none before them and take -1.
            const int32_t previous = step == 0 ? -1 : int32_t(36 * ((step - 1) * a_ui32Bones + b));
            keys.push_back({t,
                            {pose.rotation[0], pose.rotation[1], pose.rotation[2], pose.rotation[3]},
                            {pose.translation[0], pose.translation[1], pose.translation[2]},
                            previous});
        }
    }
    return AnimationChunk(keys, a_fDuration);
}

// These are the positions in Character's bone table, and the poses switch on them, so both have to
// change together. kSampleCharacterBones must not exceed the table's length, as the poses index
// the table with each bone number.
enum : uint32_t { PELVIS, SPINE, HEAD, L_UPPER_ARM, L_FOREARM, R_UPPER_ARM, R_FOREARM, L_THIGH, L_SHIN, R_THIGH, R_SHIN };
// The shirt comes last: a crowd tints the last untextured material of a figure.
enum : uint32_t { SKIN, TROUSERS, SHIRT };

const Figure& Character() {
    // Built at the first call and shared from then on, so a caller that wants another shirt
    // changes a copy.
    static const Figure figure = [] {
        Figure f;
        f.colours = {{{236, 188, 150, 255}}, {{60, 60, 80, 255}}, {{70, 120, 210, 255}}};
        f.sphere = {0.0f, 1.0f, 0.0f, 1.25f};
        // The bones go depth first. In this table 2 marks a bone with a sibling still to come, 1 a
        // bone without children, and 3 both, as for the head, which the arms follow. The boxes
        // reach from 1.0 - 0.5 - 0.25 - 0.25 = 0 under the feet to 1.7 + 0.15 + 0.15 = 2 at the
        // top of the head.
        f.bones = {
            {-1, {0.0f, 1.0f, 0.0f}, 0, {0.0f, 0.04f, 0.0f}, {0.2f, 0.1f, 0.12f}, TROUSERS},
            {PELVIS, {0.0f, 0.14f, 0.0f}, 2, {0.0f, 0.25f, 0.0f}, {0.22f, 0.26f, 0.13f}, SHIRT},
            {SPINE, {0.0f, 0.56f, 0.0f}, 3, {0.0f, 0.15f, 0.0f}, {0.13f, 0.15f, 0.13f}, SKIN},
            {SPINE, {0.3f, 0.48f, 0.0f}, 2, {0.0f, -0.19f, 0.0f}, {0.07f, 0.2f, 0.07f}, SHIRT},
            {L_UPPER_ARM, {0.0f, -0.4f, 0.0f}, 1, {0.0f, -0.19f, 0.0f}, {0.06f, 0.2f, 0.06f}, SKIN},
            {SPINE, {-0.3f, 0.48f, 0.0f}, 0, {0.0f, -0.19f, 0.0f}, {0.07f, 0.2f, 0.07f}, SHIRT},
            {R_UPPER_ARM, {0.0f, -0.4f, 0.0f}, 1, {0.0f, -0.19f, 0.0f}, {0.06f, 0.2f, 0.06f}, SKIN},
            {PELVIS, {0.12f, 0.0f, 0.0f}, 2, {0.0f, -0.25f, 0.0f}, {0.09f, 0.25f, 0.09f}, TROUSERS},
            {L_THIGH, {0.0f, -0.5f, 0.0f}, 1, {0.0f, -0.25f, 0.02f}, {0.08f, 0.25f, 0.1f}, TROUSERS},
            {PELVIS, {-0.12f, 0.0f, 0.0f}, 0, {0.0f, -0.25f, 0.0f}, {0.09f, 0.25f, 0.09f}, TROUSERS},
            {R_THIGH, {0.0f, -0.5f, 0.0f}, 1, {0.0f, -0.25f, 0.02f}, {0.08f, 0.25f, 0.1f}, TROUSERS},
        };
        return f;
    }();
    return figure;
}

const Figure& Chain() {
    static const Figure figure = [] {
        Figure f;
        f.colours = {{{170, 170, 180, 255}}, {{120, 120, 130, 255}}};
        const float length = 0.45f * float(kSampleChainLinks);
        // Centred halfway down the chain, with a radius beyond half its length: a length of 1.8
        // gives 1.58.
        f.sphere = {0.0f, -0.5f * length, 0.0f, 0.6f * length + 0.5f};
        for (uint32_t b = 0; b < kSampleChainLinks; ++b) {
            const bool across = (b % 2) != 0;
            // A link starts 0.45 below the one before, but its box runs from 0.02 above its joint
            // to 0.46 below, so neighbours overlap by 0.03. Odd links are wide in z and even ones
            // in x, like the links of a real chain.
            f.bones.push_back({int32_t(b) - 1,
                               {0.0f, b ? -0.45f : 0.0f, 0.0f},
                               b + 1 == kSampleChainLinks ? 1u : 0u,
                               {0.0f, -0.22f, 0.0f},
                               {across ? 0.04f : 0.15f, 0.24f, across ? 0.15f : 0.04f},
                               b % 2});
        }
        return f;
    }();
    return figure;
}

Figure Crate(std::array<uint8_t, 4> a_Colour) {
    Figure f;
    f.colours = {a_Colour};
    // The cube of side 1 stands on the origin. Its corners are about 0.87 from its centre, within
    // the radius of 0.9.
    f.sphere = {0.0f, 0.5f, 0.0f, 0.9f};
    f.bones = {{-1, {0.0f, 0.0f, 0.0f}, 0, {0.0f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.5f}, 0}};
    return f;
}

// The crate's one bone, lifted by a_fLift and turned about y by a_fDegrees.
BonePose CratePose(float a_fLift, float a_fDegrees) {
    BonePose pose;
    pose.translation = {0.0f, a_fLift, 0.0f};
    pose.rotation = AxisAngle({0, 1, 0}, a_fDegrees);
    return pose;
}

}  // namespace

// Skeleton does not read the colours, so this one has no effect.
Bytes SampleCrateSkeleton() { return Skeleton(Crate({255, 255, 255, 255})); }
Bytes SampleCrateAtomic(std::array<uint8_t, 4> a_Colour) { return Atomic(Crate(a_Colour)); }

Bytes SampleCrateRestAnimation() {
    return SampledAnimation(1, kSampleCrateBobSeconds, 1, [](uint32_t, float) { return CratePose(0.0f, 0.0f); });
}

Bytes SampleCrateBobAnimation() {
    return SampledAnimation(1, kSampleCrateBobSeconds, 16, [](uint32_t, float t) {
        // Both curves are back at 0 at the end, so the bob loops without a jump. The lift is
        // greatest at half time, 0.06 * 2 = 0.12; the turn reaches 4 degrees at one quarter and -4
        // at three quarters.
        const float phase = 2.0f * kPi * t / kSampleCrateBobSeconds;
        return CratePose(0.06f * (1.0f - std::cos(phase)), 4.0f * std::sin(phase));
    });
}

Bytes SampleCrateGiveAnimation() {
    return SampledAnimation(1, kSampleCrateGiveSeconds, 8, [](uint32_t, float t) {
        // Half a sine wave: 0.08 down at half time and back up at the end.
        return CratePose(-0.08f * std::sin(kPi * t / kSampleCrateGiveSeconds), 0.0f);
    });
}

Bytes SampleRigSkeleton() {
    // Only a skeleton is made from this figure, so it has no colours and its boxes no size. Bone
    // 1, the block, is a child of bone 0: Push and Pull move bone 0 and take the block along,
    // while the side moves and lifts move the block alone.
    Figure f;
    f.sphere = {0.0f, 0.5f, 0.0f, 1.5f};
    f.bones = {{-1, {0.0f, 0.0f, 0.0f}, 0, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0},
               {0, {0.0f, 0.0f, 0.0f}, 1, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0}};
    return Skeleton(f);
}

Bytes SampleRigAnimation(SampleRigMove a_Move) {
    const uint32_t steps = a_Move == SampleRigMove::Rest ? 1 : 16;
    return SampledAnimation(2, kSampleRigMoveSeconds, steps, [a_Move](uint32_t a_ui32Bone, float t) {
        // Eased, so that the block starts and stops gently on its cells.
        const float u = t / kSampleRigMoveSeconds;
        // At a quarter of the time this is 0.0625 * 2.5, about 0.16 of a cell; at half time it is
        // half a cell and at the end a whole one.
        const float s = u * u * (3.0f - 2.0f * u) * kSampleRigCell;
        BonePose pose;
        const bool bBlock = a_ui32Bone == 1;
        switch (a_Move) {
        case SampleRigMove::Rest: break;
        case SampleRigMove::Push: if (!bBlock) pose.translation = {0.0f, 0.0f, s}; break;
        case SampleRigMove::Pull: if (!bBlock) pose.translation = {0.0f, 0.0f, -s}; break;
        case SampleRigMove::SideRight: if (bBlock) pose.translation = {s, 0.0f, 0.0f}; break;
        case SampleRigMove::SideLeft: if (bBlock) pose.translation = {-s, 0.0f, 0.0f}; break;
        case SampleRigMove::Strain: if (bBlock) pose.translation = {0.0f, 0.0f, 0.04f * std::sin(4.0f * kPi * u)}; break;
        case SampleRigMove::Lift:
        case SampleRigMove::LiftHigh:
        case SampleRigMove::LiftLeft:
        case SampleRigMove::LiftLeftHigh:
        case SampleRigMove::LiftRight:
        case SampleRigMove::LiftRightHigh: {
            if (!bBlock) break;
            // At half time a high lift is at one cell plus the arc's full 0.3; at the end the arc
            // is back at 0 and the block exactly two cells up.
            const bool bHigh = a_Move == SampleRigMove::LiftHigh || a_Move == SampleRigMove::LiftLeftHigh ||
                               a_Move == SampleRigMove::LiftRightHigh;
            // Up over the arc and down on the cell a level (two) higher: a lift to the same
            // level ends early, with the block over its cell, and drops it there.
            const float y = (bHigh ? 2.0f : 1.0f) * s + 0.3f * std::sin(kPi * u);
            if (a_Move == SampleRigMove::LiftLeft || a_Move == SampleRigMove::LiftLeftHigh)
                pose.translation = {-s, y, 0.0f};
            else if (a_Move == SampleRigMove::LiftRight || a_Move == SampleRigMove::LiftRightHigh)
                pose.translation = {s, y, 0.0f};
            else
                pose.translation = {0.0f, y, s};
            break;
        }
        }
        return pose;
    });
}

Bytes SampleCharacterSkeleton() { return Skeleton(Character()); }

SceneGeometry SampleSpectatorGeometry() {
    Figure figure = Character();
    // White leaves the shirt's colour to the crowd's tint. The list of bones below is dropped, as
    // this mesh is returned without a skin.
    figure.colours[SHIRT] = {255, 255, 255, 255};
    std::vector<uint8_t> boneOfVertex;
    return Geometry(figure, &boneOfVertex);
}
Bytes SampleCharacterAtomic() { return Atomic(Character()); }

Bytes SampleCharacterAtomic(std::array<uint8_t, 4> a_Shirt) {
    Figure figure = Character();
    figure.colours[SHIRT] = a_Shirt;
    return Atomic(figure);
}

Bytes SampleWalkAnimation() {
    const Figure& figure = Character();
    return SampledAnimation(kSampleCharacterBones, kSampleWalkSeconds, 16, [&](uint32_t b, float t) {
        const float phase = 2.0f * kPi * t / kSampleWalkSeconds;
        const float swing = std::sin(phase);
        BonePose pose;
        pose.translation = figure.bones[b].offset;
        const Vec3 x{1, 0, 0}, y{0, 1, 0};
        switch (b) {
            // Rises by up to 0.04 twice in each cycle, when the thighs are furthest apart.
            case PELVIS: pose.translation[1] += 0.04f * 0.5f * (1.0f - std::cos(2.0f * phase)); break;
            case SPINE: pose.rotation = AxisAngle(y, 7.0f * swing); break;
            case L_THIGH: pose.rotation = AxisAngle(x, 30.0f * swing); break;
            case R_THIGH: pose.rotation = AxisAngle(x, -30.0f * swing); break;
            // Clamped at 0 so that a knee bends one way only, 0.6 radians ahead of its thigh. The
            // right shin takes the negated sine, so at most one knee is bent at a time.
            case L_SHIN: pose.rotation = AxisAngle(x, 35.0f * std::fmax(0.0f, std::sin(phase + 0.6f))); break;
            case R_SHIN: pose.rotation = AxisAngle(x, 35.0f * std::fmax(0.0f, -std::sin(phase + 0.6f))); break;
            case L_UPPER_ARM: pose.rotation = AxisAngle(x, -25.0f * swing); break;
            case R_UPPER_ARM: pose.rotation = AxisAngle(x, 25.0f * swing); break;
            case L_FOREARM:
            case R_FOREARM: pose.rotation = AxisAngle(x, -20.0f); break;
            default: break;
        }
        return pose;
    });
}

Bytes SampleWaveAnimation() {
    const Figure& figure = Character();
    return SampledAnimation(kSampleCharacterBones, kSampleWaveSeconds, 16, [&](uint32_t b, float t) {
        // Two waves of eight steps each: the forearm first reaches 28 degrees at step 2. The upper
        // arm is already raised at the first key, so raising it is not part of the animation.
        const float wave = std::sin(2.0f * kPi * 2.0f * t / kSampleWaveSeconds);
        BonePose pose;
        pose.translation = figure.bones[b].offset;
        const Vec3 z{0, 0, 1};
        switch (b) {
            case HEAD: pose.rotation = AxisAngle(z, -8.0f); break;
            case R_UPPER_ARM: pose.rotation = AxisAngle(z, -150.0f); break;
            case R_FOREARM: pose.rotation = AxisAngle(z, 28.0f * wave); break;
            case L_UPPER_ARM: pose.rotation = AxisAngle(z, 6.0f); break;
            default: break;
        }
        return pose;
    });
}

Bytes SampleStandAnimation() {
    const Figure& figure = Character();
    return SampledAnimation(kSampleCharacterBones, kSampleStandSeconds, 16, [&](uint32_t b, float t) {
        const float phase = 2.0f * kPi * t / kSampleStandSeconds;
        // Two breaths to each look to the side and back.
        const float breath = std::sin(2.0f * phase), look = std::sin(phase);
        BonePose pose;
        pose.translation = figure.bones[b].offset;
        const Vec3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
        switch (b) {
            case PELVIS: pose.translation[1] -= 0.01f * (1.0f + breath); break;
            case SPINE: pose.rotation = AxisAngle(x, -2.0f * breath); break;
            case HEAD: pose.rotation = AxisAngle(y, 25.0f * look); break;
            case L_UPPER_ARM: pose.rotation = AxisAngle(z, 5.0f + 2.0f * breath); break;
            case R_UPPER_ARM: pose.rotation = AxisAngle(z, -5.0f - 2.0f * breath); break;
            case L_FOREARM:
            case R_FOREARM: pose.rotation = AxisAngle(x, -10.0f); break;
            default: break;
        }
        return pose;
    });
}

Bytes SampleStrikeAnimation() {
    const Figure& figure = Character();
    return SampledAnimation(kSampleCharacterBones, kSampleHeroStrikeSeconds, 12, [&](uint32_t b, float t) {
        // A third of the time winding back, the rest swinging through.
        const float u = t / kSampleHeroStrikeSeconds;
        // The two parts of each curve meet at u = 0.33, with the arm at 40 degrees and the twist
        // at -15, so there is no jump. They end at 40 - 150 = -110 and -15 + 45 = 30, away from
        // the starting pose, so this animation does not close into a loop.
        const float arm = u < 0.33f ? 40.0f * (u / 0.33f) : 40.0f - 150.0f * ((u - 0.33f) / 0.67f);
        const float twist = u < 0.33f ? -15.0f * (u / 0.33f) : -15.0f + 45.0f * ((u - 0.33f) / 0.67f);
        BonePose pose;
        pose.translation = figure.bones[b].offset;
        const Vec3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
        switch (b) {
            case SPINE: pose.rotation = AxisAngle(y, twist); break;
            case R_UPPER_ARM: pose.rotation = AxisAngle(x, arm); break;
            case R_FOREARM: pose.rotation = AxisAngle(x, -30.0f); break;
            case L_UPPER_ARM: pose.rotation = AxisAngle(z, 10.0f); break;
            default: break;
        }
        return pose;
    });
}

Bytes SampleChainSkeleton() { return Skeleton(Chain()); }
Bytes SampleChainAtomic() { return Atomic(Chain()); }

Bytes SampleChainSwingAnimation() {
    const Figure& figure = Chain();
    return SampledAnimation(kSampleChainLinks, kSampleSwingSeconds, 24, [&](uint32_t b, float t) {
        const float phase = 2.0f * kPi * t / kSampleSwingSeconds;
        BonePose pose;
        pose.translation = figure.bones[b].offset;
        // The first link swings the whole chain by 28 degrees to each side. The others add up to 5
        // degrees each, delayed by 0.5 radians a link, so link 2 is 1 radian late and the swing
        // runs down the chain as a ripple.
        const float degrees = b == 0 ? 28.0f * std::sin(phase) : 5.0f * std::sin(phase - 0.5f * float(b));
        pose.rotation = AxisAngle({0, 0, 1}, degrees);
        return pose;
    });
}

}  // namespace testdata
