#include "sample/content/level/puzzles/SampleBallCourse.h"

#include <array>
#include <cstdlib>
#include <vector>

#include "collision/volumes/CKBoundingVolume.h"
#include "graphics/anim/CAnimationManager.h"
#include "graphics/scene/CAnimatedNode.h"
#include "puzzles/PuzzlesClassIds.h"
#include "puzzles/balls/CKHkHeroBall.h"
#include "puzzles/balls/CKHkHeroBallSpawner.h"
#include "puzzles/pushstacks/CKHkPushStackType2.h"
#include "writers/collision/CollisionRecords.h"
#include "writers/effects/TrailRecords.h"
#include "writers/gameplay/LifeRecords.h"
#include "writers/graphics/AnimationRecords.h"
#include "writers/graphics/GraphicsRecords.h"
#include "sample/content/graphics/SampleCharacter.h"
#include "sample/content/graphics/SampleLevel.h"
#include "writers/puzzles/BallRecords.h"
#include "writers/puzzles/BallSpawnerRecords.h"
#include "writers/puzzles/PushStackGroupRecords.h"
#include "writers/puzzles/PushStackRecords.h"
#include "sample/content/level/LevelClassRefs.h"
#include "sample/content/level/SampleBonuses.h"
#include "sample/content/level/SampleCollision.h"
#include "sample/content/level/SampleEffects.h"
#include "sample/content/level/SampleHeroes.h"

