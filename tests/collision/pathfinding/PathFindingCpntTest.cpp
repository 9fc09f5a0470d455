// The path follower seen from outside: its level record, and what it tells a character
// frame by frame on small drawn levels with the real path-finding service: walking
// straight, through a door, along a route of areas with its crossings, the shared search
// slots running out, finding a way back onto the navigation data, a closed door, a door
// whose key the mover lacked at the start, and walls between the character and its
// steering point, cast against the real collision service.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "PathFindingWorld.h"
#include "collision/service/WallWorld.h"
#include "collision/pathfinding/CKPathFindingCpnt.h"

using namespace testdata;
using pfworld::Area;
using pfworld::DoorAlongX;

namespace pfcpnttest {

using Cpnt = CKPathFindingCpnt;

TEST(PathFindingCpntRecord, ReadsItsFieldsAndStartsIdle) {
    Cpnt cpnt;
    EXPECT_EQ(Cpnt::kClassId, 2246u);
    for (uint32_t id : {2246u, 6u, 12u}) EXPECT_TRUE(cpnt.IsKindOf(id)) << id;
    EXPECT_EQ(cpnt.m_ui8Slot, Cpnt::kNoSlot);
    EXPECT_EQ(cpnt.m_Mover.m_ui32Flags, CKPFMover::kDefaultFlags);
    EXPECT_EQ(cpnt.m_SavedMover.m_ui32Flags, CKPFMover::kDefaultFlags);
    EXPECT_FLOAT_EQ(cpnt.m_Mover.m_fMaxClimb, 1.0f);
    EXPECT_EQ(cpnt.m_ui32WayClass, 64u);

    PathFindingCpntSpec spec;
    spec.arrivalTolerance = 0.25f;
    spec.moverFlags = 0x1803;
    spec.moverSize = 0.3f;
    spec.heightTolerance = 0.4f;
    spec.maxClimb = 1.5f;
    spec.flags = 0xFFFFFFFF;
    scenetest::TableResolver resolver;
    cpnt.m_ui32Status = 7;
    cpnt.m_Target.m_i16Node = 3;
    ASSERT_TRUE(scenetest::LoadRecord(&cpnt, RecordData(PathFindingCpntRecord(spec)), &resolver));
    EXPECT_FLOAT_EQ(cpnt.m_fArrivalTolerance, 0.25f);
    EXPECT_EQ(cpnt.m_Mover.m_ui32Flags, 0x1803u);
    EXPECT_FLOAT_EQ(cpnt.m_Mover.m_fSize, 0.3f);
    EXPECT_FLOAT_EQ(cpnt.m_Mover.m_fHeightTolerance, 0.4f);
    EXPECT_FLOAT_EQ(cpnt.m_Mover.m_fMaxClimb, 1.5f);
    EXPECT_EQ(cpnt.m_SavedMover.m_ui32Flags, 0x1803u);
    EXPECT_FLOAT_EQ(cpnt.m_SavedMover.m_fSize, 0.3f);
    // Bits 1-3, 5, 6, 8, 9 cleared; request state 1 and path state 1.
    EXPECT_EQ(cpnt.m_ui32Flags, 0xFFFFFC91u);
    EXPECT_EQ(cpnt.GetRequestState(), 1u);
    EXPECT_EQ(cpnt.GetPathState(), 1u);
    EXPECT_EQ(cpnt.m_ui32Status, 0u);
    EXPECT_EQ(cpnt.m_ui32CrossingKey, 64u);
    EXPECT_EQ(cpnt.m_i16NextRouteNode, -1);
    EXPECT_EQ(cpnt.m_Target.m_i16Node, -1);

    ByteWriter expected;
    expected.F32(0.25f).U32(0x1803).F32(0.3f).F32(0.4f).F32(1.5f).U32(0xFFFFFC91);
    EXPECT_EQ(scenetest::SavedRecord(&cpnt), expected.bytes);

    // Other kinds read nothing; a record cut short changes nothing.
    int32_t i32Read = -1;
    EXPECT_TRUE(scenetest::LoadRecord(&cpnt, RecordData(PathFindingCpntRecord(spec)), &resolver, 1, &i32Read));
    EXPECT_EQ(i32Read, 0);
    spec.arrivalTolerance = 9.0f;
    spec.missingBytes = 2;
    EXPECT_FALSE(scenetest::LoadRecord(&cpnt, RecordData(PathFindingCpntRecord(spec)), &resolver));
    EXPECT_FLOAT_EQ(cpnt.m_fArrivalTolerance, 0.25f);
}

// One frame of a character: the target, the step, then the service's searches. A
// character told to walk (PF_OK) is put on its steering point for the next frame.
struct Frame {
    uint32_t status;
    uint32_t path;
};

class PathFollow : public pfworld::NavWorld {
protected:
    // Two 4 x 4 rooms side by side along x, doors both ways over z 1..3 at x = 4. The
    // first room has a blocked cell at column 2, row 2.
    void BuildTwoRooms(uint32_t a_ui32DoorFlags = 6) {
        std::vector<pfworld::Door> doors = {{0, 1, DoorAlongX(3, 1, 3, 0)}, {1, 0, DoorAlongX(4, 1, 3, 1)}};
        doors[0].spec.flags = a_ui32DoorFlags;
        Build({Area{{0, 0, 0}, {"1111", "1111", "11#1", "1111"}}, Area{{4, 0, 0}, {"1111", "1111", "1111", "1111"}}},
              doors);
    }
    // Three 4 x 4 rooms in a row along x, doors over z 1..3 at x = 4 and x = 8.
    void BuildThreeRooms(uint32_t a_ui32FirstDoorFlags = 6) {
        std::vector<pfworld::Door> doors = {{0, 1, DoorAlongX(3, 1, 3, 0)}, {1, 2, DoorAlongX(7, 1, 3, 0)}};
        doors[0].spec.flags = a_ui32FirstDoorFlags;
        Build({Area{{0, 0, 0}, {"1111", "1111", "1111", "1111"}}, Area{{4, 0, 0}, {"1111", "1111", "1111", "1111"}},
               Area{{8, 0, 0}, {"1111", "1111", "1111", "1111"}}},
              doors);
    }

