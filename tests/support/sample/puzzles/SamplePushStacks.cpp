/*
 * Builds three crate blocks, with the records they depend on, into a level. First free instances
 * are read ahead, so that records can refer to one another before either is written, and each
 * batch is then appended in the order those numbers assume. One index ties it together: block i
 * has crate node i, skin i, blender i, key-frame controllers 2i and 2i + 1, and top ground i.
 * Nodes and animation go in first, then the grounds, then the group with its blocks, and last the
 * life bundle whose instance the group already names.
 */
#include "support/sample/puzzles/SamplePushStacks.h"

#include <array>
#include <cstdlib>
#include <vector>

#include "puzzles/PuzzlesClassIds.h"
#include "support/collision/CollisionRecords.h"
#include "support/gameplay/LifeRecords.h"
#include "graphics/anim/CAnimationManager.h"
#include "graphics/scene/CAnimatedNode.h"
#include "support/graphics/AnimationRecords.h"
#include "support/graphics/GraphicsRecords.h"
#include "support/graphics/SampleCharacter.h"
#include "support/graphics/SampleLevel.h"
#include "support/puzzles/PushStackGroupRecords.h"
#include "support/puzzles/PushStackRecords.h"
#include "support/sample/LevelClassRefs.h"
#include "support/sample/SampleBonuses.h"
#include "support/sample/SampleCollision.h"
#include "support/sample/SampleEffects.h"

