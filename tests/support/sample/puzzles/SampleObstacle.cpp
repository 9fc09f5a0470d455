#include "support/sample/puzzles/SampleObstacle.h"

#include <array>
#include <cstdlib>
#include <vector>

#include "puzzles/PuzzlesClassIds.h"
#include "puzzles/obstacles/CKHkPushObstacle.h"
#include "support/collision/CollisionRecords.h"
#include "support/gameplay/LifeRecords.h"
#include "support/graphics/GraphicsRecords.h"
#include "support/graphics/SampleLevel.h"
#include "support/puzzles/ObstacleRecords.h"
#include "support/sample/LevelClassRefs.h"
#include "support/sample/SampleBonuses.h"
#include "support/sample/SampleCollision.h"
#include "support/sample/SampleEffects.h"

namespace testdata {

namespace {

constexpr std::array<uint8_t, 4> kObstacleColour = {120, 125, 140, 255};
constexpr float kObstacleDrawDistanceSq = 10000.0f;
// The side whose handles push north (+z), and the sides' switch bits: only it is offered.
constexpr uint8_t kNorthSide = 1;
constexpr uint8_t kNorthSideOnly = uint8_t(0x4u << kNorthSide);
constexpr uint32_t kObstacleHeroes = 3;
// A hero holds on a cell behind the middle of the slab's back.
constexpr float kHandleBack = 1.0f;

// A slab's top in its node's frame, with walls round its foot: heroes stand on it and walk
// round it. a_At is the node's place, where the ground's world box lies.
DynamicGroundSpec SlabTop(int32_t a_i32Node, const std::array<float, 3>& a_At) {
    DynamicGroundSpec top;
    const float hx = kSampleObstacleHalf[0], hz = kSampleObstacleHalf[2], y = 2.0f * kSampleObstacleHalf[1];
    GroundSpec& ground = top.ground;
    ground.mesh.vertices = {{-hx, y, -hz}, {hx, y, -hz}, {hx, y, hz}, {-hx, y, hz},
                            {-hx, 0, -hz}, {hx, 0, -hz}, {hx, 0, hz}, {-hx, 0, hz}};
    ground.mesh.triangles = {{0, 3, 1}, {1, 3, 2}};
    ground.freeEdges = {{1, 0}, {0, 3}, {3, 2}, {2, 1}};
    for (uint16_t e = 0; e < 4; ++e) ground.heightWalls.push_back({uint16_t(4 + e), uint16_t(4 + (e + 1) % 4), y, y});
    ground.mesh.sector = Ref(class_ids::CKSector, 0);
    ground.mesh.box = {a_At[0] + hx, a_At[1] + y, a_At[2] + hz, a_At[0] - hx, a_At[1], a_At[2] - hz};
    top.link.localBox = {hx, y, hz, -hx, 0.0f, -hz};
    top.link.owner = a_i32Node;
    top.link.matrix.rows[3] = {-a_At[0], -a_At[1], -a_At[2]};
    return top;
}

}  // namespace

void AddSampleObstacle(LevelFileWriter& level) {
    // The holder holds the obstacle's node (its foot, drawn nothing) and the settled slab;
    // the obstacle's node holds the slab it moves.
    const uint32_t ui32Holder = ClassOf(level, class_ids::CNode).B;
    const uint32_t ui32Foot = ui32Holder + 1, ui32Slab = ui32Holder + 2, ui32Settled = ui32Holder + 3;
    const int32_t holder = Ref(class_ids::CNode, ui32Holder);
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
    slab.matrix = NodeMatrix::At(0.0f, kSampleObstacleHalf[1], 0.0f);
    slab.parent = Ref(class_ids::CNode, ui32Foot);
    slab.firstRenderable = Ref(class_ids::CGeometry, ui32Geometry);
    slab.maxDistanceSq = kObstacleDrawDistanceSq;
    NodeSpec settled;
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
    AppendCreated(level, class_ids::CGeometry, {GeometryRecord(box), GeometryRecord(box)});

    // The handle behind the middle of the slab's back, on its foot, facing north.
    const uint32_t ui32Spot = ClassOf(level, class_ids::CSGHotSpot).B;
    HotSpotSpec spot;
    spot.target = Ref(class_ids::CNode, ui32Foot);
    spot.position = {0.0f, 0.0f, -kHandleBack};
    AppendCreated(level, class_ids::CSGHotSpot, {HotSpotRecord(spot)});

    // The slabs' grounds, in the common sector's collision cell: the moving one's on its
    // foot, the settled one's at its place.
    const uint32_t ui32Ground = ClassOf(level, class_ids::CDynamicGround).B;
    const std::array<float, 3> footAt = {at[0], at[1], at[2]};
    const std::array<float, 3> settledFootAt = {settledAt[0], settledAt[1], settledAt[2]};
    AppendCreated(level, class_ids::CDynamicGround,
                  {DynamicGroundRecord(SlabTop(Ref(class_ids::CNode, ui32Foot), footAt)),
                   DynamicGroundRecord(SlabTop(Ref(class_ids::CNode, ui32Settled), settledFootAt))});
    const int32_t i32Main = Ref(class_ids::CDynamicGround, ui32Ground);
    const int32_t i32SettledGround = Ref(class_ids::CDynamicGround, ui32Ground + 1);
    AddSampleCommonGrounds(level, {i32Main, i32SettledGround});

    // The obstacle, run by a group of its own.
    const int32_t i32Group = Ref(class_ids::CKCommonBaseGroup, ClassOf(level, class_ids::CKCommonBaseGroup).B);
    const int32_t i32Obstacle = Ref(class_ids::CKHkPushObstacle, ClassOf(level, class_ids::CKHkPushObstacle).B);
    ObstacleSpec obstacle;
    obstacle.hook.node = Ref(class_ids::CNode, ui32Foot);
    obstacle.hook.owner = i32Group;
    obstacle.mainNode = Ref(class_ids::CNode, ui32Slab);
    obstacle.mainCollision = i32Main;
    obstacle.settledNode = Ref(class_ids::CNode, ui32Settled);
    obstacle.settledCollision = i32SettledGround;
    obstacle.heroAnimSets.assign(kObstacleHeroes, kNoRef);
    obstacle.handles[kNorthSide] = {Ref(class_ids::CSGHotSpot, ui32Spot), kNoRef, kNoRef};
    obstacle.sizeX = 2;
    obstacle.sizeZ = 1;
    obstacle.height = 2.0f * kSampleObstacleHalf[1];
    obstacle.sunkSizeX = 2;
    obstacle.sunkSizeZ = 1;
    obstacle.sunkOffsetX = 0;
    obstacle.sunkOffsetZ = 1;
    obstacle.offConfig = obstacle.onConfig = kNorthSideOnly;
    obstacle.options = CKHkPushObstacle::OPT_FOLLOWERS_PUSH;
    obstacle.iconData = Ref(class_ids::CKInputIconFxData, kSamplePromptData);
    AppendCreated(level, class_ids::CKHkPushObstacle, {ObstacleRecord(obstacle)});
    GroupSpec group;
    group.bundle = Ref(class_ids::CKBundle, ClassOf(level, class_ids::CKBundle).B);
    group.members = i32Obstacle;
    AppendCreated(level, class_ids::CKCommonBaseGroup, {GroupFieldsRecord(group)});
    AddLifeBundle(level, i32Group, i32Obstacle);
}

}  // namespace testdata