namespace testdata {

namespace {

constexpr std::array<uint8_t, 4> kBallColour = {250, 240, 90, 255};
constexpr std::array<uint8_t, 4> kMachineColour = {120, 90, 160, 255};
constexpr std::array<uint8_t, 4> kCupColour = {70, 190, 120, 255};
constexpr std::array<uint8_t, 4> kClosedCupColour = {130, 135, 140, 255};
constexpr std::array<uint8_t, 4> kTrailColour = {255, 230, 120, 200};
constexpr float kCourseDrawSq = 10000.0f;
// The machine's face: where it presents a ball (before it, on the floor) and its catch.
constexpr float kMachineFace = 0.85f;
constexpr float kMachineCatchRadius = 0.6f;

std::array<float, 3> BallCourseStart(uint32_t a_ui32Ball) {
    if (a_ui32Ball == 0) return {kSampleBallStart[0], kSampleBallRadius, kSampleBallStart[1]};
    // The pool waits out of play in the machine until it hands them out.
    return {kSampleBallSpawner[0], kSampleBallRadius, kSampleBallSpawner[1]};
}

// An animated crate of one bone played by its own key-frame controller.
Record BallCourseCrate(const NodeMatrix& a_Matrix, int32_t a_i32Parent, int32_t a_i32Next, int32_t a_i32Skin,
                       int32_t a_i32Controller) {
    AnimatedNodeSpec crate;
    crate.node.matrix = a_Matrix;
    crate.node.parent = a_i32Parent;
    crate.node.nextSibling = a_i32Next;
    crate.node.flags = CAnimatedNode::MODE_CONTROLLER << CAnimatedNode::kModeShift;
    crate.node.maxDistanceSq = kCourseDrawSq;
    crate.node.firstRenderable = a_i32Skin;
    crate.skeleton = SampleCrateSkeleton();
    crate.mask = {1u, 0, 0, 0};
    crate.controller = a_i32Controller;
    return AnimatedNodeRecord(crate);
}

Record BallCourseSkin(std::array<uint8_t, 4> a_Colour) {
    GeometrySpec skin;
    skin.lightSet = Ref(class_ids::CLightSet, kSampleCastLightSet);
    skin.flags = 5u;
    skin.colour = a_Colour;
    skin.atomic = SampleCrateAtomic(a_Colour);
    return GeometryRecord(skin);
}

}  // namespace

void AddSampleBallCourse(LevelFileWriter& level) {
    if (ClassOf(level, class_ids::CKHkY6Hero).B < kSampleHeroCount) std::abort();

    // The instances this course takes, each the next of its class.
    const uint32_t ui32BallNode = ClassOf(level, class_ids::CNode).B + 1;  // after the holder
    const uint32_t ui32CupRoot = ui32BallNode + kSampleBallCount;
    const uint32_t ui32Animated = ClassOf(level, class_ids::CAnimatedNode).B;  // machine, cup, closed block
    const uint32_t ui32Key = ClassOf(level, class_ids::CKAnmKeyFrameController).B;
    const uint32_t ui32Skin = ClassOf(level, class_ids::CSkinGeometry).B;
    const uint32_t ui32Geometry = ClassOf(level, class_ids::CGeometry).B;
    const uint32_t ui32Trail = ClassOf(level, class_ids::CTrailNodeFx).B;
    const uint32_t ui32Sphere = ClassOf(level, class_ids::CKDynamicBoundingSphere).B;
    const uint32_t ui32Ball = ClassOf(level, class_ids::CKHkHeroBall).B;
    const uint32_t ui32Spot = ClassOf(level, class_ids::CSGHotSpot).B;
    auto animated = [ui32Animated](uint32_t i) { return Ref(class_ids::CAnimatedNode, ui32Animated + i); };
    auto trail = [ui32Trail](uint32_t i) { return Ref(class_ids::CTrailNodeFx, ui32Trail + i); };
    auto sphere = [ui32Sphere](uint32_t i) { return Ref(class_ids::CKDynamicBoundingSphere, ui32Sphere + i); };
    auto ball = [ui32Ball](uint32_t i) { return Ref(class_ids::CKHkHeroBall, ui32Ball + i); };
    const int32_t i32Spawner = Ref(class_ids::CKHkHeroBallSpawner, ClassOf(level, class_ids::CKHkHeroBallSpawner).B);
    const int32_t i32Pool = Ref(class_ids::CKHeroBallSpawnerCpnt, ClassOf(level, class_ids::CKHeroBallSpawnerCpnt).B);
    const int32_t i32Cup = Ref(class_ids::CKHkPushStackType2, ClassOf(level, class_ids::CKHkPushStackType2).B);
    const int32_t i32CupGroup = Ref(class_ids::CKGrpPushStack, ClassOf(level, class_ids::CKGrpPushStack).B);
    const int32_t i32Group = Ref(class_ids::CKCommonBaseGroup, ClassOf(level, class_ids::CKCommonBaseGroup).B);

    // Under a holder of their own: the balls' nodes, the cup's root (holding its two
    // forms), the machine, then the trails.
    const uint32_t ui32Holder = AddHeldNodes(level, {}, Ref(class_ids::CNode, ui32BallNode));
    if (ui32Holder + 1 != ui32BallNode) std::abort();
    const int32_t holder = Ref(class_ids::CNode, ui32Holder);
    std::vector<Record> nodes, geometries;
    for (uint32_t b = 0; b < kSampleBallCount; ++b) {
        const std::array<float, 3> at = BallCourseStart(b);
        NodeSpec node;
        node.matrix = NodeMatrix::At(at[0], at[1], at[2]);
        node.parent = holder;
        node.nextSibling = Ref(class_ids::CNode, ui32BallNode + b + 1);
        node.firstRenderable = Ref(class_ids::CGeometry, ui32Geometry + b);
        node.maxDistanceSq = kCourseDrawSq;
        nodes.push_back(NodeRecord(node));
        GeometrySpec box;
        box.lightSet = Ref(class_ids::CLightSet, kSampleCastLightSet);
        box.flags = 5u;
        box.colour = kBallColour;
        // The ball scales its node by its radius.
        const float r = 0.8f;
        box.atomic = StandaloneAtomic(BoxGeometry(r, r, r, 1.0f, "", kBallColour));
        geometries.push_back(GeometryRecord(box));
    }
    // The cup's root carries a plate under it: balls aim only at what was drawn.
    NodeSpec cupRoot;
    cupRoot.matrix = NodeMatrix::At(kSampleBallCup[0], 0.0f, kSampleBallCup[1]);
    cupRoot.parent = holder;
    cupRoot.nextSibling = animated(0);
    cupRoot.firstChild = animated(1);
    cupRoot.firstRenderable = Ref(class_ids::CGeometry, ui32Geometry + kSampleBallCount);
    cupRoot.maxDistanceSq = kCourseDrawSq;
    nodes.push_back(NodeRecord(cupRoot));
    GeometrySpec plate;
    plate.lightSet = Ref(class_ids::CLightSet, kSampleCastLightSet);
    plate.flags = 5u;
    plate.colour = kClosedCupColour;
    plate.atomic = StandaloneAtomic(BoxGeometry(0.6f, 0.02f, 0.6f, 1.0f, "", kClosedCupColour));
    geometries.push_back(GeometryRecord(plate));
    AppendCreated(level, class_ids::CNode, nodes);
    AppendCreated(level, class_ids::CGeometry, geometries);

    // The machine faces west (its at axis, -x); the cup's forms stand at its root.
    NodeMatrix machineAt = NodeMatrix::At(kSampleBallSpawner[0], 0.0f, kSampleBallSpawner[1]);
    machineAt.right = {0.0f, 0.0f, 1.0f};
    machineAt.at = {-1.0f, 0.0f, 0.0f};
    const int32_t cupRootRef = Ref(class_ids::CNode, ui32CupRoot);
    AppendCreated(level, class_ids::CAnimatedNode,
                  {BallCourseCrate(machineAt, holder, trail(0), Ref(class_ids::CSkinGeometry, ui32Skin),
                                   Ref(class_ids::CKAnmKeyFrameController, ui32Key)),
                   BallCourseCrate(NodeMatrix{}, cupRootRef, animated(2), Ref(class_ids::CSkinGeometry, ui32Skin + 1),
                                   Ref(class_ids::CKAnmKeyFrameController, ui32Key + 1)),
                   BallCourseCrate(NodeMatrix{}, cupRootRef, kNoRef, Ref(class_ids::CSkinGeometry, ui32Skin + 2),
                                   Ref(class_ids::CKAnmKeyFrameController, ui32Key + 2))});
    std::vector<Record> keys;
    for (uint32_t i = 0; i < 3; ++i) {
        ControllerSpec source;
        source.node = animated(i);
        source.boneCount = 1;
        source.mask = {1u, 0, 0, 0};
        keys.push_back(KeyFrameControllerRecord(source));
    }
    AppendCreated(level, class_ids::CKAnmKeyFrameController, keys);
    AppendCreated(level, class_ids::CSkinGeometry,
                  {BallCourseSkin(kMachineColour), BallCourseSkin(kCupColour), BallCourseSkin(kClosedCupColour)});

    // Each ball's trail, drawn between the ends the ball writes.
    std::vector<Record> trails;
    for (uint32_t b = 0; b < kSampleBallCount; ++b) {
        TrailNodeSpec spec;
        spec.node.parent = holder;
        spec.node.nextSibling = b + 1 < kSampleBallCount ? trail(b + 1) : kNoRef;
        spec.node.flags = 1u << 9;
        spec.node.maxDistanceSq = kCourseDrawSq;
        spec.trails = {TrailSpec{0, 1, kTrailColour, kNoRef, kNoRef, 8, 0}};
        trails.push_back(TrailNodeRecord(spec));
    }
    AppendCreated(level, class_ids::CTrailNodeFx, trails);

    // The hot spots: where the machine presents a ball, and the cup's seat on its top.
    HotSpotSpec present;
    present.target = animated(0);
    present.position = {0.0f, kSampleBallRadius, kMachineFace};
    HotSpotSpec seat;
    seat.target = animated(1);
    seat.position = {0.0f, 1.0f + kSampleBallRadius, 0.0f};
    AppendCreated(level, class_ids::CSGHotSpot, {HotSpotRecord(present), HotSpotRecord(seat)});

    // The machine's animations, each its own (the machine tells its phases by them): it bobs
    // while presenting, gives as it accepts and rests idle; its eject and produce are the
    // rigs' rest and strain, which leave its one bone still.
    AnimationDictionarySpec set;
    set.columns = CKHkHeroBallSpawner::kAnimationCount;
    for (uint32_t animation : {kSampleCrateBobAnimation, kSampleCrateGiveAnimation, kSampleCrateRestAnimation,
                               kSampleRigRestAnimation, kSampleRigStrainAnimation})
        set.handles.push_back(CAnimationManager::MakeHandle(0, animation));
    const int32_t i32Animations = Ref(class_ids::CAnimationDictionary, ClassOf(level, class_ids::CAnimationDictionary).B);
    AppendCreated(level, class_ids::CAnimationDictionary, {AnimationDictionaryRecord(set)});

    // The machine and the cup carry no top ground: their walls would stand in the way of the
    // view following the leader past them, and would turn a ball aside before the cup
    // reaches for it.
    // The spheres: each ball's, then the machine's catch before its face.
    std::vector<Record> spheres;
    for (uint32_t b = 0; b < kSampleBallCount; ++b) {
        VolumeSpec volume;
        volume.parent = Ref(class_ids::CNode, ui32BallNode + b);
        volume.flags = CKBoundingVolume::kFlagInWorld | CKBoundingVolume::kFlagOwnReports;
        volume.hitFlags = CKHkHeroBall::kVolumeSolid;
        volume.radius = kSampleBallRadius;
        volume.owner = ball(b);
        spheres.push_back(VolumeRecord(volume));
    }
    VolumeSpec catchVolume;
    catchVolume.pos = {0.0f, 0.5f, kMachineFace};
    catchVolume.flags = CKBoundingVolume::kFlagInWorld | CKBoundingVolume::kFlagOwnReports;
    catchVolume.radius = kMachineCatchRadius;
    catchVolume.owner = i32Spawner;
    spheres.push_back(VolumeRecord(catchVolume));
    AppendCreated(level, class_ids::CKDynamicBoundingSphere, spheres);
    const int32_t i32Catch = sphere(kSampleBallCount);

    // The balls: the first in play at the start, the pool's out of play until handed out.
    // Lined up on a target, a ball marks it with the aim ring, where the level has one.
    const int32_t i32Cursor = ClassOf(level, class_ids::CKTargetCursorFxData).B > kSampleCursorData
                                  ? Ref(class_ids::CKTargetCursorFxData, kSampleCursorData)
                                  : kNoRef;
    std::vector<Record> balls;
    for (uint32_t b = 0; b < kSampleBallCount; ++b) {
        BallSpec spec;
        spec.hook.owner = i32Group;
        spec.hook.nextMember = spec.hook.nextInGroup = b + 1 < kSampleBallCount ? ball(b + 1) : i32Spawner;
        spec.hook.node = Ref(class_ids::CNode, ui32BallNode + b);
        spec.hook.flags = b == 0 ? CKHkHeroBall::FLAG_IN_PLAY_AT_START | CKHkHeroBall::FLAG_PLAYABLE : 0u;
        spec.volume = sphere(b);
        spec.trail = trail(b);
        spec.cursorData = i32Cursor;
        const std::array<float, 3> at = BallCourseStart(b);
        spec.spawnPoint = {at[0], 0.0f, at[2]};
        spec.fuseDuration = 0.0f;
        spec.spawnRadius = spec.fuseEndRadius = spec.fullRadius = kSampleBallRadius;
        spec.groundFriction = 0.3f;
        // A forgiving reach: a hero walking by a little to the side still takes the ball.
        spec.contactMargin = 0.6f;
        spec.contactAngle = 75.0f;
        spec.trailWidth = 0.2f;
        // Followers wait a step or two from the leader: a pass reaches one a step away.
        spec.targetMinDistance = 1.0f;
        spec.targetMaxDistance = 10.0f;
        balls.push_back(BallRecord(spec));
    }
    AppendCreated(level, class_ids::CKHkHeroBall, balls);

    BallSpawnerCpntSpec pool;
    for (uint32_t b = 1; b < kSampleBallCount; ++b) pool.balls.push_back(ball(b));
    AppendCreated(level, class_ids::CKHeroBallSpawnerCpnt, {BallSpawnerCpntRecord(pool)});
    BallSpawnerSpec spawner;
    spawner.hook.owner = i32Group;
    spawner.hook.node = animated(0);
    spawner.hook.flags = CKHkHeroBallSpawner::FLAG_SWITCHABLE | CKHkHeroBallSpawner::FLAG_ON;
    spawner.hotSpots = {Ref(class_ids::CSGHotSpot, ui32Spot)};
    spawner.component = i32Pool;
    spawner.animSet = i32Animations;
    spawner.catchVolume = i32Catch;
    // A presented ball is rolled out after its wait, struck or not.
    spawner.closeInterval = kSampleBallPresent;
    spawner.closeChance = 1.0f;
    spawner.ballSpawnRadius = spawner.ballFuseEndRadius = spawner.ballFullRadius = kSampleBallRadius;
    spawner.showTime = 0.3f;
    AppendCreated(level, class_ids::CKHkHeroBallSpawner, {BallSpawnerRecord(spawner)});

    GroupSpec group;
    group.bundle = Ref(class_ids::CKBundle, ClassOf(level, class_ids::CKBundle).B);
    group.members = ball(0);
    AppendCreated(level, class_ids::CKCommonBaseGroup, {GroupFieldsRecord(group)});
    AddLifeBundle(level, i32Group, ball(0));

    // The cup, alone in a push-stack group of its own: it faces east, toward the start.
    PushStackGroupSpec cupGroup;
    cupGroup.group.bundle = Ref(class_ids::CKBundle, ClassOf(level, class_ids::CKBundle).B);
    cupGroup.group.members = i32Cup;
    cupGroup.rigs = std::vector<int32_t>(kSampleHeroCount, kNoRef);
    AppendCreated(level, class_ids::CKGrpPushStack, {PushStackGroupRecord(cupGroup)});
    BallBlockSpec cup;
    cup.block.hook.owner = i32CupGroup;
    cup.block.hook.node = cupRootRef;
    cup.block.group = i32CupGroup;

    cup.block.respawnPoint = {kSampleBallCup[0], 0.0f, kSampleBallCup[1]};
    cup.block.onPosition = cup.block.respawnPoint;
    cup.block.facing = {1.0f, 0.0f, 0.0f};
    cup.captureDistance = kSampleBallCupReach;
    cup.closedDuration = kSampleBallCupClosed;
    cup.cupNode = animated(1);
    cup.blockNode = animated(2);
    cup.seatSpot = Ref(class_ids::CSGHotSpot, ui32Spot + 1);
    AppendCreated(level, class_ids::CKHkPushStackType2, {BallBlockRecord(cup)});
    AddLifeBundle(level, i32CupGroup, i32Cup);

    // Every ball meets the machine's catch: a ball kicked into it is a strike. The balls
    // do not meet one another: a ball touching another is locked from the heroes a while,
    // and the presented ball sits against the one just rolled out.
    std::vector<ContactPairSpec> pairs;
    for (uint32_t b = 0; b < kSampleBallCount; ++b) {
        ContactPairSpec withCatch;
        withCatch.first = sphere(b);
        withCatch.second = i32Catch;
        pairs.push_back(withCatch);
    }
    AddSampleContactPairs(level, pairs);
}

}  // namespace testdata