namespace testdata {

namespace {

constexpr std::array<uint8_t, 4> kPushStackColour = {240, 150, 40, 255};
// Blocks 0 and 1 thus span x from -10 to -9 and from -8 to -7, which leaves a gap one block wide
// between them.
constexpr float kPushStackHalf = 0.5f;
// The marker's diamond, hidden until a block shows it.
constexpr uint32_t kPushStackMarkerHidden = 0x4;
constexpr std::array<uint8_t, 4> kPushStackMarkerColour = {255, 230, 90, 255};
// The sample's hero slots.
constexpr uint32_t kPushStackHeroes = 3;

// Where each block starts: its cell, on the floor or on the first block.
std::array<float, 3> PushStackStart(uint32_t a_ui32Block) {
    // Blocks 0 and 2 share cell 0 and only block 1 takes cell 1, so the starts are {-9.5, 0, 0.5},
    // {-7.5, 0, 0.5} and {-9.5, 1, 0.5}.
    const float* cell = kSamplePushStackCells[a_ui32Block == 1 ? 1 : 0];
    return {cell[0], a_ui32Block == 2 ? kSamplePushStackHeight : 0.0f, cell[1]};
}

// The block's top in its node's frame, its free edges round it, and height walls round its
// foot, so that heroes stand on the block and walk round it.
DynamicGroundSpec PushStackTop(int32_t a_i32Node, const std::array<float, 3>& a_At) {
    DynamicGroundSpec top;
    const float h = kPushStackHalf, y = kSamplePushStackHeight;
    GroundSpec& ground = top.ground;
    // Vertices 0 to 3 are the top's corners and 4 to 7 the same corners at the foot, in the same
    // order; the walls below count on that offset of 4.
    ground.mesh.vertices = {{-h, y, -h}, {h, y, -h}, {h, y, h}, {-h, y, h},
                            {-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}};
    // Both triangles are wound so that their normals point up. The free edges run the way the
    // triangles do and leave out the diagonal between 1 and 3, which the two share.
    ground.mesh.triangles = {{0, 3, 1}, {1, 3, 2}};
    ground.freeEdges = {{1, 0}, {0, 3}, {3, 2}, {2, 1}};
    // The remainder closes the ring: the walls join 4-5, 5-6, 6-7 and, for e = 3, 7-4.
    for (uint16_t e = 0; e < 4; ++e) ground.heightWalls.push_back({uint16_t(4 + e), uint16_t(4 + (e + 1) % 4), y, y});
    ground.mesh.sector = Ref(class_ids::CKSector, 0);
    // World box, maxima before minima: for block 2 it is {-9, 2, 1, -10, 1, 0}. The local box
    // keeps the same order without the block's place.
    ground.mesh.box = {a_At[0] + h, a_At[1] + y, a_At[2] + h, a_At[0] - h, a_At[1], a_At[2] - h};
    top.link.localBox = {h, y, h, -h, 0.0f, -h};
    top.link.owner = a_i32Node;
    // The negated place takes world points back into the node's frame, so a point at block 2's
    // start comes out at the origin. It must use the same place as the node's matrix.
    top.link.matrix.rows[3] = {-a_At[0], -a_At[1], -a_At[2]};
    return top;
}

}  // namespace

void AddSamplePushStacks(LevelFileWriter& level) {
    // Each block a crate of one bone on an animated node of its own, whose blender of two
    // key-frame sources the block plays its animations through; the crates hang under a
    // holder that then holds the group's marker.
    const uint32_t ui32Holder = ClassOf(level, class_ids::CNode).B;  // where AddHeldNodes puts it
    const uint32_t ui32Crate = ClassOf(level, class_ids::CAnimatedNode).B;
    const uint32_t ui32Skin = ClassOf(level, class_ids::CSkinGeometry).B;
    const uint32_t ui32Key = ClassOf(level, class_ids::CKAnmKeyFrameController).B;
    const uint32_t ui32Blender = ClassOf(level, class_ids::CKBlenderController).B;
    auto node = [ui32Crate](uint32_t i) { return Ref(class_ids::CAnimatedNode, ui32Crate + i); };
    auto blender = [ui32Blender](uint32_t i) { return Ref(class_ids::CKBlenderController, ui32Blender + i); };
    std::vector<Record> crates, skins, keys, blenders;
    for (uint32_t i = 0; i < kSamplePushStackCount; ++i) {
        const std::array<float, 3> at = PushStackStart(i);
        ControllerSpec source;
        source.node = node(i);
        source.boneCount = 1;
        source.mask = {1u, 0, 0, 0};
        // Two controllers for each block, so the blender's sources are 2i and 2i + 1: block 1 uses
        // the third and fourth of the batch.
        keys.push_back(KeyFrameControllerRecord(source));
        keys.push_back(KeyFrameControllerRecord(source));
        blenders.push_back(BlenderControllerRecord(source, Ref(class_ids::CKAnmKeyFrameController, ui32Key + 2 * i),
                                                   Ref(class_ids::CKAnmKeyFrameController, ui32Key + 2 * i + 1),
                                                   0.0f));
        GeometrySpec skin;
        skin.lightSet = Ref(class_ids::CLightSet, kSampleCastLightSet);
        skin.flags = 5u;
        skin.atomic = SampleCrateAtomic(kPushStackColour);
        skins.push_back(GeometryRecord(skin));
        AnimatedNodeSpec crate;
        crate.node.matrix = NodeMatrix::At(at[0], at[1], at[2]);
        crate.node.parent = Ref(class_ids::CNode, ui32Holder);
        // The crates form one sibling chain, and the last goes on to the marker, which is added
        // only after the loop and expected right behind the holder.
        crate.node.nextSibling = i + 1 < kSamplePushStackCount ? node(i + 1) : Ref(class_ids::CNode, ui32Holder + 1);
        crate.node.flags = CAnimatedNode::MODE_CONTROLLER << CAnimatedNode::kModeShift;
        crate.node.firstRenderable = Ref(class_ids::CSkinGeometry, ui32Skin + i);
        crate.node.maxDistanceSq = 10000.0f;
        crate.skeleton = SampleCrateSkeleton();
        crate.mask = source.mask;
        crate.controller = blender(i);
        crates.push_back(AnimatedNodeRecord(crate));
    }
    // Each vector must keep the loop's order, because the references above were worked out from
    // the index.
    AppendCreated(level, class_ids::CKAnmKeyFrameController, keys);
    AppendCreated(level, class_ids::CKBlenderController, blenders);
    AppendCreated(level, class_ids::CSkinGeometry, skins);
    AppendCreated(level, class_ids::CAnimatedNode, crates);
    HeldNode marker;
    marker.flags = kPushStackMarkerHidden;
    marker.box = BoxGeometry(0.15f, 0.15f, 0.15f, 1.0f, "");
    marker.colour = kPushStackMarkerColour;
    marker.maxDistanceSq = 10000.0f;
    // The crates already written name this holder as their parent, so another instance here would
    // leave them under the wrong node; stopping is better than a broken level. No plain node may
    // be added between reading ui32Holder and this call.
    if (AddHeldNodes(level, {marker}, node(0)) != ui32Holder) std::abort();
    const int32_t i32Marker = Ref(class_ids::CNode, ui32Holder + 1);

    // The crates' animations: 0 at rest, 1 bobbing while a hero is near, 2 giving under one.
    AnimationDictionarySpec animations;
    animations.columns = 3;
    animations.handles = {CAnimationManager::MakeHandle(0, kSampleCrateRestAnimation),
                          CAnimationManager::MakeHandle(0, kSampleCrateBobAnimation),
                          CAnimationManager::MakeHandle(0, kSampleCrateGiveAnimation)};
    const int32_t i32Animations = Ref(class_ids::CAnimationDictionary, ClassOf(level, class_ids::CAnimationDictionary).B);
    AppendCreated(level, class_ids::CAnimationDictionary, {AnimationDictionaryRecord(animations)});

    // Their tops, listed in the common sector's collision cell.
    const uint32_t ui32Top = ClassOf(level, class_ids::CDynamicGround).B;
    std::vector<Record> tops;
    std::vector<int32_t> topRefs;
    for (uint32_t i = 0; i < kSamplePushStackCount; ++i) {
        tops.push_back(DynamicGroundRecord(PushStackTop(node(i), PushStackStart(i))));
        // Kept for two uses: the common sector's list and each block's own topGround.
        topRefs.push_back(Ref(class_ids::CDynamicGround, ui32Top + i));
    }
    AppendCreated(level, class_ids::CDynamicGround, tops);
    AddSampleCommonGrounds(level, topRefs);

    // The group and its blocks, in the common sector, run by a bundle of their own.
    const uint32_t ui32First = ClassOf(level, class_ids::CKHkPushStack).B;
    auto block = [ui32First](uint32_t i) { return Ref(class_ids::CKHkPushStack, ui32First + i); };
    const int32_t i32Group = Ref(class_ids::CKGrpPushStack, ClassOf(level, class_ids::CKGrpPushStack).B);
    PushStackGroupSpec group;
    // The bundle does not exist yet: AddLifeBundle adds it at the end, so no other bundle may be
    // added in between.
    group.group.bundle = Ref(class_ids::CKBundle, ClassOf(level, class_ids::CKBundle).B);
    group.group.members = block(0);
    group.rigs.assign(kPushStackHeroes, kNoRef);
    group.markerNode = i32Marker;
    group.grabIconData = Ref(class_ids::CKInputIconFxData, kSamplePromptData);
    group.liftIconData = Ref(class_ids::CKInputIconFxData, kSamplePromptData);
    AppendCreated(level, class_ids::CKGrpPushStack, {PushStackGroupRecord(group)});

    std::vector<Record> blocks;
    for (uint32_t i = 0; i < kSamplePushStackCount; ++i) {
        const std::array<float, 3> at = PushStackStart(i);
        PushStackSpec spec;
        // The group names only block 0; the others are reached through this chain, 0 to 1 to 2,
        // which ends in kNoRef.
        spec.hook.nextMember = i + 1 < kSamplePushStackCount ? block(i + 1) : kNoRef;
        spec.hook.nextInGroup = spec.hook.nextMember;
        spec.hook.owner = i32Group;
        spec.hook.node = node(i);
        spec.height = kSamplePushStackHeight;
        spec.heroNearSq = kSamplePushStackNearSq;
        spec.group = i32Group;
        spec.topGround = topRefs[i];
        spec.animSet = i32Animations;
        spec.blender = blender(i);
        // Must agree with PushStackStart, which puts block 2 in block 0's cell at the height of
        // one block.
        spec.initialBelow = i == 2 ? block(0) : kNoRef;
        // Only the cell is kept, at floor height: block 2 gets {-9.5, 0, 0.5} although its node
        // starts at y = 1.
        spec.respawnPoint = {at[0], 0.0f, at[2]};
        spec.onPosition = spec.respawnPoint;
        spec.facing = {1.0f, 0.0f, 0.0f};
        blocks.push_back(PushStackRecord(spec));
    }
    AppendCreated(level, class_ids::CKHkPushStack, blocks);
    AddLifeBundle(level, i32Group, block(0));
}

}  // namespace testdata
