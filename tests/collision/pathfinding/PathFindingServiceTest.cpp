// The path-finding service seen from outside: what it reads from its level record (and
// refuses), its place in the directory, and its queries on small levels drawn as text:
// locating points, standing at doorways and borders, walking straight and through doors,
// snapping and nearest positions, and blocking areas across several grids.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "collision/pathfinding/PFCellSize.h"
#include "collision/pathfinding/CKPathFindingCpnt.h"
#include "PathFindingWorld.h"
#include "gameplay/interfaces/CKSrvPathFindingInterface.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "support/graphics/RecordingCollision.h"

using namespace testdata;
using namespace navtest;
using pfworld::Area;
using pfworld::DoorAlongX;

namespace pfservicetest {

// Two rooms side by side along x, joined both ways by a door over z 1..3 at x = 4. The
// first room has a blocked cell at (2, 2), the second one at (0, 3).
class TwoRooms : public pfworld::NavWorld {
protected:
    // Door 0 leads from room 0 to room 1 and door 1 leads back, so the tests below close or resize
    // m_Doors[0] to act on the way out of room 0. In the drawings a row is one step in z and a
    // character one step in x, so the '#' in room 1 stands at x 4..5, z 3..4 of the world. With
    // a_bQuadTree false the record names no root children, and a lookup has nothing but its hint
    // to go on.
    void BuildRooms(bool a_bQuadTree = true) {
        Build({Area{{0, 0, 0}, {"1111", "1111", "11#1", "1111"}}, Area{{4, 0, 0}, {"1111", "1111", "1111", "#111"}}},
              {{0, 1, DoorAlongX(3, 1, 3, 0)}, {1, 0, DoorAlongX(4, 1, 3, 1)}}, a_bQuadTree);
    }
};

// SetUp has only created the service and run Init, so all of this must hold before a level record
// is read.
TEST_F(TwoRooms, StandsInTheDirectoryAndAnswersItsKinds) {
    EXPECT_EQ(CKYellowPages::GetSrvPathFinding(), m_pService);
    EXPECT_EQ(GetSrvPathFindingInterface(), m_pService);
    EXPECT_EQ(m_pService->m_i32Order, 140);
    EXPECT_EQ(CKSrvPathFinding::kClassId, 385u);
    for (uint32_t id : {385u, 1022u, 12u}) EXPECT_TRUE(m_pService->IsKindOf(id)) << id;
    EXPECT_FALSE(m_pService->IsOwnedByLevel());
}

TEST_F(TwoRooms, ReadsItsNodesAndCellSizeAndSavesThemWithoutTheRoot) {
    BuildRooms();
    ASSERT_EQ(m_pService->GetNodeCount(), 2);
    EXPECT_EQ(m_pService->GetNode(0), &m_Nodes[0]);
    // Loading writes each node's place in the list back into the node. The second load below lists
    // the same two nodes in the opposite order, so m_Nodes[1] must then carry index 0 instead of
    // 1.
    EXPECT_EQ(m_Nodes[1].m_ui16NodeIndex, 1);
    EXPECT_EQ(m_pService->GetNode(2), nullptr);
    EXPECT_EQ(m_pService->GetNode(-1), nullptr);
    EXPECT_EQ(m_pService->m_QuadTreeRoot.m_i32HalfWidth, 1000);

    NavServiceSpec spec;
    spec.nodes = {1, 0};
    spec.cellSize = 0.5f;
    ASSERT_TRUE(LoadService(spec));
    EXPECT_EQ(m_pService->GetNode(0), &m_Nodes[1]);
    EXPECT_EQ(m_Nodes[1].m_ui16NodeIndex, 0);
    // The cell size is a global that the load sets together with two derived values: 0.5 gives a
    // half of 0.25 and an inverse of 2. Because it outlives the service, the fixture's TearDown
    // puts it back to 1 for the tests that follow.
    EXPECT_EQ(g_fPFCellSize, 0.5f);
    EXPECT_EQ(g_fPFHalfCellSize, 0.25f);
    EXPECT_EQ(g_fPFInvCellSize, 2.0f);
    // Without a reference writer the nodes go out as null references.
    ByteWriter expected;
    // The saved form is the count, one reference per node and the cell size. The quadtree root is
    // read from a level record but does not go out again, so a saved record is shorter than the
    // one that was loaded.
    expected.U32(2).Ref(kNoRef).Ref(kNoRef).F32(0.5f);
    EXPECT_EQ(scenetest::SavedRecord(m_pService), expected.bytes);
    // Other kinds read nothing.
    EXPECT_TRUE(scenetest::LoadRecord(m_pService, {}, &m_Resolver, 1));
    EXPECT_EQ(m_pService->GetNodeCount(), 2);
}

// One damaged record, with a part of the error text expected for it.
struct Refusal {
    const char* name;
    NavServiceSpec spec;
    const char* message;  // null: a short read
};

TEST_F(TwoRooms, RefusesBadRecordsAndKeepsNoNavigationData) {
    BuildRooms();
    const std::array<int32_t, 4> leaves{LeafRef(), LeafRef(), LeafRef(), LeafRef()};
    // Starts from a record that loads and applies one change to it, so each case below has a
    // single reason to be refused. An empty change gives the good record itself.
    auto spec = [&](auto a_Change) {
        NavServiceSpec s;
        s.nodes = {0, 1};
        s.rootChildren = leaves;
        s.halfWidth = s.halfDepth = 1000;
        a_Change(s);
        return s;
    };
    // The first group breaks the node list, the next one the quadtree and the cell size, and the
    // last three cut the record short. missingBytes counts back from the end: 2 falls inside the
    // closing four-byte cell size, 20 reaches into the root before it, and 100 reaches back to the
    // count.
    const Refusal cases[] = {
        {"501 nodes", spec([](NavServiceSpec& s) { s.nodeCount = 501; }), "more than 500"},
        {"a count past the file", spec([](NavServiceSpec& s) { s.nodeCount = 40; }), "do not fit"},
        {"a door for a node", spec([&](NavServiceSpec& s) { s.nodes[1] = DoorRef(0); }), "not of class 1036"},
        {"a null node", spec([](NavServiceSpec& s) { s.nodes[0] = kNoRef; }), "names no node"},
        {"a node listed twice", spec([](NavServiceSpec& s) { s.nodes = {1, 0, 1}; }), "listed again"},
        {"a node for a quadtree child", spec([](NavServiceSpec& s) { s.rootChildren[2] = 0; }), "quadtree"},
        {"cell size 0", spec([](NavServiceSpec& s) { s.cellSize = 0.0f; }), "cell size"},
        {"a negative cell size", spec([](NavServiceSpec& s) { s.cellSize = -1.0f; }), "cell size"},
        {"cell size NaN", spec([](NavServiceSpec& s) { s.cellSize = std::nanf(""); }), "cell size"},
        {"cut in the root", spec([](NavServiceSpec& s) { s.missingBytes = 20; }), nullptr},
        {"cut in the cell size", spec([](NavServiceSpec& s) { s.missingBytes = 2; }), nullptr},
        {"cut in the count", spec([](NavServiceSpec& s) { s.missingBytes = 100; }), nullptr},
    };
    for (const Refusal& c : cases) {
        // A good load comes before each bad one. Without it the checks below would pass on a
        // service that was empty anyway; with it they show that a refused load also drops the
        // nodes, the root and the cell size of the level before.
        ASSERT_TRUE(LoadService(spec([](NavServiceSpec&) {}))) << c.name;
        ASSERT_EQ(m_pService->GetNodeCount(), 2) << c.name;
        ExpectRefused(m_pService, RecordData(NavServiceRecord(c.spec)), c.name, c.message, &m_Resolver);
        EXPECT_EQ(m_pService->GetNodeCount(), 0) << c.name;
        EXPECT_EQ(m_pService->m_ppNodes, nullptr) << c.name;
        EXPECT_EQ(m_pService->m_QuadTreeRoot.m_apChildren[0], nullptr) << c.name;
        EXPECT_EQ(m_pService->m_QuadTreeRoot.m_i32HalfWidth, 0) << c.name;
        EXPECT_EQ(g_fPFCellSize, 1.0f) << c.name;
        // The same point lay in room 0 a moment ago, so -1 shows that a lookup on the emptied
        // service fails cleanly and does not reach the old nodes.
        EXPECT_EQ(At(1, 1, 1).m_i16Node, -1) << c.name;
    }
}

TEST_F(TwoRooms, LocatesThroughTheHintsDoorsWithoutTheQuadTree) {
    BuildRooms(false);
    // The hint goes in as the position's node index, and node is what the lookup must leave there,
    // with -1 for a failure.
    struct Case {
        const char* name;
        CVector3 point;
        int16_t hint;
        int16_t node;
    };
    // With no quadtree, a lookup can try the hinted node and the nodes its doors lead to. Point
    // (5, 1, 2) with hint 0 is outside room 0, whose box ends at x = 4, but door 0 leads to room
    // 1, which holds it. Hint 2 is one past the last node and must count as no hint. The boxes are
    // 2 high, so y = 3 is above both.
    const Case cases[] = {
        {"inside the hint", {1, 1, 1}, 0, 0},
        {"through the hint's door", {5, 1, 2}, 0, 1},
        {"back through the other door", {1, 1, 1}, 1, 0},
        {"no hint, no quadtree", {5, 1, 2}, -1, -1},
        {"a hint past the nodes", {5, 1, 2}, 2, -1},
        {"above every box", {5, 3, 2}, 0, -1},
    };
    for (const Case& c : cases) {
        CKPFPosition position;
        position.Set(&c.point, c.hint);
        EXPECT_EQ(m_pService->Locate(&position), c.node >= 0) << c.name;
        // A failed lookup must overwrite the hint with -1. Otherwise a caller that ignores the
        // return value would go on with a node that does not hold the point.
        EXPECT_EQ(position.m_i16Node, c.node) << c.name;
    }
}

TEST_F(TwoRooms, LocatesThroughTheQuadTreeAndAnswersTheInterface) {
    BuildRooms();
    // At passes -1 as the hint, so these answers come from the quadtree and not from a
    // neighbouring door.
    EXPECT_EQ(At(5, 1, 2).m_i16Node, 1);
    EXPECT_EQ(At(1, 1, 3).m_i16Node, 0);
    EXPECT_EQ(At(-1, 1, 2).m_i16Node, -1);
    // The layers below collision ask through the interface.
    const CVector3 point{6, 1, 1};
    // Starts on the index of the other room, so the 1 expected below can only have been written by
    // the call.
    int16_t i16Node = 0;
    EXPECT_TRUE(srv_pathfinding::Locate(&point, &i16Node));
    EXPECT_EQ(i16Node, 1);
    float fTop = 0.0f;
    EXPECT_TRUE(srv_pathfinding::GetNodeMaxHeight(1, &fTop));
    EXPECT_EQ(fTop, 2.0f);
    EXPECT_FALSE(srv_pathfinding::GetNodeMaxHeight(2, &fTop));
}

// A disc of radius size at the point, tested in the given node. The node is set directly and not
// looked up, which lets the last case name room 1 for a point on its outermost corner.
struct WalkCase {
    const char* name;
    CVector3 point;
    float size;
    bool walkable;
    int16_t node = 0;
};

TEST_F(TwoRooms, WalkableAtDoorwaysBordersAndBlockedCells) {
    BuildRooms();
    // The size acts as a radius. At x = 3.9 a disc of 0.3 reaches 4.2, past room 0's border, which
    // is allowed only near door 0's span of z 1..3: 0.85 is still close enough, 0.75 is not.
    // Corners are measured by true distance to the blocked cell's corner at (2, 2): from (1.75,
    // 1.75) it is about 0.35 and clear, from (1.8, 1.8) about 0.28 and touching.
    const WalkCase cases[] = {
        {"open floor", {1.5f, 1, 0.5f}, 0.3f, true},
        {"past the first column", {0.1f, 1, 0.5f}, 0.3f, false},
        {"past the last column beside the open room", {3.9f, 1, 0.5f}, 0.3f, false},
        {"in the doorway", {3.9f, 1, 2}, 0.3f, true},
        {"in the doorway's margin", {3.9f, 1, 0.85f}, 0.3f, true},
        {"just outside the margin", {3.9f, 1, 0.75f}, 0.3f, false},
        {"reaching the blocked cell", {1.8f, 1, 2.5f}, 0.3f, false},
        {"a small disc beside the blocked cell", {1.85f, 1, 2.5f}, 0.1f, true},
        {"clear of the blocked diagonal", {1.75f, 1, 1.75f}, 0.3f, true},
        {"reaching the blocked diagonal", {1.8f, 1, 1.8f}, 0.3f, false},
        {"in the blocked cell", {2.5f, 1, 2.5f}, 0.1f, false},
        {"past the last row", {1.5f, 1, 3.9f}, 0.3f, false},
        {"on the maximum corner", {8, 1, 4}, 0.0f, true, 1},
    };
    for (const WalkCase& c : cases) {
        CKPFPosition position;
        position.Set(&c.point, c.node);
        const CKPFMover mover = Mover(c.size);
        EXPECT_EQ(m_pService->IsWalkable(&position, &mover), c.walkable) << c.name;
    }
    // A closed door, or one the mover does not fit, leaves the border test alone.
    const CKPFPosition doorway = At(3.9f, 1, 2);
    CKPFMover mover = Mover(0.3f);
    m_Doors[0].SetOpen(false);
    EXPECT_FALSE(m_pService->IsWalkable(&doorway, &mover));
    // Opened again before the size limit is lowered, so the second refusal is due to the limit of
    // 0.2 against a mover of 0.3 and not to the closed door.
    m_Doors[0].SetOpen(true);
    m_Doors[0].m_Admission.m_fSize = 0.2f;
    EXPECT_FALSE(m_pService->IsWalkable(&doorway, &mover));
    // Movers that ignore the blocked bit walk over blocked cells.
    const CVector3 min{0.2f, 0, 0.2f}, max{0.8f, 1, 0.8f};
    // The box stays inside cell (0, 0), so that single cell is marked. This mark is separate from
    // a '#' in the drawing: the cases above show that a '#' stops this same mover, while the mark
    // stops it only once kHonourBlocked is set. The disc of 0.3 at (0.5, 0.5) also stays within
    // that cell, so no neighbour affects the answer.
    m_Nodes[0].m_Grid.SetBoxBlocked(&min, &max, true);
    const CKPFPosition corner = At(0.5f, 1, 0.5f);
    EXPECT_TRUE(m_pService->IsWalkable(&corner, &mover));
    mover.m_ui32Flags |= CKPFMover::kHonourBlocked;
    EXPECT_FALSE(m_pService->IsWalkable(&corner, &mover));
}

TEST_F(TwoRooms, TheLayersBelowTestCellsAndTakeFollowersThroughTheServiceInterface) {
    BuildRooms();
    // Calls go through the interface pointer to cover what a caller that knows nothing of
    // CKSrvPathFinding can do.
    CKSrvPathFindingInterface* pInterface = m_pService;
    const CVector3 min{0.2f, 0, 0.2f}, max{0.8f, 1, 0.8f};
    m_Nodes[0].m_Grid.SetBoxBlocked(&min, &max, true);
    const CVector3 corner{0.5f, 1, 0.5f}, open{2.5f, 1, 0.5f};
    int16_t i16Node = -1;
    ASSERT_TRUE(pInterface->Locate(&corner, &i16Node));
    // The 2 is one of the mover's kind bits. The same cell passes or fails depending on the
    // honour-blocked bit alone, and the unmarked cell (2, 0) passes with that bit set.
    EXPECT_TRUE(pInterface->IsCellPassable(&corner, i16Node, 2u)) << "a mover that ignores blocked cells";
    EXPECT_FALSE(pInterface->IsCellPassable(&corner, i16Node, 2u | CKSrvPathFindingInterface::kMoverHonourBlocked));
    EXPECT_TRUE(pInterface->IsCellPassable(&open, i16Node, 2u | CKSrvPathFindingInterface::kMoverHonourBlocked));

    // The caller owns the follower until it hands it back through DestroyFollower at the end of
    // the test. The cast in between looks at the concrete component's state and does not change
    // ownership.
    CKPathFollowerInterface* pFollower = pInterface->CreateFollower();
    ASSERT_NE(pFollower, nullptr);
    auto* pCpnt = dynamic_cast<CKPathFindingCpnt*>(pFollower);
    ASSERT_NE(pCpnt, nullptr) << "the service's followers are path-finding components";
    const CKPathFollowRecord record = {0.5f, 7u, 0.3f, 0.2f, 1.0f, 0u};
    // The flags must arrive in the mover bit for bit, so the interface's kMoverHonourBlocked has
    // to stay the same bit as CKPFMover::kHonourBlocked. Changing one without the other breaks
    // this check.
    pFollower->Configure(&record, 1u | (1u << 3) | CKSrvPathFindingInterface::kMoverHonourBlocked, 0.5f, 0.25f);
    EXPECT_EQ(pCpnt->m_Mover.m_ui32Flags, 1u | (1u << 3) | CKPFMover::kHonourBlocked);
    EXPECT_FLOAT_EQ(pCpnt->m_Mover.m_fSize, 0.5f);
    // The arrival tolerance is capped at half a cell and stored squared, so it can be compared
    // with squared distances. With cells of size 1 the cap is 0.5, the requested 0.25 stays, and
    // 0.0625 is stored.
    const float fTolerance = std::fmin(0.25f, g_fPFHalfCellSize);
    EXPECT_FLOAT_EQ(pCpnt->m_fArrivalTolerance, fTolerance * fTolerance);
    EXPECT_EQ(pCpnt->GetPathState(), static_cast<uint32_t>(CKPathFindingCpnt::PATH_IDLE));
    EXPECT_EQ(pFollower->GetSteeringPoint(), &pCpnt->m_SteeringPoint);
    pInterface->DestroyFollower(pFollower);
}

TEST_F(TwoRooms, WalksStraightWithinOneGrid) {
    BuildRooms();
    // thin is the answer with the last argument true, which tests the bare line. swept is the
    // answer with false, which tests the line widened by the mover's size.
    struct Case {
        const char* name;
        CVector3 from, to;
        bool thin, swept;
    };
    // Along z = 1.9 the line itself stays in row 1, but a disc of 0.3 reaches z = 2.2 and so
    // touches blocked cell (2, 2): thin passes, swept fails. Both refuse the last case because the
    // mover does not fit at its start, 0.1 from the wall. The step into the other room fails
    // although the door is open, since doors are left to CanCrossTransition.
    const Case cases[] = {
        {"open row", {0.5f, 1, 0.5f}, {3.5f, 1, 0.5f}, true, true},
        {"through the blocked cell", {0.5f, 1, 2.5f}, {3.5f, 1, 2.5f}, false, false},
        {"brushing the blocked cell", {0.5f, 1, 1.9f}, {3.5f, 1, 1.9f}, true, false},
        {"into the other room", {3.5f, 1, 2}, {4.5f, 1, 2}, false, false},
        {"from an unwalkable start", {0.1f, 1, 0.5f}, {1.5f, 1, 0.5f}, false, false},
    };
    const CKPFMover mover = Mover(0.3f);
    for (const Case& c : cases) {
        const CKPFPosition from = At(c.from.x, c.from.y, c.from.z);
        const CKPFPosition to = At(c.to.x, c.to.y, c.to.z);
        EXPECT_EQ(m_pService->CanWalkStraight(&from, &to, &mover, true), c.thin) << c.name;
        EXPECT_EQ(m_pService->CanWalkStraight(&from, &to, &mover, false), c.swept) << c.name;
    }
    // A point on the shared border lies in both boxes: the other room's grid is used.
    CKPFPosition border = At(4, 1, 2);
    // Forces the border point into room 0 whichever room the lookup chose, so the start and the
    // target name different nodes. The walk must still succeed, since (4, 1, 2) also lies in the
    // box of room 1, where the target is.
    border.m_i16Node = 0;
    const CKPFPosition beyond = At(6.5f, 1, 2);
    EXPECT_TRUE(m_pService->CanWalkStraight(&border, &beyond, &mover, false));
    CKPFPosition lost = At(1, 1, 1);
    lost.m_i16Node = -1;
    EXPECT_FALSE(m_pService->CanWalkStraight(&lost, &beyond, &mover, true));
}

TEST_F(TwoRooms, CrossesOnlyOpenDoorsWithRoomOnBothSides) {
    BuildRooms();
    // Both ends are located first, so a case depends on the rooms they lie in as well as on the
    // line between them.
    struct Case {
        const char* name;
        CVector3 from, to;
        float size;
        bool crosses;
    };
    // In the third case the target cell is open, but a disc of 0.3 along z = 2.9 reaches z = 3.2
    // and brushes room 1's blocked cell at x 4..5, z 3..4. The points beside the door lie at z =
    // 0.5, outside its span of 1..3. Two points in one room are refused because there is no door
    // to cross, and size 1.5 exceeds the door's limit of 1.
    const Case cases[] = {
        {"through the door", {3.5f, 1, 2}, {4.5f, 1, 2}, 0.3f, true},
        {"back through the other door", {4.5f, 1, 2}, {3.5f, 1, 2}, 0.3f, true},
        {"onto the blocked cell past the door", {3.5f, 1, 2.9f}, {5.5f, 1, 2.9f}, 0.3f, false},
        {"beside the door", {3.5f, 1, 0.5f}, {4.5f, 1, 0.5f}, 0.3f, false},
        {"within one room", {0.5f, 1, 0.5f}, {1.5f, 1, 0.5f}, 0.3f, false},
        {"too big for the door", {3.5f, 1, 2}, {4.5f, 1, 2}, 1.5f, false},
    };
    for (const Case& c : cases) {
        const CKPFPosition from = At(c.from.x, c.from.y, c.from.z);
        const CKPFPosition to = At(c.to.x, c.to.y, c.to.z);
        const CKPFMover mover = Mover(c.size);
        EXPECT_EQ(m_pService->CanCrossTransition(&from, &to, &mover), c.crosses) << c.name;
    }
    const CKPFPosition from = At(3.5f, 1, 2), to = At(4.5f, 1, 2);
    const CKPFMover mover = Mover(0.3f);
    // The lookups go by node index and direction, so 0 to 1 and 1 to 0 give different doors. A
    // room has no door to itself, and index 5, which is no node, gives null.
    EXPECT_EQ(m_pService->GetTransitionBetween(&from, &to), &m_Doors[0]);
    EXPECT_EQ(m_pService->GetTransition(1, 0), &m_Doors[1]);
    EXPECT_EQ(m_pService->GetTransition(0, 0), nullptr);
    EXPECT_EQ(m_pService->GetTransition(0, 5), nullptr);
    EXPECT_EQ(m_Doors[0].HandleMessage(CKPFGraphTransition::kCloseMessage, nullptr), 0);
    EXPECT_FALSE(m_pService->CanCrossTransition(&from, &to, &mover));
    // A restart opens the doors that were open at the start, and closes the others.
    m_Doors[1].m_ui32Flags = CKPFGraphTransition::kOpen;
    m_pService->Restart(0);
    EXPECT_TRUE(m_Doors[0].IsOpen());
    EXPECT_FALSE(m_Doors[1].IsOpen());
    EXPECT_TRUE(m_pService->CanCrossTransition(&from, &to, &mover));
}

TEST_F(TwoRooms, SnapsIntoTheNodeAndFindsTheNearestPosition) {
    BuildRooms();
    struct Snap {
        const char* name;
        CVector3 point;
        int16_t node;
        bool inside;
        CVector3 after;
    };
    // A point outside is moved to the nearest place on the box and then 0.001 further in along the
    // same direction. When it is outside in both x and y, that step runs diagonally and splits
    // into 0.001 / sqrt(2), about 0.0007, on each axis.
    const float fDiag = 0.001f / std::sqrt(2.0f);
    // The return value says whether the point was already inside, so a successful snap still
    // answers false. Straight above, the point stops at 2 - 0.001 = 1.999. Without a node there is
    // no box to snap to, and the point must stay as it was.
    const Snap snaps[] = {
        {"inside", {1, 1, 1}, 0, true, {1, 1, 1}},
        {"straight above", {2, 5, 2}, 0, false, {2, 1.999f, 2}},
        {"beside", {-1, 1, 2}, 0, false, {0.001f, 1, 2}},
        {"below and beside", {-1, -1, 2}, 0, false, {fDiag, fDiag, 2}},
        {"no node", {-1, 1, 2}, -1, false, {-1, 1, 2}},
    };
    for (const Snap& c : snaps) {
        CKPFPosition position;
        position.Set(&c.point, c.node);
        EXPECT_EQ(m_pService->SnapIntoNode(&position), c.inside) << c.name;
        EXPECT_NEAR(position.m_Point.x, c.after.x, 1e-6f) << c.name;
        EXPECT_NEAR(position.m_Point.y, c.after.y, 1e-6f) << c.name;
        EXPECT_NEAR(position.m_Point.z, c.after.z, 1e-6f) << c.name;
        EXPECT_EQ(position.m_i16Node, c.node) << c.name;
    }

    struct Nearest {
        const char* name;
        CVector3 point;
        CVector3 nearest;
        int16_t node;
    };
    // Unlike the snap, this clamps exactly onto the box, with no step inwards, which is why the
    // results are compared for equality. From (10, 1, 2) room 1 is 2 away and room 0 is 6 away.
    // The point on the shared border is at distance 0 from both rooms, and the one listed first
    // wins.
    const Nearest nearests[] = {
        {"right of both", {10, 1, 2}, {8, 1, 2}, 1},
        {"below the first", {-1, 1, -1}, {0, 1, 0}, 0},
        {"on the shared border", {4, 1, 2}, {4, 1, 2}, 0},
        {"above the second", {6, 4, 3}, {6, 2, 3}, 1},
    };
    for (const Nearest& c : nearests) {
        CKPFPosition out;
        EXPECT_EQ(m_pService->FindNearestPosition(&out, &c.point), &out);
        EXPECT_EQ(out.m_i16Node, c.node) << c.name;
        EXPECT_EQ(out.m_Point.x, c.nearest.x) << c.name;
        EXPECT_EQ(out.m_Point.y, c.nearest.y) << c.name;
        EXPECT_EQ(out.m_Point.z, c.nearest.z) << c.name;
    }

    float fDx = 0, fDz = 0;
    CKPFCell cell{};
    // Room 1 starts at x = 4, so x = 6.25 is 2.25 cells in: cell 2 and offset 0.25. Likewise z =
    // 3.5 gives cell 3 and offset 0.5.
    const CKPFPosition inner = At(6.25f, 1, 3.5f);
    m_pService->GetCellAndOffset(&inner, &fDx, &fDz, &cell);
    EXPECT_EQ(cell, (CKPFCell{2, 3}));
    EXPECT_FLOAT_EQ(fDx, 0.25f);
    EXPECT_FLOAT_EQ(fDz, 0.5f);
    CKPFPosition corner;
    const CVector3 maxCorner{8, 1, 4};
    // At the maximum corner the plain division gives 4, one past the last cell. The cell must be
    // held at 3 and the offset become 1, or a caller would index outside the grid.
    corner.Set(&maxCorner, 1);
    m_pService->GetCellAndOffset(&corner, &fDx, &fDz, &cell);
    EXPECT_EQ(cell, (CKPFCell{3, 3}));
    EXPECT_FLOAT_EQ(fDx, 1.0f);
    EXPECT_FLOAT_EQ(fDz, 1.0f);
}

TEST_F(TwoRooms, LocatesOnTheGroundWithinTheNodesHeight) {
    BuildRooms();
    // Takes the place of the collision service: it answers with the state and height set by each
    // case and keeps the queries it was asked. It lives on the stack, so the directory's pointer
    // to it has to be cleared before the test ends.
    testdata::RecordingCollision ground;
    CKYellowPages::SetSrvCollision(&ground);
    struct Case {
        const char* name;
        CVector3 point;
        int16_t node;
        int32_t state;
        float groundHeight;
        bool placed;
        float height;  // afterwards
        int16_t nodeAfter;
    };
    // A height is taken only when the state is STATE_ON_OR_ABOVE and the height lies within the
    // node. Room 1's box starts at y = 0, so ground at -0.5 is refused. Each refusal leaves the
    // point at 1.5. A position without a node is located first and keeps the node it finds.
    const Case cases[] = {
        {"on the floor", {5, 1.5f, 2}, 1, CKGroundContact::STATE_ON_OR_ABOVE, 0.25f, true, 0.25f, 1},
        {"located first", {5, 1.5f, 2}, -1, CKGroundContact::STATE_ON_OR_ABOVE, 0.5f, true, 0.5f, 1},
        {"ground above the probe", {5, 1.5f, 2}, 1, CKGroundContact::STATE_SNAP, 0.25f, false, 1.5f, 1},
        {"no ground", {5, 1.5f, 2}, 1, CKGroundContact::STATE_NO_GROUND, 0.25f, false, 1.5f, 1},
        {"ground below the node", {5, 1.5f, 2}, 1, CKGroundContact::STATE_ON_OR_ABOVE, -0.5f, false, 1.5f, 1},
        {"off the navigation data", {-5, 1.5f, 2}, -1, CKGroundContact::STATE_ON_OR_ABOVE, 0.25f, false, 1.5f, -1},
    };
    for (const Case& c : cases) {
        ground.m_i32State = c.state;
        ground.m_fHeight = c.groundHeight;
        ground.m_Queries.clear();
        CKPFPosition position;
        position.Set(&c.point, c.node);
        EXPECT_EQ(m_pService->LocateOnGround(&position), c.placed) << c.name;
        EXPECT_EQ(position.m_Point.y, c.height) << c.name;
        EXPECT_EQ(position.m_Point.x, c.point.x) << c.name;
        EXPECT_EQ(position.m_i16Node, c.nodeAfter) << c.name;
        // A point that lies in no node must be given up before the ground is asked, since there is
        // no box top to drop a probe from.
        if (c.nodeAfter < 0) {
            EXPECT_TRUE(ground.m_Queries.empty()) << c.name;
            continue;
        }
        // One point, dropped from the top of the node, onto grounds of flag 1 without flag 8.
        ASSERT_EQ(ground.m_Queries.size(), 1u) << c.name;
        const testdata::RecordingCollision::GroundQuery& query = ground.m_Queries[0];
        ASSERT_EQ(query.points.size(), 1u) << c.name;
        // The probe starts at the box's top, 2, and not at the point's own 1.5, so the answer does
        // not depend on how high in the node the position was.
        EXPECT_EQ(query.points[0].y, 2.0f) << c.name;
        EXPECT_EQ(query.filter.m_fSnapTolerance, 0.0f) << c.name;
        EXPECT_EQ(query.filter.m_ui32IncludeMask, 1u) << c.name;
        EXPECT_EQ(query.filter.m_ui32ExcludeMask, 8u) << c.name;
    }
    CKYellowPages::SetSrvCollision(nullptr);
}

// Uses a bare service without Init or a level. The point is copied to the result but the node
// index is left alone, so a caller must not take the 7 for an answer. The lookup after it gets
// that 7 as a hint past the empty node list and must replace it with -1.
TEST(PathFindingServiceWithoutNodes, GivesThePointBackAsTheNearest) {
    CKSrvPathFinding service;
    CKPFPosition out;
    out.m_i16Node = 7;
    const CVector3 point{3, 4, 5};
    service.FindNearestPosition(&out, &point);
    EXPECT_EQ(out.m_Point.y, 4.0f);
    EXPECT_EQ(out.m_i16Node, 7);
    CKPFPosition position = out;
    EXPECT_FALSE(service.Locate(&position));
    EXPECT_EQ(position.m_i16Node, -1);
}

// Four rooms in a square (and a fifth apart) for blocking across grids.
class FourRooms : public pfworld::NavWorld {
protected:
    // The base class has to run first, because Build loads its record into the service created
    // there. The rooms have no doors, so blocking cannot depend on doors to reach a neighbouring
    // grid.
    void SetUp() override {
        pfworld::NavWorld::SetUp();
        const std::vector<std::string> open = {"1111", "1111", "1111", "1111"};
        Build({Area{{0, 0, 0}, open}, Area{{4, 0, 0}, open}, Area{{0, 0, 4}, open}, Area{{4, 0, 4}, open},
               Area{{8, 0, 0}, open}},
              {});
    }
};

TEST_F(FourRooms, BlockingABoxChangesEveryGridUnderIt) {
    // The box spans 3..5 in x and z, around the corner at (4, 4) that the first four rooms share.
    // In room 0 that leaves x 3..4, z 3..4, which is cell (3, 3), the last character of the last
    // row. The fifth room starts at x = 8 and must stay untouched.
    const std::vector<std::vector<std::string>> blocked = {{"....", "....", "....", "...#"},
                                                           {"....", "....", "....", "##.."},
                                                           {"...#", "...#", "....", "...."},
                                                           {"#...", "....", "....", "...."},
                                                           {"....", "....", "....", "...."}};
    const std::vector<std::string> clear = {"....", "....", "....", "...."};
    const CVector3 min{3, 0, 3}, max{5, 1, 5};
    // The hint is only a place to start: a room under the box, no room at all, or the room
    // opposite must mark the same cells. Each round ends by clearing them, so the next one begins
    // with empty grids.
    for (int32_t i32Hint : {0, -1, 3}) {
        EXPECT_EQ(m_pService->SetAreaBlocked(i32Hint, &min, &max, true), 1);
        for (size_t i = 0; i < m_Nodes.size(); ++i)
            EXPECT_EQ(BlockedPicture(m_Nodes[i].m_Grid), blocked[i]) << "hint " << i32Hint << ", room " << i;
        // Only the lowest bit of the answer is checked here, while the blocking call above must
        // answer exactly 1.
        EXPECT_EQ(m_pService->SetAreaBlocked(i32Hint, &min, &max, false) & 1, 1);
        for (size_t i = 0; i < m_Nodes.size(); ++i)
            EXPECT_EQ(BlockedPicture(m_Nodes[i].m_Grid), clear) << "hint " << i32Hint << ", room " << i;
    }
}

TEST_F(FourRooms, APointBlocksOnlyTheSquareUnderItInTheNodeItWasLocatedIn) {
    // Room 3 starts at (4, 4), so the point is 1.5 cells in along x and 2.25 along z. That is cell
    // (1, 2), the second character of the third row in the picture below.
    CKPFPosition position = At(5.5f, 0.5f, 6.25f);
    ASSERT_EQ(position.m_i16Node, 3);
    EXPECT_TRUE(m_pService->SetPointBlocked(&position, true));
    const std::vector<std::string> clear = {"....", "....", "....", "...."};
    EXPECT_EQ(BlockedPicture(m_Nodes[3].m_Grid), (std::vector<std::string>{"....", "....", ".#..", "...."}));
    for (size_t i : {0u, 1u, 2u, 4u}) EXPECT_EQ(BlockedPicture(m_Nodes[i].m_Grid), clear) << "room " << i;
    EXPECT_TRUE(m_pService->SetPointBlocked(&position, false));
    EXPECT_EQ(BlockedPicture(m_Nodes[3].m_Grid), clear);

    CKPFPosition nowhere = At(50.0f, 0.5f, 50.0f);
    EXPECT_FALSE(m_pService->SetPointBlocked(&nowhere, true)) << "a point in no node";
    // A node index that no longer holds the point: nothing is clamped into its grid.
    CKPFPosition stale = position;
    // The position still names room 3, but the point now lies in room 0. The call must refuse it
    // and mark neither room: clamping would mark a cell at room 3's edge, and a fresh lookup would
    // mark one in room 0.
    stale.m_Point = {1.5f, 0.5f, 1.5f};
    EXPECT_FALSE(m_pService->SetPointBlocked(&stale, true));
    EXPECT_EQ(BlockedPicture(m_Nodes[3].m_Grid), clear);
    EXPECT_EQ(BlockedPicture(m_Nodes[0].m_Grid), clear);
}

}  // namespace pfservicetest