    static void Init(Cpnt* a_pCpnt, float a_fTolerance = 0.01f) {
        scenetest::TableResolver resolver;
        PathFindingCpntSpec spec;
        spec.arrivalTolerance = a_fTolerance;
        ASSERT_TRUE(scenetest::LoadRecord(a_pCpnt, RecordData(PathFindingCpntRecord(spec)), &resolver));
    }

    // Loads the component's record and starts it at the point.
    static void Begin(Cpnt* a_pCpnt, const CVector3& a_Position, float a_fTolerance = 0.01f) {
        Init(a_pCpnt, a_fTolerance);
        CVector3 position = a_Position;
        ASSERT_TRUE(a_pCpnt->StartAt(&position));
    }

    // In the three rooms, from the first toward the third until the first door's crossing.
    void WalkIntoTheFirstCrossing(Cpnt* a_pCpnt) {
        CVector3 position{0.5f, 0.5f, 2.0f};
        Begin(a_pCpnt, position);
        const CVector3 target{10.5f, 0.5f, 2.5f};
        for (int i = 0; i < 10 && a_pCpnt->GetPathState() != 6u; ++i) Walk(a_pCpnt, &position, target);
        ASSERT_EQ(a_pCpnt->GetPathState(), 6u);
    }

    Frame Walk(Cpnt* a_pCpnt, CVector3* a_pPosition, const CVector3& a_Target) {
        EXPECT_TRUE(a_pCpnt->MoveToNode(&a_Target, -1));
        const uint32_t ui32Status = a_pCpnt->Step(a_pPosition);
        Update();
        if (ui32Status & PF_OK) *a_pPosition = a_pCpnt->m_SteeringPoint;
        return {ui32Status, a_pCpnt->GetPathState()};
    }

