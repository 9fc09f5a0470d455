/*
 * Writes one push obstacle into a level as records that refer to each other by class and index.
 * The next free index of each class is read before the records are appended, so a record can name
 * another that does not exist yet. The nodes come first, then geometries, handle, grounds, the
 * obstacle that ties them together, its group and its bundle. Within a class, records must be
 * appended in the order their indices were handed out, and nothing else may add to that class in
 * between.
 */
#include "sample/content/level/puzzles/SampleObstacle.h"

#include <array>
#include <cstdlib>
#include <vector>

#include "puzzles/PuzzlesClassIds.h"
#include "puzzles/obstacles/CKHkPushObstacle.h"
#include "writers/collision/CollisionRecords.h"
#include "writers/gameplay/LifeRecords.h"
#include "writers/graphics/GraphicsRecords.h"
#include "sample/content/graphics/SampleLevel.h"
#include "writers/puzzles/ObstacleRecords.h"
#include "sample/content/level/LevelClassRefs.h"
#include "sample/content/level/SampleBonuses.h"
#include "sample/content/level/SampleCollision.h"
#include "sample/content/level/SampleEffects.h"

namespace testdata {

namespace {

constexpr std::array<uint8_t, 4> kObstacleColour = {120, 125, 140, 255};
constexpr float kObstacleDrawDistanceSq = 10000.0f;
// The side whose handles push north (+z), and the sides' switch bits: only it is offered.
constexpr uint8_t kNorthSide = 1;
// Works out to 0x4 << 1 = 0x8; a different side constant moves the bit and the handle's slot
// together.
constexpr uint8_t kNorthSideOnly = uint8_t(0x4u << kNorthSide);
constexpr uint32_t kObstacleHeroes = 3;
// A hero holds on a cell behind the middle of the slab's back.
constexpr float kHandleBack = 1.0f;

}  // namespace

void AddSampleObstacle(LevelFileWriter& level) {
    // The holder holds the obstacle's node (its foot, drawn nothing) and the settled slab;
    // the obstacle's node holds the slab it moves.
    const uint32_t ui32Holder = ClassOf(level, class_ids::CNode).B;
    // These offsets hold only while the holder is appended first and then foot, slab and settled
    // slab in that order, as the node append below does.
    const uint32_t ui32Foot = ui32Holder + 1, ui32Slab = ui32Holder + 2, ui32Settled = ui32Holder + 3;
    const int32_t holder = Ref(class_ids::CNode, ui32Holder);
    // With no held nodes passed, the holder is followed directly by the foot. Stopping here on
    // another index keeps the references computed above from pointing at the wrong nodes.
    if (AddHeldNodes(level, {}, Ref(class_ids::CNode, ui32Foot)) != ui32Holder) std::abort();
    const uint32_t ui32Geometry = ClassOf(level, class_ids::CGeometry).B;
    const float (&at)[3] = kSampleObstacle;
    const float (&settledAt)[3] = kSampleObstacleSettled;
    NodeSpec foot;
    foot.matrix = NodeMatrix::At(at[0], at[1], at[2]);
    foot.parent = holder;
    foot.nextSibling = Ref(class_ids::CNode, ui32Settled);
    foot.firstChild = Ref(class_ids::CNode, ui32Slab);
    NodeSpec slab;
    // Relative to the foot: half a height up, so the centred box stands on it. With the foot at y
    // 1.0 the slab spans 1.0 to 2.0.
    slab.matrix = NodeMatrix::At(0.0f, kSampleObstacleHalf[1], 0.0f);
    slab.parent = Ref(class_ids::CNode, ui32Foot);
    slab.firstRenderable = Ref(class_ids::CGeometry, ui32Geometry);
    slab.maxDistanceSq = kObstacleDrawDistanceSq;
    NodeSpec settled;
    // This one hangs on the holder, not on a foot node, so the half height is added to its own
    // place: 0.0 + 0.5 puts its centre at 0.5 and its top at 1.0.
    settled.matrix = NodeMatrix::At(settledAt[0], settledAt[1] + kSampleObstacleHalf[1], settledAt[2]);
    settled.parent = holder;
    settled.firstRenderable = Ref(class_ids::CGeometry, ui32Geometry + 1);
    settled.maxDistanceSq = kObstacleDrawDistanceSq;
    AppendCreated(level, class_ids::CNode, {NodeRecord(foot), NodeRecord(slab), NodeRecord(settled)});
    GeometrySpec box;
    box.lightSet = Ref(class_ids::CLightSet, kSampleCastLightSet);
    box.flags = 5u;
    box.colour = kObstacleColour;
    box.atomic = StandaloneAtomic(
        BoxGeometry(kSampleObstacleHalf[0], kSampleObstacleHalf[1], kSampleObstacleHalf[2], 1.0f, "crate", kObstacleColour));
    // The same box twice, since each slab's node refers to a geometry of its own: the first for
    // the moving slab, the second for the settled one.
    AppendCreated(level, class_ids::CGeometry, {GeometryRecord(box), GeometryRecord(box)});

    // The handle behind the middle of the slab's back, on its foot, facing north.
    const uint32_t ui32Spot = ClassOf(level, class_ids::CSGHotSpot).B;
    HotSpotSpec spot;
    spot.target = Ref(class_ids::CNode, ui32Foot);
    // Relative to the foot, so the handle travels with the slab. At the start it lies at z -1.45 -
    // 1.0 = -2.45, half a unit behind the slab's back face at -1.95.
    spot.position = {0.0f, 0.0f, -kHandleBack};
    AppendCreated(level, class_ids::CSGHotSpot, {HotSpotRecord(spot)});

    // The slabs' grounds, in the common sector's collision cell: the moving one's on its
    // foot, the settled one's at its place.
    const uint32_t ui32Ground = ClassOf(level, class_ids::CDynamicGround).B;
    const std::array<float, 3> footAt = {at[0], at[1], at[2]};
    const std::array<float, 3> settledFootAt = {settledAt[0], settledAt[1], settledAt[2]};
    AppendCreated(level, class_ids::CDynamicGround,
                  {DynamicGroundRecord(SampleBoxTop(Ref(class_ids::CNode, ui32Foot), footAt, kSampleObstacleHalf[0], kSampleObstacleHalf[2], 2.0f * kSampleObstacleHalf[1])),
                   DynamicGroundRecord(SampleBoxTop(Ref(class_ids::CNode, ui32Settled), settledFootAt, kSampleObstacleHalf[0],
                                                 kSampleObstacleHalf[2], 2.0f * kSampleObstacleHalf[1]))});
    // The two references follow the order of the append above: moving ground first, settled one
    // next.
    const int32_t i32Main = Ref(class_ids::CDynamicGround, ui32Ground);
    const int32_t i32SettledGround = Ref(class_ids::CDynamicGround, ui32Ground + 1);
    AddSampleCommonGrounds(level, {i32Main, i32SettledGround});

    // The obstacle, run by a group of its own.
    const int32_t i32Group = Ref(class_ids::CKCommonBaseGroup, ClassOf(level, class_ids::CKCommonBaseGroup).B);
    // Obstacle and group name each other, so both indices are taken before either record is
    // written.
    const int32_t i32Obstacle = Ref(class_ids::CKHkPushObstacle, ClassOf(level, class_ids::CKHkPushObstacle).B);
    ObstacleSpec obstacle;
    obstacle.hook.node = Ref(class_ids::CNode, ui32Foot);
    obstacle.hook.owner = i32Group;
    obstacle.mainNode = Ref(class_ids::CNode, ui32Slab);
    obstacle.mainCollision = i32Main;
    obstacle.settledNode = Ref(class_ids::CNode, ui32Settled);
    obstacle.settledCollision = i32SettledGround;
    // One slot for each hero, all without an animation set.
    obstacle.heroAnimSets.assign(kObstacleHeroes, kNoRef);
    obstacle.handles[kNorthSide] = {Ref(class_ids::CSGHotSpot, ui32Spot), kNoRef, kNoRef};
    // Sizes are in cells of one unit, so they must agree with the half sizes: 2 * 1.0 = 2 along x
    // and 2 * 0.5 = 1 along z.
    obstacle.sizeX = 2;
    obstacle.sizeZ = 1;
    obstacle.height = 2.0f * kSampleObstacleHalf[1];
    obstacle.sunkSizeX = 2;
    obstacle.sunkSizeZ = 1;
    obstacle.sunkOffsetX = 0;
    // One cell north, matching the settled slab's place: z -1.45 + 1 = -0.45. Moving that place
    // means changing this offset too.
    obstacle.sunkOffsetZ = 1;
    // Both configurations carry the same mask, so the offered side is the same in either.
    obstacle.offConfig = obstacle.onConfig = kNorthSideOnly;
    obstacle.options = CKHkPushObstacle::OPT_FOLLOWERS_PUSH;
    obstacle.iconData = Ref(class_ids::CKInputIconFxData, kSamplePromptData);
    AppendCreated(level, class_ids::CKHkPushObstacle, {ObstacleRecord(obstacle)});
    GroupSpec group;
    // Names the next free bundle index ahead of time; no other bundle may be added before
    // AddLifeBundle runs below.
    group.bundle = Ref(class_ids::CKBundle, ClassOf(level, class_ids::CKBundle).B);
    group.members = i32Obstacle;
    AppendCreated(level, class_ids::CKCommonBaseGroup, {GroupFieldsRecord(group)});
    AddLifeBundle(level, i32Group, i32Obstacle);
}

}  // namespace testdata
