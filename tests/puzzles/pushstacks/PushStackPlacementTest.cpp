// Push stacks on the grid: settling and the path cells they block, the links of stacks,
// the ground a block reports, grid snapping, ground queries and handle points.
#include <cmath>

#include "PushStackFixture.h"

namespace pushstacktest {
namespace {

using Squares = std::vector<std::pair<int, int>>;

// Checks where blocks end up on the grid and how they are tied to what is under them. A built
// world needs one frame to place a block and a second for Idle to block its square, so tests of
// resting blocks run two. Stacks are kept as paired pointers, m_pBelow with m_pAbove and
// m_pLandingOn with m_pIncoming, and the tests check both ends of a pair. The remaining tests call
// the snapping, ground and path helpers directly, without playing a push.
class PushStackPlacementTest : public PushStackWorld {};

TEST_F(PushStackPlacementTest, ABlockSettlesAtItsRespawnPointAndBlocksTheSquareItStandsIn) {
    Build({BlockSpec(0, 0.5f, 1.5f)});
    CKHkPushStack& block = m_aBlocks[0];
    EXPECT_EQ(block.GetState(), CKHkPushStack::STATE_IDLE);
    // Building only loads the block; it is already in Idle, but it has no place in the world until
    // a frame runs.
    EXPECT_TRUE(BlockedSquares().empty()) << "nothing is blocked before the first frame places the block";

    RunFrame();  // placement
    const CVector3 placed = LocalPosition(m_aBlockNodes[0]);
    EXPECT_FLOAT_EQ(placed.x, 0.5f);
    EXPECT_FLOAT_EQ(placed.z, 1.5f);
    EXPECT_NEAR(placed.y, 0.0f, 0.01f) << "on the floor";
    EXPECT_EQ(m_aBlockNodes[0].m_pParent, &m_Scene) << "hung in the scene of its sector";
    EXPECT_EQ(block.GetSupportGround(), m_Grounds[0].get()) << "it stands on the floor";

    RunFrame();  // the first pass of Idle
    EXPECT_EQ(BlockedSquares(), (Squares{{5, 6}})) << "the square under (0.5, 1.5) of the grid from (-5, -5)";
    // The flag is set by the update of Idle, so it tells that a state update has really run.
    EXPECT_TRUE(block.m_ui32StateFlags & CKHkPushStack::FLAG_SETTLED);
}

// Starts with a hidden block, shows it, then resets it to another place. The reset takes effect
// inside the next frame and not in the message.
TEST_F(PushStackPlacementTest, AResetRequestResettlesTheBlockAtItsPlaceAndRunsNoState) {
    testdata::PushStackSpec spec = BlockSpec(0, 0.5f, 1.5f);
    spec.hook.flags = CKHkPushStack::kStartsHidden;
    Build({spec});
    CKHkPushStack& block = m_aBlocks[0];
    ASSERT_TRUE(block.IsHidden());
    // The block is hidden and has no countdown, so the frame neither settles it nor blocks a
    // square.
    RunFrame();
    EXPECT_TRUE(BlockedSquares().empty()) << "a hidden resting block waits";
    block.HandleMessage(CKHkPushStack::MSG_SHOW, nullptr);
    RunFrame();
    RunFrame();
    ASSERT_EQ(BlockedSquares(), (Squares{{5, 6}}));
    ASSERT_FALSE(block.IsHidden());

    // The reset goes to this position and not to the respawn point. From the grid origin at -5, x
    // = 2.5 lies in column 7 and z = -1.5 in row 3.
    block.m_vPlacePosition = {2.5f, 0.0f, -1.5f};
    EXPECT_EQ(block.HandleMessage(CKHkPushStack::MSG_RESET, nullptr), 0);
    EXPECT_EQ(BlockedSquares(), (Squares{{5, 6}})) << "the message only asks";
    RunFrame();
    // The new square is taken while the block is hidden again, so resettling blocks it without
    // waiting for the block to be shown.
    EXPECT_EQ(BlockedSquares(), (Squares{{7, 3}})) << "the old square freed, the new one taken";
    const CVector3 placed = LocalPosition(m_aBlockNodes[0]);
    EXPECT_FLOAT_EQ(placed.x, 2.5f);
    EXPECT_FLOAT_EQ(placed.z, -1.5f);
    EXPECT_TRUE(block.IsHidden()) << "a block that starts hidden is hidden again";
    EXPECT_FALSE(m_aTops[0]->IsEnabled());
    // The request is used up by the frame; if it stayed set, every later frame would reset the
    // block again.
    EXPECT_FALSE(block.m_ui32StateFlags & CKHkPushStack::FLAG_RESET_REQUESTED);
    EXPECT_FALSE(block.m_ui32StateFlags & CKHkPushStack::FLAG_SETTLED)
        << "Idle was entered but its update did not run in that frame";
}

// The record names only the block below. The link back from the lower block is checked after the
// frames have run.
TEST_F(PushStackPlacementTest, ABlockLoadedOnAnotherStandsOnItWithBothLinksAndCastsNoShadowOfItsOwn) {
    testdata::PushStackSpec upper = BlockSpec(1, 0.5f, 1.5f);
    upper.initialBelow = REF_BLOCK;
    Build({BlockSpec(0, 0.5f, 1.5f), upper});
    CKHkPushStack& lower = m_aBlocks[0];
    CKHkPushStack& top = m_aBlocks[1];
    EXPECT_EQ(top.m_pBelow, &lower) << "the loaded block below is the block below from the start";
    RunFrame();
    RunFrame();
    EXPECT_EQ(top.m_pBelow, &lower);
    EXPECT_EQ(lower.m_pAbove, &top);
    EXPECT_EQ(m_aBlockNodes[1].m_pParent, &m_aBlockNodes[0]) << "hung on the block below";
    const CVector3 onTop = LocalPosition(m_aBlockNodes[1]);
    // The position is relative to the lower block, the parent node: one block height up and no
    // sideways offset, although the stack stands at x = 0.5 in the world.
    EXPECT_FLOAT_EQ(onTop.y, top.GetHeight());
    EXPECT_FLOAT_EQ(onTop.x, 0.0f);
    EXPECT_EQ(BlockedSquares(), (Squares{{5, 6}})) << "one square for the stack, taken by the lower block";
    EXPECT_EQ(top.m_oShadow.m_ui8Registered, 0);
}

TEST_F(PushStackPlacementTest, ALandingTargetBecomesTheBlockBelowAndUnlinkingBreaksBothLinks) {
    Build({BlockSpec(0, 0.5f, 1.5f), BlockSpec(1, 2.5f, 1.5f), BlockSpec(2, -2.5f, 1.5f)});
    RunFrame();
    RunFrame();
    CKHkPushStack& lower = m_aBlocks[0];
    CKHkPushStack& mover = m_aBlocks[1];
    // A landing is announced on both blocks before it is committed. CommitLanding turns the pair
    // into m_pBelow and m_pAbove and clears both announcements.
    mover.m_pLandingOn = &lower;
    lower.m_pIncoming = &mover;
    mover.CommitLanding();
    EXPECT_EQ(mover.m_pBelow, &lower);
    EXPECT_EQ(lower.m_pAbove, &mover);
    EXPECT_EQ(mover.m_pLandingOn, nullptr);
    EXPECT_EQ(lower.m_pIncoming, nullptr);
    EXPECT_EQ(m_aBlockNodes[1].m_pParent, &m_aBlockNodes[0]);

    // The lower block leaves: the upper one loses its support and falls.
    lower.UnlinkStack(false);
    EXPECT_EQ(lower.m_pAbove, nullptr);
    EXPECT_EQ(mover.m_pBelow, nullptr);
    // The upper block falls within the call itself, with no frame in between.
    EXPECT_EQ(mover.GetState(), CKHkPushStack::STATE_FALL);

    // A block that leaves its support: the support loses its top and blocks its square.
    CKHkPushStack& third = m_aBlocks[2];
    third.m_pLandingOn = &lower;
    lower.m_pIncoming = &third;
    // With true the block is linked again to its announced landing target after leaving its old
    // support; with false, as below, the links are only broken.
    third.UnlinkStack(true);
    ASSERT_EQ(third.m_pBelow, &lower) << "relinking commits the landing";
    ASSERT_EQ(lower.m_pAbove, &third);
    third.UnlinkStack(false);
    EXPECT_EQ(third.m_pBelow, nullptr);
    EXPECT_EQ(lower.m_pAbove, nullptr);
    EXPECT_NE(third.GetState(), CKHkPushStack::STATE_FALL) << "only the block that loses its support falls";
    // The three blocks first held (5, 6), (7, 6) and (2, 6). Only (7, 6), the old square of the
    // block that landed, is gone at the end.
    EXPECT_EQ(BlockedSquares(), (Squares{{2, 6}, {5, 6}}))
        << "the fallen block gave back its square and took the stack's; the third kept its own";
}

TEST_F(PushStackPlacementTest, ABlockSettledOnAStoneReportsTheStonesTopAsItsGroundAndAClaimedStoneIsNoSupport) {
    // The ground covers x from 3 to 4 and z from 1 to 2 at height 0.5, which puts the stone's
    // position at its centre.
    CGround* pStoneTop = AddGround(Floor(3.0f, 1.0f, 1.0f, 0.5f));
    FakeStone stone;
    CNode stoneNode;
    stone.m_pNode = &stoneNode;
    const CVector3 stoneAt{3.5f, 0.5f, 1.5f};
    MatrixSetPos(stoneNode.GetModellingMatrix(), &stoneAt);
    // The matrix was written directly, so the node has to be told before its world position is
    // asked for.
    stoneNode.MarkChanged();
    stone.m_pTop = pStoneTop;
    testdata::PushStackSpec spec = BlockSpec(0, 3.5f, 1.5f);
    spec.respawnPoint = {3.5f, 0.5f, 1.5f};
    Build({spec, BlockSpec(1, -2.5f, 1.5f)});
    // Must come before the first frame, since placing the block is what finds the stone under it.
    m_Meca.RegisterActive(&stone);
    RunFrame();
    CKHkPushStack& block = m_aBlocks[0];
    EXPECT_EQ(block.m_pStone, &stone);
    EXPECT_EQ(block.GetSupportGround(), pStoneTop) << "a block on a stone stands on the stone's top";
    EXPECT_FLOAT_EQ(LocalPosition(m_aBlockNodes[0]).y, 0.5f) << "at the stone's height";

    // Both start non-null, so the null results below show that the call cleared them and did not
    // merely leave them alone.
    CKObject* pPlatform = &stone;
    CKHook* pFound = &stone;
    m_aBlocks[1].FindTargetSupport(&pPlatform, &pFound, stoneAt, true, 0);
    EXPECT_EQ(pFound, nullptr) << "another block of the puzzle presses it already";
    EXPECT_EQ(pPlatform, nullptr);
    // FindStoneAt still returns the claimed stone; the claim counts only in FindTargetSupport.
    EXPECT_EQ(CKHkPushStack::FindStoneAt(stoneAt), &stone);
    // z = 2.2 is 0.7 from the stone's 1.5, beyond the reach of 0.5.
    EXPECT_EQ(CKHkPushStack::FindStoneAt(CVector3{3.5f, 0.5f, 2.2f}), nullptr) << "more than 0.5 away";
    // The stone is a local and is destroyed before the fixture, so it must not stay registered.
    m_Meca.UnregisterActive(&stone);
}

// One coordinate, used for both x and z, with the value it must snap to.
struct SnapCase {
    bool even;
    float in;
    float out;
};

TEST_F(PushStackPlacementTest, SnappingPutsOddBlocksOnCellCentresAndEvenBlocksOnCellCorners) {
    Build({BlockSpec(0, 0.5f, 0.5f)});
    CKHkPushStack& block = m_aBlocks[0];
    // Odd blocks go to the middle of the cell they are in, so -0.2 lies in the cell from -1 to 0
    // and gives -0.5. Even blocks go to the nearest whole number, so 2.4 gives 2 and 2.6 gives 3.
    const SnapCase cases[] = {{false, 2.4f, 2.5f}, {false, 2.6f, 2.5f}, {false, -0.2f, -0.5f}, {false, 0.1f, 0.5f},
                              {true, 2.4f, 2.0f},  {true, 2.6f, 3.0f},  {true, -0.7f, -1.0f}};
    for (const SnapCase& c : cases) {
        // Whether a block counts as odd or even comes from its group, so swapping the group is
        // enough to test both with one block.
        block.m_pGroup = c.even ? &m_EvenGroup : &m_Group;
        CVector3 point{c.in, 7.25f, c.in};
        // No axis is needed when only the position is snapped.
        block.SnapToGrid(&point, nullptr, true);
        EXPECT_FLOAT_EQ(point.x, c.out) << (c.even ? "even " : "odd ") << c.in;
        EXPECT_FLOAT_EQ(point.z, c.out);
        EXPECT_FLOAT_EQ(point.y, 7.25f) << "the height is kept";
    }
    block.m_pGroup = &m_Group;
}

struct AxisCase {
    CVector3 in;
    CVector3 out;
};

TEST_F(PushStackPlacementTest, SnappingTurnsAnAxisToTheNearestSignedWorldAxisAndTiesGoToX) {
    Build({BlockSpec(0, 0.5f, 0.5f)});
    // The larger of |x| and |z| wins and keeps its sign, and any height is dropped. A tie such as
    // (-1, 0.3, -1) gives -X, and a zero axis gives +X, so the result is a unit axis even then.
    const AxisCase cases[] = {{{1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}},   {{-1.0f, 0.3f, -1.0f}, {-1.0f, 0.0f, 0.0f}},
                              {{0.2f, 0.0f, -0.9f}, {0.0f, 0.0f, -1.0f}}, {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
                              {{-0.1f, 0.0f, 0.5f}, {0.0f, 0.0f, 1.0f}}};
    for (const AxisCase& c : cases) {
        CVector3 point{0.5f, 0.0f, 0.5f};
        CVector3 axis = c.in;
        m_aBlocks[0].SnapToGrid(&point, &axis, false);
        EXPECT_FALSE(VectorsDiffer(&axis, &c.out)) << c.in.x << ", " << c.in.z;
    }
    CVector3 point{0.5f, 0.0f, 0.5f}, axis{0.0f, 0.0f, 1.0f};
    // The last argument is what protects the axis; with false, as in the loop, it is replaced by
    // the snapped one.
    m_aBlocks[0].SnapToGrid(&point, &axis, true);
    EXPECT_FLOAT_EQ(axis.z, 1.0f) << "position only leaves the axis";
}

// A ledge at the given height and the ground height the query must find: the ledge itself, or 0
// for the floor when the ledge is above the start.
struct StartCase {
    uint32_t flags;
    float ledge;
    float found;
};

// The blocks have height 1, so queries start at 3.5 for a tall block, 2.5 for a group block and
// 1.5 otherwise. A tall block thus finds the ledge at 3.4, but misses the one at 3.8 and finds the
// floor.
TEST_F(PushStackPlacementTest, AGroundQueryFromTheDefaultHeightStartsThreeHeightsAndAHalfAboveATallBlock) {
    // Ledges over x = -4.5, -3.5, ...: each case queries over its own.
    const StartCase cases[] = {
        {CKHkPushStack::kTallBlock, 3.4f, 3.4f},  {CKHkPushStack::kTallBlock, 3.8f, 0.0f},
        {CKHkPushStack::kGroupBlock, 2.4f, 2.4f}, {CKHkPushStack::kGroupBlock, 2.8f, 0.0f},
        {0, 1.4f, 1.4f},                          {0, 1.8f, 0.0f},
    };
    for (size_t i = 0; i < std::size(cases); ++i) AddGround(Floor(-5.0f + float(i), -5.0f, 1.0f, cases[i].ledge));
    // The block stands in the far corner, away from the row of ledges.
    Build({BlockSpec(0, 4.5f, 4.5f)});
    CKHkPushStack& block = m_aBlocks[0];
    for (size_t i = 0; i < std::size(cases); ++i) {
        block.m_ui32Flags = cases[i].flags;
        CVector3 point{-4.5f + float(i), 0.0f, -4.5f};
        // The point is also an output: its height is replaced by that of the ground found.
        const int32_t i32State = block.FindGroundBelow(&point, CKHkPushStack::kDefaultStart, 0.0f, false);
        EXPECT_NE(i32State, CKGroundContact::STATE_NO_GROUND);
        EXPECT_NEAR(point.y, cases[i].found, 0.01f) << "case " << i;
    }
    block.m_ui32Flags = CKHkPushStack::kTallBlock;
    EXPECT_FLOAT_EQ(block.GetDefaultStartHeight(), 3.0f * block.GetHeight() + 0.5f);
    CVector3 nowhere{60.0f, 0.0f, 60.0f};
    EXPECT_EQ(block.FindGroundBelow(&nowhere, CKHkPushStack::kDefaultStart, 0.0f, false),
              CKGroundContact::STATE_NO_GROUND);
    EXPECT_FLOAT_EQ(nowhere.y, 0.0f) << "without ground the point stays";
}

TEST_F(PushStackPlacementTest, TheHoldersOwnSideHasItsHandlePointOneCellFurtherOut) {
    Build({BlockSpec(0, 0.5f, 1.5f)});
    RunFrame();
    RunFrame();
    CKHkPushStack& block = m_aBlocks[0];
    // Without a holder: one point per side, half a block and half a cell out.
    const float afFree[4][2] = {{-0.5f, 1.5f}, {1.5f, 1.5f}, {0.5f, 0.5f}, {0.5f, 2.5f}};
    // Sides 0 to 3 are -X, +X, -Z and +Z. Each point is 0.5 + 0.5 = 1 from the block's centre at
    // (0.5, 1.5).
    for (uint32_t i = 0; i < 4; ++i) {
        const CKPFPosition* pPoint = block.GetHandlePoint(i);
        EXPECT_FLOAT_EQ(pPoint->m_Point.x, afFree[i][0]) << "side " << i;
        EXPECT_FLOAT_EQ(pPoint->m_Point.z, afFree[i][1]) << "side " << i;
        EXPECT_NEAR(pPoint->m_Point.y, 0.0f, 0.01f) << "grounded";
        EXPECT_EQ(pPoint->m_i16Node, 0) << "located on the grid";
    }
    // A holder pushing toward -Z holds side 3: that side's point lies a cell further out.
    block.m_pHero = &m_aHeroes[0];
    block.m_i32HandleSide = 3;
    // The holder and side were written by hand, so the points have to be worked out again. Side 3
    // moves from z = 2.5 to 3.5 and the others stay.
    block.UpdateHandlePoints();
    EXPECT_FLOAT_EQ(block.GetHandlePoint(3)->m_Point.z, 3.5f);
    EXPECT_FLOAT_EQ(block.GetHandlePoint(2)->m_Point.z, 0.5f);
    EXPECT_FLOAT_EQ(block.GetHandlePoint(0)->m_Point.x, -0.5f);
    block.m_pHero = nullptr;
    // One past the last side is a valid question and gives null.
    EXPECT_EQ(block.GetHandlePoint(CKHkPushStack::kHandleCount), nullptr);
}

TEST_F(PushStackPlacementTest, PathCellsAreTakenAndFreedAtPositionsAndNeverOffTheGrid) {
    // No blocks are loaded, so the squares seen below come only from the calls made here.
    Build({});
    // -4.5 + 5 lies in column 0 and 4.5 + 5 in row 9, a corner cell of the grid.
    EXPECT_TRUE(SetPathBlockedAtPosition(CVector3{-4.5f, 0.0f, 4.5f}, true));
    EXPECT_EQ(BlockedSquares(), (Squares{{0, 9}}));
    EXPECT_FALSE(SetPathBlockedAtPosition(CVector3{7.0f, 0.0f, 0.0f}, true)) << "off the grid";
    EXPECT_EQ(BlockedSquares(), (Squares{{0, 9}}));
    EXPECT_TRUE(SetPathBlockedAtPosition(CVector3{-4.5f, 0.0f, 4.5f}, false));
    EXPECT_TRUE(BlockedSquares().empty());

    CKPFPosition offGrid;
    const CVector3 far{30.0f, 0.0f, 0.0f};
    // Node -1 marks a position that has not been located in any path node; blocking a cell there
    // must do nothing.
    offGrid.Set(&far, -1);
    CKHkPushStack::BlockCellAt(&offGrid, true);
    EXPECT_EQ(offGrid.m_i16Node, -1);
    CKPFMover mover{2u | CKPFMover::kHonourBlocked, 0.2f, 0.2f, 1.0f};
    EXPECT_FALSE(CKHkPushStack::IsCellWalkable(offGrid, mover)) << "a point in no node is never walkable";
    CKPFPosition onGrid;
    const CVector3 near{1.5f, 0.0f, 1.5f};
    onGrid.Set(&near, -1);
    // Set leaves the position without a node, so Locate has to find one before its cell can be
    // tested or blocked.
    m_pPaths->Locate(&onGrid);
    EXPECT_TRUE(CKHkPushStack::IsCellWalkable(onGrid, mover));
    CKHkPushStack::BlockCellAt(&onGrid, true);
    EXPECT_FALSE(CKHkPushStack::IsCellWalkable(onGrid, mover)) << "a blocked square stops a mover that honours it";
    // Only kHonourBlocked is taken away; the cell stays blocked, so the changed answer comes from
    // the mover alone.
    mover.m_ui32Flags = 2u;
    EXPECT_TRUE(CKHkPushStack::IsCellWalkable(onGrid, mover)) << "and not one that walks through";
}

}  // namespace
}  // namespace pushstacktest