    uint32_t BusySlots() const {
        uint32_t n = 0;
        for (const CKPFSearchSlot& slot : m_pService->m_aSlots) n += slot.IsIdle() ? 0 : 1;
        return n;
    }
};

TEST_F(PathFollow, WalksStraightToATargetInItsOwnAreaWithoutASearch) {
    BuildTwoRooms();
    Cpnt cpnt;
    CVector3 position{0.5f, 0.5f, 0.5f};
    Begin(&cpnt, position);
    EXPECT_EQ(cpnt.GetPathState(), 2u);
    const CVector3 target{3.5f, 0.5f, 0.5f};
    ASSERT_TRUE(cpnt.MoveToNode(&target, -1));
    EXPECT_EQ(cpnt.GetRequestState(), 5u);
    EXPECT_EQ(cpnt.Step(&position), 130u);
    EXPECT_EQ(cpnt.GetPathState(), 4u);
    EXPECT_EQ(cpnt.GetRequestState(), 2u);
    EXPECT_EQ(cpnt.m_ui8Slot, Cpnt::kNoSlot);
    EXPECT_EQ(BusySlots(), 0u);
    EXPECT_FLOAT_EQ(cpnt.m_SteeringPoint.x, 3.5f);
    EXPECT_FLOAT_EQ(cpnt.m_SteeringPoint.z, 0.5f);

    // Arrival: the steering point reached ends the walk.
    position = cpnt.m_SteeringPoint;
    EXPECT_EQ(cpnt.Step(&position), 130u);
    EXPECT_EQ(cpnt.GetPathState(), 3u);

    // Around the blocked cell the swept line is not clear: a route is asked for.
    const CVector3 behind{2.5f, 0.5f, 3.5f};
    position = CVector3{2.5f, 0.5f, 0.5f};
    ASSERT_TRUE(cpnt.StartAt(&position));
    ASSERT_TRUE(cpnt.MoveToNode(&behind, -1));
    EXPECT_EQ(cpnt.Step(&position), 516u);
    EXPECT_EQ(cpnt.GetPathState(), 5u);
    EXPECT_EQ(BusySlots(), 1u);
    cpnt.Stop();
    EXPECT_EQ(BusySlots(), 0u);
    EXPECT_EQ(cpnt.GetPathState(), 2u);
    EXPECT_EQ(cpnt.GetRequestState(), 1u);
}

TEST_F(PathFollow, WalksThroughAnOpenDoorDirectly) {
    BuildTwoRooms();
    Cpnt cpnt;
    CVector3 position{1.5f, 0.5f, 1.5f};
    Begin(&cpnt, position);
    const CVector3 target{6.5f, 0.5f, 1.5f};
    EXPECT_EQ(Walk(&cpnt, &position, target).status, 194u);
    EXPECT_EQ(cpnt.GetPathState(), 4u);
    EXPECT_TRUE(cpnt.m_ui32Flags & Cpnt::kSingleCrossing);
    EXPECT_EQ(cpnt.m_ui32CrossingKey, 1u);
    EXPECT_EQ(BusySlots(), 0u);
    const CKPFWallTest wallTest{0.3f, 1.0f};
    EXPECT_EQ(cpnt.GetPathStatus(&wallTest), 1u);
    // At the target in the next room.
    const Frame arrival = Walk(&cpnt, &position, target);
    EXPECT_EQ(arrival.status, 130u);
    EXPECT_EQ(arrival.path, 3u);
    EXPECT_EQ(cpnt.m_Current.m_i16Node, 1);
}

// How the target moved since the travel was decided (tolerance 0.04 in squared distance).
struct TargetMove {
    const char* name;
    float dx;
    uint32_t request;
};

TEST_F(PathFollow, JudgesHowTheTargetMoved) {
    BuildTwoRooms();
    const TargetMove cases[] = {
        {"within the tolerance", 0.1f, 2},
        {"beyond the tolerance in its cell", 0.4f, 3},
        {"into another cell", 1.0f, 4},
        {"into another area", 4.0f, 5},
    };
    for (const TargetMove& c : cases) {
        Cpnt cpnt;
        CVector3 position{0.5f, 0.5f, 0.5f};
        Begin(&cpnt, position, 0.04f);
        const CVector3 target{1.5f, 0.5f, 3.5f};
        EXPECT_EQ(Walk(&cpnt, &position, target).status, 130u) << c.name;
        const CVector3 moved{target.x + c.dx, target.y, target.z};
        ASSERT_TRUE(cpnt.MoveToNode(&moved, -1)) << c.name;
        EXPECT_EQ(cpnt.GetRequestState(), c.request) << c.name;
        const bool bReplaced = c.request != 2;
        EXPECT_FLOAT_EQ(cpnt.m_Reference.m_Point.x, bReplaced ? moved.x : target.x) << c.name;
    }
}

TEST_F(PathFollow, UnchangedTargetTakesNoSearch) {
    BuildTwoRooms();
    Cpnt cpnt;
    CVector3 position{0.5f, 0.5f, 0.5f};
    Begin(&cpnt, position, 0.04f);
    const CVector3 target{1.5f, 0.5f, 3.5f};
    ASSERT_EQ(cpnt.MoveToNode(&target, -1), true);
    ASSERT_EQ(cpnt.Step(&position), 130u);
    const CVector3 nudged{1.6f, 0.5f, 3.5f};
    ASSERT_TRUE(cpnt.MoveToNode(&nudged, -1));
    EXPECT_EQ(cpnt.GetRequestState(), 2u);
    position = CVector3{1.0f, 0.5f, 1.0f};
    EXPECT_EQ(cpnt.Step(&position), 130u);
    EXPECT_EQ(cpnt.GetPathState(), 4u);
    EXPECT_EQ(BusySlots(), 0u);
    // The steering point stays on the target the travel was decided for.
    EXPECT_FLOAT_EQ(cpnt.m_SteeringPoint.x, 1.5f);
}

TEST_F(PathFollow, ReplansWhenTheStraightLineGetsBlockedOnlyWhenAskedToRecheck) {
    BuildTwoRooms();
    for (uint32_t ui32Recheck : {0u, 1u}) {
        Cpnt cpnt;
        PathFindingCpntSpec spec;
        spec.moverFlags = CKPFMover::kDefaultFlags | CKPFMover::kHonourBlocked;
        spec.flags = ui32Recheck;
        scenetest::TableResolver resolver;
        ASSERT_TRUE(scenetest::LoadRecord(&cpnt, RecordData(PathFindingCpntRecord(spec)), &resolver));
        CVector3 position{0.5f, 0.5f, 0.5f};
        ASSERT_TRUE(cpnt.StartAt(&position));
        const CVector3 target{3.5f, 0.5f, 0.5f};
        ASSERT_EQ(Walk(&cpnt, &position, target).status, 130u);
        position = CVector3{0.6f, 0.5f, 0.5f};  // not there yet
        const CVector3 blockMin{1.2f, 0.0f, 0.2f}, blockMax{1.8f, 2.0f, 0.8f};
        m_pService->SetAreaBlocked(0, &blockMin, &blockMax, true);
        EXPECT_TRUE(cpnt.MoveToNode(&target, -1));
        EXPECT_EQ(cpnt.Step(&position), ui32Recheck ? 516u : 130u) << ui32Recheck;
        EXPECT_EQ(cpnt.GetPathState(), ui32Recheck ? 5u : 4u) << ui32Recheck;
        m_pService->SetAreaBlocked(0, &blockMin, &blockMax, false);
    }
}

TEST_F(PathFollow, FollowsARouteThroughAreasFrameByFrame) {
    BuildThreeRooms();
    Cpnt cpnt;
    CVector3 position{0.5f, 0.5f, 2.0f};
    Begin(&cpnt, position);
    const CVector3 target{10.5f, 0.5f, 2.5f};
    std::vector<Frame> frames;
    std::vector<int16_t> nodes;
    for (int i = 0; i < 40 && (frames.empty() || frames.back().path != 3u); ++i) {
        frames.push_back(Walk(&cpnt, &position, target));
        nodes.push_back(cpnt.m_Current.m_i16Node);
    }
    std::string seen;
    for (const Frame& f : frames) seen += std::to_string(f.status) + "/" + std::to_string(f.path) + " ";
    // The route search, the first leg's search, a walk to the first door's leg end, the
    // crossing (path state 6) while the next leg is searched, the walk through the middle
    // room, the second crossing, and the last leg straight to the target.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{516, 5}, {260, 5}, {2, 5}, {66, 6},
                                                                 {2, 5},   {66, 6},   {130, 5}, {130, 3}};
    std::string wanted;
    for (auto [status, path] : expected) wanted += std::to_string(status) + "/" + std::to_string(path) + " ";
    EXPECT_EQ(seen, wanted);
    EXPECT_EQ(nodes, (std::vector<int16_t>{0, 0, 0, 0, 1, 1, 2, 2}));
    EXPECT_FLOAT_EQ(position.x, target.x);
    EXPECT_EQ(BusySlots(), 0u);
    EXPECT_EQ(cpnt.m_ui8Slot, Cpnt::kNoSlot);
}

