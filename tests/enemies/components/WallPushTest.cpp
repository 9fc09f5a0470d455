// The wall push on small drawn navigation levels with the real path-finding service: a
// blocked neighbour, an enemy shut in among blocked cells, the edge of an area with and
// without an open door into the next, and a steering frame that moves the enemy off a wall.
#include <gtest/gtest.h>

#include <cmath>

#include "collision/pathfinding/CKPathFindingCpnt.h"
#include "collision/pathfinding/PathFindingWorld.h"
#include "enemies/components/CKHkMoveCpnt.h"
#include "writers/enemies/EnemyCpntRecords.h"

namespace wallpushtest {

class WallPushTest : public pfworld::NavWorld {
protected:
    void SetUp() override {
        pfworld::NavWorld::SetUp();
        InitPathFollowParams(&m_Follower.m_Mover);
        m_Follower.m_Mover.m_fSize = 0.25f;
        testdata::MoveCpntSpec spec;
        m_Move.SetRecordValues(spec.values.data());
    }
    CVector3 Push(float a_fX, float a_fZ) {
        const CVector3 position{a_fX, 1.0f, a_fZ};
        CVector3 push{9, 9, 9};
        m_Move.ComputeWallPush(&position, &push, &m_Follower);
        return push;
    }
    // Grids are drawn with '1' for open ground and '#' for blocked cells.
// Two areas of 3 x 3 cells side by side along x, a door from the first into the second
    // whose door box reaches one cell into the second.
    void BuildTwoAreas(uint32_t a_ui32DoorFlags) {
        testdata::NavTransitionSpec door;
        door.flags = a_ui32DoorFlags;
        door.sizeLimit = 1.0f;
        door.crossings = {testdata::NavCrossingSpec{{2, 0, 0}, {4, 2, 3}, {3, 0, 0}, {4, 2, 3}, 128}};
        Build({{{0, 0, 0}, {"111", "111", "111"}}, {{3, 0, 0}, {"111", "111", "111"}}}, {{0, 1, door}});
    }

    CKPathFindingCpnt m_Follower;
    CKHkMoveCpnt m_Move;
};

TEST_F(WallPushTest, ABlockedDiagonalCellPushesAwayFromItsCorner) {
    Build({{{0, 0, 0}, {"1111", "1#11", "1111", "1111"}}}, {});
    // At (2.3, 2.2) the nearest corner is (2, 2); cell (1, 1) behind it is blocked. In the
    // block the enemy stands at (1.6, 1.4) half cells: t = 2 - 1.6, strength 0.8.
    const CVector3 push = Push(2.3f, 2.2f);
    const float fLength = std::sqrt(0.8f * 0.8f + 0.7f * 0.7f);
    EXPECT_NEAR(push.x, 0.8f * 0.8f / fLength, 1e-5f);
    EXPECT_EQ(push.y, 0.0f);
    EXPECT_NEAR(push.z, 0.8f * 0.7f / fLength, 1e-5f);
    // Near the opposite corner (3, 3) every cell is free: no push.
    const CVector3 none = Push(2.7f, 2.7f);
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.z, 0.0f);
}

TEST_F(WallPushTest, AnEnemyAmongBlockedCellsOnlyIsSentToTheNearestFreeCell) {
    Build({{{0, 0, 0}, {"11111", "1###1", "1###1", "1###1", "11111"}}}, {});
    // All four cells at corner (2, 2) are blocked; the nearest free cell is (2, 0).
    const CVector3 push = Push(2.3f, 2.2f);
    const float fLength = std::sqrt(0.2f * 0.2f + 1.7f * 1.7f);
    EXPECT_NEAR(push.x, 0.2f / fLength, 1e-5f);
    EXPECT_EQ(push.y, 0.0f);
    EXPECT_NEAR(push.z, -1.7f / fLength, 1e-5f);
}

TEST_F(WallPushTest, TheBlockedBitCountsOnlyForAMoverThatHonoursIt) {
    Build({{{0, 0, 0}, {"1111", "1111", "1111", "1111"}}}, {});
    CKPFGraphNode& node = m_Nodes[0];
    node.m_Grid.m_CellMap.SetIgnoreBlocked(false);
    node.m_Grid.m_CellMap.SetCellBlocked({1, 1}, true);
    EXPECT_EQ(Push(2.3f, 2.2f).x, 0.0f) << "walks through blocked cells";
    m_Follower.m_Mover.m_ui32Flags |= CKPFMover::kHonourBlocked;
    EXPECT_GT(Push(2.3f, 2.2f).x, 0.0f) << "kept off them";
}

TEST_F(WallPushTest, TheAreaEdgeIsAWallUnlessAnOpenDoorLeadsOn) {
    // At (2.8, 1.5) the corner is (3, 2): the cells beyond x = 3 lie in the next area.
    BuildTwoAreas(6);
    CVector3 push = Push(2.8f, 1.5f);
    EXPECT_EQ(push.x, 0.0f) << "the door lets the enemy step across";
    EXPECT_EQ(push.z, 0.0f);

    m_Doors[0].SetOpen(false);
    push = Push(2.8f, 1.5f);
    // P and R (the high-x side) count as blocked: straight back, X = 0.6, full strength.
    EXPECT_NEAR(push.x, -1.0f, 1e-5f);
    EXPECT_EQ(push.z, 0.0f);

    m_Doors[0].SetOpen(true);
    m_Follower.m_Mover.m_fSize = 0.3f;
    m_Doors[0].m_Admission.m_fSize = 0.2f;
    EXPECT_LT(Push(2.8f, 1.5f).x, 0.0f) << "a door the mover is too big for is a wall";
}

TEST_F(WallPushTest, OffTheNavigationDataThereIsNoPush) {
    Build({{{0, 0, 0}, {"11", "11"}}}, {});
    const CVector3 push = Push(10.0f, 10.0f);
    EXPECT_EQ(push.x, 0.0f);
    EXPECT_EQ(push.z, 0.0f);
}

TEST_F(WallPushTest, ASteeringFrameMovesTheEnemyOffTheWall) {
    Build({{{0, 0, 0}, {"1111", "1#11", "1111", "1111"}}}, {});
    // Only the wall weighs: the enemy walks off the blocked cell's corner.
    testdata::MoveCpntSpec spec;
    spec.values[testdata::kMvSeekWeight] = 0.0f;
    spec.values[testdata::kMvSeparationWeight] = 0.0f;
    spec.values[testdata::kMvWallWeight] = 1.0f;
    m_Move.SetRecordValues(spec.values.data());
    CVector3 position{2.3f, 1.0f, 2.2f};
    CVector3 velocity{0, 0, 0};
    float fHeading = 0.0f;
    const CVector3 target = position;
    const CVector3 facing{0, 0, 1};
    const CKPFWallTest query{0.0f, 1.0f};
    m_Move.Steer(&position, &fHeading, &velocity, &target, &facing, 0.5f, &query, nullptr, &m_Follower,
                 CKHkMoveCpnt::MOVE_TYPE_NORMAL, nullptr, 0);
    EXPECT_GT(position.x, 2.3f);
    EXPECT_GT(position.z, 2.2f);
    EXPECT_NEAR(velocity.x / velocity.z, 0.8f / 0.7f, 1e-4f) << "along the push";
    EXPECT_EQ(m_Move.m_ui32MoveState, uint32_t(CKHkMoveCpnt::MOVE_STEER));
}

}  // namespace wallpushtest
