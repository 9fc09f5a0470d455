#include "sample/content/level/puzzles/SamplePushStacks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "puzzles/PuzzlesClassIds.h"
#include "puzzles/pushstacks/CKHkPushStack.h"
#include "writers/collision/CollisionRecords.h"
#include "writers/gameplay/LifeRecords.h"
#include "graphics/anim/CAnimationManager.h"
#include "graphics/scene/CAnimatedNode.h"
#include "writers/graphics/AnimationRecords.h"
#include "writers/graphics/GraphicsRecords.h"
#include "sample/content/graphics/SampleCharacter.h"
#include "sample/content/graphics/SampleLevel.h"
#include "writers/puzzles/PushStackGroupRecords.h"
#include "writers/puzzles/PushStackRecords.h"
#include "sample/content/level/LevelClassRefs.h"
#include "sample/content/level/SampleBonuses.h"
#include "sample/content/level/SampleCollision.h"
#include "sample/content/level/SampleEffects.h"
#include "sample/content/level/SampleScriptJoin.h"

namespace testdata {

namespace {

constexpr std::array<uint8_t, 4> kDaisColour = {150, 140, 120, 255};
constexpr std::array<uint8_t, 4> kDaisWallColour = {110, 100, 90, 255};
constexpr std::array<uint8_t, 4> kKillStripColour = {60, 20, 30, 255};
constexpr float kPushStackHalf = 0.5f;
// Where grounds lie over the arena floor, the higher ground's lowest point decides which is
// found first: the killing strip lies this far over the floor, the dais's foot and the
// ramp's end a little less.
constexpr float kKillStripRise = 0.02f;
constexpr float kDaisFoot = 0.005f;
// The marker's diamond, hidden until a block shows it.
constexpr uint32_t kPushStackMarkerHidden = 0x4;
constexpr std::array<uint8_t, 4> kPushStackMarkerColour = {255, 230, 90, 255};
// The sample's hero slots, each with a rig.
constexpr uint32_t kPushStackHeroes = 3;
// A rig's hot spots: the block's, the holder's, helper places A and B and the far one.
constexpr uint32_t kRigSpots = 5;
// The rig's animations (rest, pushes, pulls, side moves, strains, lifts) and the heroes'
// (idle, pushes, refusals, strains, lifts, ready, the sliding block's).
constexpr uint32_t kRigAnimations = 25;
constexpr uint32_t kHeroAnimations = 37;
constexpr float kDrawDistanceSq = 10000.0f;

// Where each block starts.
std::array<float, 3> PushStackStart(uint32_t a_ui32Block) {
    const float* cell = kSamplePushStackCells[a_ui32Block];
    return {cell[0], SamplePushStackBase(a_ui32Block), cell[1]};
}

// Where each crate starts: a block's cell, or the sliding block's on the arena floor.
std::array<float, 3> CrateStart(uint32_t a_ui32Crate) {
    if (a_ui32Crate == kSampleSlidingCrate) return {kSampleSlidingCell[0], 0.0f, kSampleSlidingCell[1]};
    return PushStackStart(a_ui32Crate);
}

// ---------------------------------------------------------------- the course's grounds

// Two upward-facing triangles over the area, each corner at its own height (y0 along
// minX, y1 along maxX).
void AddSurface(GroundSpec& a_Ground, const SamplePushArea& a_Area, float a_fY0, float a_fY1) {
    const uint16_t v = static_cast<uint16_t>(a_Ground.mesh.vertices.size());
    a_Ground.mesh.vertices.insert(a_Ground.mesh.vertices.end(), {{a_Area.minX, a_fY0, a_Area.minZ},
                                                                 {a_Area.maxX, a_fY1, a_Area.minZ},
                                                                 {a_Area.maxX, a_fY1, a_Area.maxZ},
                                                                 {a_Area.minX, a_fY0, a_Area.maxZ}});
    a_Ground.mesh.triangles.push_back({v, uint16_t(v + 3), uint16_t(v + 1)});
    a_Ground.mesh.triangles.push_back({uint16_t(v + 1), uint16_t(v + 3), uint16_t(v + 2)});
}

// A wall from (x, z) a to b standing a_fHeight on a_fBase, met from the side of
// (b.z - a.z, a.x - b.x).
void AddFootWall(GroundSpec& a_Ground, std::array<float, 2> a, std::array<float, 2> b, float a_fBase, float a_fHeight) {
    const uint16_t v = static_cast<uint16_t>(a_Ground.mesh.vertices.size());
    a_Ground.mesh.vertices.insert(a_Ground.mesh.vertices.end(), {{a[0], a_fBase, a[1]}, {b[0], a_fBase, b[1]}});
    a_Ground.heightWalls.push_back({v, uint16_t(v + 1), a_fHeight, a_fHeight});
}

// A ground of the course, given in world space, on the drawn node of its piece (at
// a_At): its vertices and box in the node's frame, its world box its vertices'.
DynamicGroundSpec CourseGround(GroundSpec a_Ground, int32_t a_i32Node, const std::array<float, 3>& a_At) {
    std::array<float, 6> box = {-1e9f, -1e9f, -1e9f, 1e9f, 1e9f, 1e9f};
    for (auto& v : a_Ground.mesh.vertices)
        for (size_t a = 0; a < 3; ++a) {
            box[a] = std::max(box[a], v[a]);
            box[a + 3] = std::min(box[a + 3], v[a]);
            v[a] -= a_At[a];
        }
    DynamicGroundSpec ground;
    ground.ground = std::move(a_Ground);
    ground.ground.mesh.sector = Ref(class_ids::CKSector, 0);
    ground.ground.mesh.box = box;
    for (size_t a = 0; a < 6; ++a) ground.link.localBox[a] = box[a] - a_At[a % 3];
    ground.link.owner = a_i32Node;
    ground.link.matrix.rows[3] = {-a_At[0], -a_At[1], -a_At[2]};
    return ground;
}

// The dais's top and the low wall's, the ramp, and the walls round their feet: the
// dais's wherever the ramp does not meet it, the low wall's where it stands on the dais.
GroundSpec DaisGround() {
    const SamplePushArea& d = kSampleDais;
    const SamplePushArea& w = kSampleDaisWall;
    const SamplePushArea& r = kSampleDaisRamp;
    const float top = kSampleDaisTop, wallTop = kSampleDaisWallTop;
    GroundSpec ground;
    AddSurface(ground, {d.minX, d.maxX, d.minZ, w.minZ}, top, top);
    AddSurface(ground, {w.maxX, d.maxX, w.minZ, d.maxZ}, top, top);
    AddSurface(ground, w, wallTop, wallTop);
    AddSurface(ground, r, top, kDaisFoot);
    // Round the dais, the low wall's outer sides flush with it, corner to corner.
    const float foot = kDaisFoot, rise = top - kDaisFoot, wallRise = wallTop - kDaisFoot;
    AddFootWall(ground, {d.minX, d.minZ}, {d.maxX, d.minZ}, foot, rise);
    AddFootWall(ground, {d.maxX, d.minZ}, {d.maxX, r.minZ}, foot, rise);
    AddFootWall(ground, {d.maxX, r.maxZ}, {d.maxX, d.maxZ}, foot, rise);
    AddFootWall(ground, {d.maxX, d.maxZ}, {w.maxX, d.maxZ}, foot, rise);
    AddFootWall(ground, {w.maxX, d.maxZ}, {w.minX, d.maxZ}, foot, wallRise);
    AddFootWall(ground, {w.minX, w.maxZ}, {w.minX, w.minZ}, foot, wallRise);
    AddFootWall(ground, {d.minX, w.minZ}, {d.minX, d.minZ}, foot, rise);
    // The low wall's sides over the dais.
    AddFootWall(ground, {w.minX, w.minZ}, {w.maxX, w.minZ}, top, wallTop - top);
    AddFootWall(ground, {w.maxX, w.minZ}, {w.maxX, w.maxZ}, top, wallTop - top);
    return ground;
}

GroundSpec KillStripGround() {
    GroundSpec ground;
    AddSurface(ground, kSampleKillStrip, kKillStripRise, kKillStripRise);
    ground.mesh.extra = kSampleKillGround;
    return ground;
}

// A box over the area from a_fBottom to a_fTop, drawn in the colour.
HeldNode CourseBox(const SamplePushArea& a_Area, float a_fBottom, float a_fTop, std::array<uint8_t, 4> a_Colour) {
    HeldNode node;
    const float hx = 0.5f * (a_Area.maxX - a_Area.minX), hy = 0.5f * (a_fTop - a_fBottom),
                hz = 0.5f * (a_Area.maxZ - a_Area.minZ);
    node.matrix = NodeMatrix::At(a_Area.minX + hx, a_fBottom + hy, a_Area.minZ + hz);
    node.box = BoxGeometry(hx, hy, hz, 1.0f, "");
    node.colour = a_Colour;
    node.maxDistanceSq = kDrawDistanceSq;
    return node;
}

// The ramp: a slab tilted down from the dais's edge to the arena floor, its top on the
// ramp's ground.
HeldNode RampSlab() {
    const SamplePushArea& r = kSampleDaisRamp;
    const float run = r.maxX - r.minX, rise = kSampleDaisTop, length = std::sqrt(run * run + rise * rise);
    const float c = run / length, s = rise / length, half = 0.05f;
    HeldNode node;
    node.matrix.right = {c, -s, 0.0f};
    node.matrix.up = {s, c, 0.0f};
    node.matrix.at = {0.0f, 0.0f, 1.0f};
    node.matrix.pos = {0.5f * (r.minX + r.maxX) - s * half, 0.5f * rise - c * half, 0.5f * (r.minZ + r.maxZ)};
    node.box = BoxGeometry(0.5f * length, half, 0.5f * (r.maxZ - r.minZ), 1.0f, "");
    node.colour = kDaisColour;
    node.maxDistanceSq = kDrawDistanceSq;
    return node;
}

// ---------------------------------------------------------------- the rigs

// The rig's hot spots in its frame (right, up, at: the push goes along at).
constexpr std::array<float, 3> kRigSpotAt[kRigSpots] = {{0.0f, 0.0f, 0.0f},
                                                        {0.0f, 0.0f, -kSampleHolderBack},
                                                        {kSampleHolderBack, 0.0f, 0.0f},
                                                        {-kSampleHolderBack, 0.0f, 0.0f},
                                                        {0.0f, 0.0f, kSampleHolderBack}};

// The rig's animation set: each move by its index (pushes, pulls, side moves with or
// without a load and over an edge, lifts, strains); the unused entries rest.
std::vector<uint32_t> RigAnimations() {
    std::vector<uint32_t> set(kRigAnimations, kSampleRigRestAnimation);
    for (uint32_t i : {1, 7, 17}) set[i] = kSampleRigPushAnimation;
    for (uint32_t i : {2, 8}) set[i] = kSampleRigPullAnimation;
    for (uint32_t i : {5, 9, 23}) set[i] = kSampleRigSideRightAnimation;
    for (uint32_t i : {6, 10, 24}) set[i] = kSampleRigSideLeftAnimation;
    // Ahead, to the left and to the right, each normal then high.
    const uint32_t lifts[] = {kSampleRigLiftAnimation,      kSampleRigLiftHighAnimation,
                              kSampleRigLiftLeftAnimation,  kSampleRigLiftLeftHighAnimation,
                              kSampleRigLiftRightAnimation, kSampleRigLiftRightHighAnimation};
    for (uint32_t i = 0; i < 6; ++i) set[11 + i] = lifts[i];
    for (uint32_t i = 18; i <= 21; ++i) set[i] = kSampleRigStrainAnimation;
    return set;
}

// The heroes' animation while they hold a block, by its index: the moves walk, the
// refusals wave, the rest stand.
uint32_t HeroAnimation(uint32_t a_ui32Index) {
    const bool bMove = (a_ui32Index >= 1 && a_ui32Index <= 7) || (a_ui32Index >= 12 && a_ui32Index <= 19) ||
                       (a_ui32Index >= 31 && a_ui32Index <= 35);
    const bool bRefuse = (a_ui32Index >= 8 && a_ui32Index <= 11) || (a_ui32Index >= 20 && a_ui32Index <= 23) ||
                         a_ui32Index == CKHkPushStack::kHeroAnimRefuseOnTop;
    return bMove ? kSampleWalkAnimation : bRefuse ? kSampleWaveAnimation : kSampleStandAnimation;
}

int32_t AddDictionary(LevelFileWriter& a_Level, const std::vector<uint32_t>& a_Animations) {
    AnimationDictionarySpec set;
    set.columns = static_cast<uint32_t>(a_Animations.size());
    for (uint32_t animation : a_Animations) set.handles.push_back(CAnimationManager::MakeHandle(0, animation));
    const int32_t i32Set = Ref(class_ids::CAnimationDictionary, ClassOf(a_Level, class_ids::CAnimationDictionary).B);
    AppendCreated(a_Level, class_ids::CAnimationDictionary, {AnimationDictionaryRecord(set)});
    return i32Set;
}

}  // namespace

void AddSamplePushStacks(LevelFileWriter& level) {
    // Each block a crate of one bone on an animated node of its own, whose blender of two
    // key-frame sources the block plays its animations through; then each hero slot's rig,
    // a bare animated node of one bone with a key-frame controller of its own. They hang
    // under a holder that then holds the group's marker and the course.
    const uint32_t ui32Holder = ClassOf(level, class_ids::CNode).B;  // where AddHeldNodes puts it
    const uint32_t ui32Crate = ClassOf(level, class_ids::CAnimatedNode).B;
    const uint32_t ui32Rig = ui32Crate + kSampleCrateCount;
    const uint32_t ui32Skin = ClassOf(level, class_ids::CSkinGeometry).B;
    const uint32_t ui32Key = ClassOf(level, class_ids::CKAnmKeyFrameController).B;
    const uint32_t ui32RigKey = ui32Key + 2 * kSampleCrateCount;
    const uint32_t ui32Blender = ClassOf(level, class_ids::CKBlenderController).B;
    auto node = [ui32Crate](uint32_t i) { return Ref(class_ids::CAnimatedNode, ui32Crate + i); };
    auto blender = [ui32Blender](uint32_t i) { return Ref(class_ids::CKBlenderController, ui32Blender + i); };
    const uint32_t ui32Animated = kSampleCrateCount + kPushStackHeroes;
    std::vector<Record> animated, skins, keys, rigKeys, blenders;
    for (uint32_t i = 0; i < ui32Animated; ++i) {
        const bool bRig = i >= kSampleCrateCount;
        const std::array<float, 3> at = bRig ? std::array<float, 3>{0.0f, 0.0f, 0.0f} : CrateStart(i);
        ControllerSpec source;
        source.node = node(i);
        source.boneCount = bRig ? 2 : 1;
        source.mask = {bRig ? 3u : 1u, 0, 0, 0};
        AnimatedNodeSpec crate;
        crate.node.matrix = NodeMatrix::At(at[0], at[1], at[2]);
        crate.node.parent = Ref(class_ids::CNode, ui32Holder);
        crate.node.nextSibling = i + 1 < ui32Animated ? node(i + 1) : Ref(class_ids::CNode, ui32Holder + 1);
        crate.node.flags = CAnimatedNode::MODE_CONTROLLER << CAnimatedNode::kModeShift;
        crate.node.maxDistanceSq = kDrawDistanceSq;
        crate.skeleton = bRig ? SampleRigSkeleton() : SampleCrateSkeleton();
        crate.mask = source.mask;
        if (bRig) {
            // Nothing of a rig is drawn, but the block and the holder hang on its bones.
            crate.node.flags |= CAnimatedNode::kFlagAlwaysAnimate;
            rigKeys.push_back(KeyFrameControllerRecord(source));
            crate.controller = Ref(class_ids::CKAnmKeyFrameController, ui32RigKey + (i - kSampleCrateCount));
            animated.push_back(AnimatedNodeRecord(crate));
            continue;
        }
        keys.push_back(KeyFrameControllerRecord(source));
        keys.push_back(KeyFrameControllerRecord(source));
        blenders.push_back(BlenderControllerRecord(source, Ref(class_ids::CKAnmKeyFrameController, ui32Key + 2 * i),
                                                   Ref(class_ids::CKAnmKeyFrameController, ui32Key + 2 * i + 1),
                                                   0.0f));
        GeometrySpec skin;
        skin.lightSet = Ref(class_ids::CLightSet, kSampleCastLightSet);
        skin.flags = 5u;
        // The geometry's colour is what its first material is drawn in, so it carries the crate's.
        skin.colour = i == kSampleTallBlock     ? kSampleTallBlockColour
                      : i == kSampleSlidingCrate ? kSampleSlidingBlockColour
                                                 : kSamplePushStackColour;
        skin.atomic = SampleCrateAtomic(skin.colour);
        skins.push_back(GeometryRecord(skin));
        crate.node.firstRenderable = Ref(class_ids::CSkinGeometry, ui32Skin + i);
        crate.controller = blender(i);
        animated.push_back(AnimatedNodeRecord(crate));
    }
    // The rigs' controllers come after the crates' sources.
    keys.insert(keys.end(), rigKeys.begin(), rigKeys.end());
    AppendCreated(level, class_ids::CKAnmKeyFrameController, keys);
    AppendCreated(level, class_ids::CKBlenderController, blenders);
    AppendCreated(level, class_ids::CSkinGeometry, skins);
    AppendCreated(level, class_ids::CAnimatedNode, animated);

    // The held nodes: the marker and the course drawn; the dais's and the strip's carry
    // their grounds.
    HeldNode marker;
    marker.flags = kPushStackMarkerHidden;
    marker.box = BoxGeometry(0.15f, 0.15f, 0.15f, 1.0f, "");
    marker.colour = kPushStackMarkerColour;
    marker.maxDistanceSq = kDrawDistanceSq;
    const HeldNode dais = CourseBox(kSampleDais, 0.0f, kSampleDaisTop, kDaisColour);
    const HeldNode strip = CourseBox(kSampleKillStrip, 0.0f, kKillStripRise, kKillStripColour);
    const std::vector<HeldNode> held = {
        marker,
        dais,
        strip,
        CourseBox(kSampleDaisWall, kSampleDaisTop, kSampleDaisWallTop, kDaisWallColour),
        RampSlab()};
    if (AddHeldNodes(level, held, node(0)) != ui32Holder) std::abort();
    const int32_t i32Marker = Ref(class_ids::CNode, ui32Holder + 1);
    const int32_t i32Dais = Ref(class_ids::CNode, ui32Holder + 2);
    const int32_t i32Strip = Ref(class_ids::CNode, ui32Holder + 3);

    // The rigs' hot spots, five a rig.
    const uint32_t ui32Spot = ClassOf(level, class_ids::CSGHotSpot).B;
    std::vector<Record> spots;
    for (uint32_t r = 0; r < kPushStackHeroes; ++r)
        for (uint32_t k = 0; k < kRigSpots; ++k) {
            HotSpotSpec spot;
            spot.target = Ref(class_ids::CAnimatedNode, ui32Rig + r);
            // The block on the rig's block bone, the holder on its root bone.
            if (k < 2) spot.bone = k == 0 ? 1 : 0;
            spot.position = kRigSpotAt[k];
            spots.push_back(HotSpotRecord(spot));
        }
    AppendCreated(level, class_ids::CSGHotSpot, spots);
    auto spotsOf = [ui32Spot](uint32_t k) {
        std::vector<int32_t> refs;
        for (uint32_t r = 0; r < kPushStackHeroes; ++r) refs.push_back(Ref(class_ids::CSGHotSpot, ui32Spot + kRigSpots * r + k));
        return refs;
    };

    // The crates' animations: 0 at rest, 1 bobbing while a hero is near, 2 giving under one.
    // The rig's all last a rest's cycle: a push moves a block a cell a cycle. The heroes'
    // are those of their figure.
    const int32_t i32Animations =
        AddDictionary(level, {kSampleCrateRestAnimation, kSampleCrateBobAnimation, kSampleCrateGiveAnimation});
    // The sliding block's: those three, then it bobs as a slide starts (3 to 6), gives as
    // it stops (7 to 10) and rests (11).
    std::vector<uint32_t> slidingAnimations = {kSampleCrateRestAnimation, kSampleCrateBobAnimation,
                                               kSampleCrateGiveAnimation};
    slidingAnimations.insert(slidingAnimations.end(), 4, kSampleCrateBobAnimation);
    slidingAnimations.insert(slidingAnimations.end(), 4, kSampleCrateGiveAnimation);
    slidingAnimations.push_back(kSampleCrateRestAnimation);
    const int32_t i32SlidingAnimations = AddDictionary(level, slidingAnimations);
    const int32_t i32RigAnimations = AddDictionary(level, RigAnimations());
    std::vector<uint32_t> heroAnimations;
    for (uint32_t i = 0; i < kHeroAnimations; ++i) heroAnimations.push_back(HeroAnimation(i));
    const int32_t i32HeroAnimations = AddDictionary(level, heroAnimations);

    // The blocks' tops and the course's grounds, listed in the common sector's collision cell.
    const uint32_t ui32Top = ClassOf(level, class_ids::CDynamicGround).B;
    std::vector<Record> tops;
    std::vector<int32_t> topRefs;
    for (uint32_t i = 0; i < kSampleCrateCount; ++i) {
        tops.push_back(DynamicGroundRecord(SampleBoxTop(node(i), CrateStart(i), kPushStackHalf, kPushStackHalf, kSamplePushStackHeight)));
        topRefs.push_back(Ref(class_ids::CDynamicGround, ui32Top + i));
    }
    tops.push_back(DynamicGroundRecord(CourseGround(DaisGround(), i32Dais, dais.matrix.pos)));
    tops.push_back(DynamicGroundRecord(CourseGround(KillStripGround(), i32Strip, strip.matrix.pos)));
    std::vector<int32_t> grounds = topRefs;
    grounds.push_back(Ref(class_ids::CDynamicGround, ui32Top + kSampleCrateCount));
    grounds.push_back(Ref(class_ids::CDynamicGround, ui32Top + kSampleCrateCount + 1));
    AppendCreated(level, class_ids::CDynamicGround, tops);
    AddSampleCommonGrounds(level, grounds);

    // The group and its blocks, in the common sector, run by a bundle of their own.
    const uint32_t ui32First = ClassOf(level, class_ids::CKHkPushStack).B;
    auto block = [ui32First](uint32_t i) { return Ref(class_ids::CKHkPushStack, ui32First + i); };
    // The sliding block ends the group's chain of members.
    const int32_t i32Sliding = Ref(class_ids::CKHkPushStackType1, ClassOf(level, class_ids::CKHkPushStackType1).B);
    const int32_t i32Group = Ref(class_ids::CKGrpPushStack, ClassOf(level, class_ids::CKGrpPushStack).B);
    PushStackGroupSpec group;
    group.group.bundle = Ref(class_ids::CKBundle, ClassOf(level, class_ids::CKBundle).B);
    group.group.members = block(0);
    for (uint32_t r = 0; r < kPushStackHeroes; ++r) {
        group.rigs.push_back(Ref(class_ids::CAnimatedNode, ui32Rig + r));
        group.heroAnimSets.push_back(i32HeroAnimations);
    }
    group.rigAnimSet = i32RigAnimations;
    group.blockSpots = spotsOf(0);
    group.heroSpots = spotsOf(1);
    group.spotsA = spotsOf(2);
    group.spotsB = spotsOf(3);
    group.spotsC = spotsOf(4);
    group.markerNode = i32Marker;
    group.grabIconData = Ref(class_ids::CKInputIconFxData, kSamplePromptData);
    group.liftIconData = Ref(class_ids::CKInputIconFxData, kSamplePromptData);
    AppendCreated(level, class_ids::CKGrpPushStack, {PushStackGroupRecord(group)});

    // A level with a script gives every list an entry, which the trigger service's pool
    // takes; the entry is no operand, so firing it raises nothing.
    const bool bScript = LevelHas(level, class_ids::CKSrvTrigger) && !ClassOf(level, class_ids::CKSrvTrigger).records.empty();
    std::vector<Record> blocks;
    auto blockSpec = [&](uint32_t i) {
        const std::array<float, 3> at = CrateStart(i);
        PushStackSpec spec;
        spec.hook.nextMember = i + 1 < kSamplePushStackCount ? block(i + 1) : i32Sliding;
        spec.hook.nextInGroup = spec.hook.nextMember;
        spec.hook.owner = i32Group;
        spec.hook.node = node(i);
        if (i == kSampleTallBlock) spec.hook.flags = CKHkPushStack::kGroupBlock | CKHkPushStack::kTallBlock;
        spec.height = kSamplePushStackHeight;
        spec.heroNearSq = kSamplePushStackNearSq;
        spec.group = i32Group;
        spec.topGround = topRefs[i];
        spec.animSet = i32Animations;
        spec.blender = blender(i);
        spec.initialBelow = i == kSampleStackedBlock ? block(kSampleStackBase) : kNoRef;
        spec.respawnPoint = {at[0], i == kSampleSlidingCrate || i == kSampleTallBlock ? 0.0f : kSampleDaisTop, at[2]};
        spec.onPosition = spec.respawnPoint;
        spec.facing = {1.0f, 0.0f, 0.0f};
        if (bScript)
            for (auto& list : spec.events) list = {i32Group};
        return spec;
    };
    for (uint32_t i = 0; i < kSamplePushStackCount; ++i) blocks.push_back(PushStackRecord(blockSpec(i)));
    AppendCreated(level, class_ids::CKHkPushStack, blocks);
    SlidingBlockSpec sliding;
    sliding.block = blockSpec(kSampleSlidingCrate);
    sliding.block.hook.nextMember = sliding.block.hook.nextInGroup = kNoRef;
    sliding.block.animSet = i32SlidingAnimations;
    sliding.fleeDistance = kSampleSlidingFlee;
    sliding.slideSpeedMax = kSampleSlidingSpeed;
    sliding.slideAcceleration = kSampleSlidingAcceleration;
    sliding.restDuration = kSampleSlidingRest;
    AppendCreated(level, class_ids::CKHkPushStackType1, {SlidingBlockRecord(sliding)});
    AddLifeBundle(level, i32Group, block(0));
    if (bScript) {
        SampleScriptJoin joined;
        joined.references = uint32_t(kSampleCrateCount) * uint32_t(CKHkPushStack::EVENT_COUNT);
        JoinSampleScript(level, joined);
    }
}

}  // namespace testdata