// The way to the steering point after a crossing of any key, by the height between the
// character and the point (no grounds and no walls here: the heights stay as they are).
struct Rise {
    float from;
    float to;
    uint32_t way;
};

TEST_F(PathFollow, ClassifiesTheWayAfterACrossingByItsRise) {
    BuildThreeRooms(7);  // the first door chooses among a list of crossings
    Cpnt cpnt;
    ASSERT_NO_FATAL_FAILURE(WalkIntoTheFirstCrossing(&cpnt));
    EXPECT_EQ(cpnt.m_ui32CrossingKey, 128u);
    EXPECT_FALSE(cpnt.m_ui32Flags & Cpnt::kSingleCrossing);
    const CKPFWallTest wallTest{0.3f, 1.0f};
    const Rise cases[] = {{0.5f, 0.6f, 32}, {0.5f, 1.0f, 2}, {0.1f, 1.5f, 4}, {1.5f, 0.5f, 16}};
    for (const Rise& c : cases) {
        cpnt.m_ui32WayClass = Cpnt::kWayUnknown;
        cpnt.m_Current.m_Point.y = c.from;
        cpnt.m_SteeringPoint.y = c.to;
        EXPECT_EQ(cpnt.GetPathStatus(&wallTest), c.way) << c.from << " to " << c.to;
        cpnt.m_SteeringPoint.y = 0.5f;
        EXPECT_EQ(cpnt.GetPathStatus(&wallTest), c.way) << "cached";
    }
}

TEST_F(PathFollow, TheTwentyFirstReplanFindsNoSlotAndRetriesOnItsNextStep) {
    BuildThreeRooms();
    std::vector<Cpnt> cpnts(21);
    CVector3 position{0.5f, 0.5f, 2.0f};
    const CVector3 target{10.5f, 0.5f, 2.5f};
    for (Cpnt& cpnt : cpnts) {
        Init(&cpnt);
        ASSERT_TRUE(cpnt.StartAt(&position));
        ASSERT_TRUE(cpnt.MoveToNode(&target, -1));
    }
    for (size_t i = 0; i < 20; ++i) EXPECT_EQ(cpnts[i].Step(&position), 516u) << i;
    Cpnt& last = cpnts[20];
    EXPECT_EQ(last.Step(&position), 33u);
    EXPECT_EQ(last.GetPathState(), 0u);
    EXPECT_EQ(last.m_ui8Slot, Cpnt::kNoSlot);
    cpnts[0].Stop();
    // The retry keeps the failure bit of the last answer while its search is pending.
    EXPECT_EQ(last.Step(&position), 517u);
    EXPECT_EQ(last.GetPathState(), 5u);
    EXPECT_EQ(last.m_ui8Slot, 0u);
}

// Where the character stands off the navigation data.
struct OffData {
    const char* name;
    CVector3 position;
    uint32_t backStatus;  // once back on the data: straight on, or a route around the block
    uint32_t backPath;
};

TEST_F(PathFollow, FindsAWayBackOntoTheNavigationData) {
    BuildTwoRooms();
    const OffData cases[] = {
        {"beside every area", {-1.0f, 0.5f, 2.5f}, 130, 4},
        {"in a blocked cell", {2.5f, 0.5f, 2.5f}, 516, 5},
    };
    for (const OffData& c : cases) {
        Cpnt cpnt;
        Init(&cpnt);
        CVector3 start{0.5f, 0.5f, 0.5f};
        ASSERT_TRUE(cpnt.StartAt(&start));
        const CVector3 target{0.5f, 0.5f, 3.5f};
        ASSERT_TRUE(cpnt.MoveToNode(&target, -1));
        CVector3 position = c.position;
        EXPECT_EQ(cpnt.Step(&position), 10u) << c.name;
        EXPECT_EQ(cpnt.GetPathState(), 7u) << c.name;
        EXPECT_EQ(cpnt.GetRequestState(), 5u) << c.name;
        CKPFPosition back = At(cpnt.m_SteeringPoint.x, cpnt.m_SteeringPoint.y, cpnt.m_SteeringPoint.z);
        EXPECT_EQ(back.m_i16Node, 0) << c.name;
        const CKPFMover mover = Mover(cpnt.m_Mover.m_fSize);
        EXPECT_TRUE(m_pService->IsWalkable(&back, &mover)) << c.name;
        // Back on the data the walk goes on.
        position = cpnt.m_SteeringPoint;
        EXPECT_EQ(cpnt.Step(&position), c.backStatus) << c.name;
        EXPECT_EQ(cpnt.GetPathState(), c.backPath) << c.name;
    }
}

TEST_F(PathFollow, StartOffTheDataAndNoWayBackGiveNine) {
    Build({Area{{0, 0, 0}, {"##", "##"}}}, {});
    Cpnt cpnt;
    Init(&cpnt);
    CVector3 position{20.0f, 0.5f, 20.0f};
    EXPECT_FALSE(cpnt.StartAt(&position));
    EXPECT_EQ(cpnt.m_ui32Status, 9u);
    EXPECT_EQ(cpnt.GetPathState(), 7u);
    const CVector3 target{0.5f, 0.5f, 0.5f};
    EXPECT_FALSE(cpnt.MoveToNode(&target, -1));
    EXPECT_EQ(cpnt.m_ui32Status, 17u);
    EXPECT_EQ(cpnt.GetRequestState(), 0u);
    EXPECT_EQ(cpnt.Step(&position), 9u);
}

TEST_F(PathFollow, WaitsAtAClosedDoorAndGoesOnWhenItOpens) {
    BuildTwoRooms(2);  // open at the start, closed now
    Cpnt cpnt;
    CVector3 position{0.5f, 0.5f, 0.5f};
    Begin(&cpnt, position);
    const CVector3 target{6.5f, 0.5f, 2.0f};
    std::vector<uint32_t> statuses;
    for (int i = 0; i < 30; ++i) {
        const Frame f = Walk(&cpnt, &position, target);
        statuses.push_back(f.status);
        EXPECT_NE(f.path, 6u) << "frame " << i;
        EXPECT_EQ(cpnt.m_Current.m_i16Node, 0) << "frame " << i;
        EXPECT_LE(position.x, 4.0f) << "frame " << i;
    }
    // The first search fails, the retry through closed doors finds the way, and at the
    // door's leg end the character replans again.
    // The first search fails (516, then 1 seen), the retry through closed doors keeps the
    // failure bit while pending (517, 261), the first point is the door's leg end (2), and
    // standing there the character replans as long as the door stays closed.
    const std::vector<uint32_t> expected = {516, 517, 261, 2, 516, 517, 261, 516, 517, 261};
    EXPECT_EQ(std::vector<uint32_t>(statuses.begin(), statuses.begin() + 10), expected);
    EXPECT_GE(position.x, 3.0f);

    m_Doors[0].SetOpen(true);
    for (int i = 0; i < 30 && cpnt.GetPathState() != 3u; ++i) Walk(&cpnt, &position, target);
    EXPECT_EQ(cpnt.GetPathState(), 3u);
    EXPECT_EQ(cpnt.m_ui32Status, 130u);
    EXPECT_EQ(cpnt.m_Current.m_i16Node, 1);
}

// Grounds at height 0.5 under the first door's leg end (x 3.5) and the next leg's start
// (x 4.5): the near one over x 0..4 may carry a wall on its edge x = 4, met from the
// character's side; a narrow ledge over x 3.75..4 may stand higher with a free edge there.
// Both points drop to 0.49, so the casts meet the wall half way at 0.24 (lowered) and
// 0.74 (raised), reaching 1 above.
struct WallCase {
    const char* name;
    std::vector<std::array<uint16_t, 2>> freeEdges;  // of the near ground: 2 -> 1 is x = 4
    std::vector<HeightWallSpec> heightWalls;
    float ledgeY;  // 0: no ledge
    uint32_t way;
};

class WaysPastWalls : public PathFollow, public testing::WithParamInterface<WallCase> {
protected:
    void SetUp() override {
        PathFollow::SetUp();
        if (HasFatalFailure()) return;
        m_Walls.Open();
    }
    void TearDown() override {
        m_Walls.Close();
        PathFollow::TearDown();
    }
    walltest::GroundLevel m_Walls;
};

TEST_P(WaysPastWalls, AWallBetweenTheCharacterAndItsSteeringPointIsTooHigh) {
    const WallCase& c = GetParam();
    BuildThreeRooms(7);
    GroundSpec near = walltest::Rectangle(0, 0, 4, 4, 0.5f);
    near.freeEdges = c.freeEdges;
    near.heightWalls = c.heightWalls;
    ASSERT_NE(m_Walls.AddGround(near), nullptr);
    ASSERT_NE(m_Walls.AddGround(walltest::Rectangle(4, 0, 12, 4, 0.5f)), nullptr);
    if (c.ledgeY > 0) {
        GroundSpec ledge = walltest::Rectangle(3.75f, 0, 4, 4, c.ledgeY);
        ledge.freeEdges = {{2, 1}};
        ASSERT_NE(m_Walls.AddGround(ledge), nullptr);
    }
    Cpnt cpnt;
    ASSERT_NO_FATAL_FAILURE(WalkIntoTheFirstCrossing(&cpnt));
    ASSERT_EQ(cpnt.m_ui32CrossingKey, 128u);
    ASSERT_FLOAT_EQ(cpnt.m_Current.m_Point.x, 3.5f);
    ASSERT_FLOAT_EQ(cpnt.m_SteeringPoint.x, 4.5f);
    const CKPFWallTest wallTest{0.3f, 1.0f};
    EXPECT_EQ(cpnt.GetPathStatus(&wallTest), c.way);
}

INSTANTIATE_TEST_SUITE_P(
    AfterACrossing, WaysPastWalls,
    testing::Values(WallCase{"no_wall", {}, {}, 0, 32}, WallCase{"free_edge_across_the_way", {{2, 1}}, {}, 0, 4},
                    WallCase{"height_wall_across_the_way", {}, {HeightWallSpec{2, 1, 2, 2}}, 0, 4},
                    WallCase{"free_edge_behind_the_character", {{0, 3}}, {}, 0, 32},
                    WallCase{"ledge_only_the_raised_cast_reaches", {}, {}, 1.5f, 4},
                    WallCase{"ledge_above_both_casts", {}, {}, 2.0f, 32}),
    [](const testing::TestParamInfo<WallCase>& a_Info) { return std::string(a_Info.param.name); });

// At the first door's leg end with the door open: a mover changed since the travel
// started waits there while the key it started with lacks a bit of the crossing's key.
struct KeyWait {
    const char* name;
    uint8_t startKey;  // the mover's key byte at StartAt
    uint8_t nowKey;    // the key byte it searches and walks with
    float nowSize;
    bool waits;
};

TEST_F(PathFollow, WaitsAtALegEndWhileTheKeyItStartedWithMissesTheCrossing) {
    constexpr uint8_t kCrossingKey = 0x41;
    const KeyWait cases[] = {
        {"another size, the keys fit", kCrossingKey, kCrossingKey, 0.25f, false},
        {"the same mover", kCrossingKey, kCrossingKey, 0.2f, false},
        {"a key gained after the start", 0x01, kCrossingKey, 0.2f, true},
    };
    std::vector<pfworld::Door> doors = {{0, 1, DoorAlongX(3, 1, 3, 0)}, {1, 2, DoorAlongX(7, 1, 3, 0)}};
    doors[0].spec.crossings[0].key = kCrossingKey;
    Build({Area{{0, 0, 0}, {"1111", "1111", "1111", "1111"}}, Area{{4, 0, 0}, {"1111", "1111", "1111", "1111"}},
           Area{{8, 0, 0}, {"1111", "1111", "1111", "1111"}}},
          doors);
    for (const KeyWait& c : cases) {
        Cpnt cpnt;
        Init(&cpnt);
        const uint32_t ui32Kinds = CKPFMover::kDefaultFlags & CKPFMover::kKindMask;
        cpnt.m_Mover.m_ui32Flags = ui32Kinds | (uint32_t{c.startKey} << CKPFMover::kKeyShift);
        cpnt.m_Mover.m_fSize = 0.2f;
        CVector3 position{0.5f, 0.5f, 2.0f};
        ASSERT_TRUE(cpnt.StartAt(&position)) << c.name;
        cpnt.m_Mover.m_ui32Flags = ui32Kinds | (uint32_t{c.nowKey} << CKPFMover::kKeyShift);
        cpnt.m_Mover.m_fSize = c.nowSize;
        const CVector3 target{10.5f, 0.5f, 2.5f};
        for (int i = 0; i < 10 && !(cpnt.m_ui32Flags & Cpnt::kAtLegEnd); ++i) Walk(&cpnt, &position, target);
        ASSERT_TRUE(cpnt.m_ui32Flags & Cpnt::kAtLegEnd) << c.name;
        ASSERT_EQ(cpnt.m_i16NextRouteNode, 1) << c.name;
        const CVector3 legEnd = cpnt.m_SteeringPoint;
        for (int i = 0; i < 3; ++i) {
            const Frame f = Walk(&cpnt, &position, target);
            EXPECT_EQ(f.status, c.waits ? 2u : 66u) << c.name << " frame " << i;
            EXPECT_EQ(f.path, c.waits ? 5u : 6u) << c.name << " frame " << i;
            if (!c.waits) break;
            EXPECT_FLOAT_EQ(cpnt.m_SteeringPoint.x, legEnd.x) << c.name;
            EXPECT_FLOAT_EQ(cpnt.m_SteeringPoint.z, legEnd.z) << c.name;
            EXPECT_TRUE(cpnt.m_ui32Flags & Cpnt::kAtLegEnd) << c.name;
        }
        if (!c.waits) EXPECT_EQ(cpnt.m_ui32CrossingKey, kCrossingKey) << c.name;
    }
}

}  // namespace pfcpnttest
